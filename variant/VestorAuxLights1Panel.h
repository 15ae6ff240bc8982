#pragma once
// Reseller channel panel of light circuit one (light set 0, device channel 0).
#include "panels/PanelBase.h"
#include "variant/LightSet.h"

#include <memory>

/// The reseller's panel of light circuit one (light set 0, device channel 0) (role id ID_VESTORAUXLIGHTS1PANEL).
class VestorAuxLights1Panel : public PanelBase {
public:
    /// Builds the panel in parent (the main window's scrolled list); the window id, position and size are not used.
    VestorAuxLights1Panel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

    /// Shows light set 0 (percent levels, options, two-wire dimming, the over-ride of channel 0) and stores
    /// the fuse-menu selector; writes nothing.
    void SetValues(int lowDay, int lowNight, int highDay, int highNight, bool offWithTurnSignal, bool strobeWithHorn,
                   bool strobeOnFlashToPass, bool inverseHazardFlashing, bool twoWireDimming, bool circuitOverride,
                   int fuseMenuSelector);

    /// The body with the circuit's controls.
    LightSet& GetLightSet() { return *lightSet; }

private:
    template <class Panel>
    friend std::unique_ptr<LightSet> BuildLightSetPanel(Panel&, wxWindow*, wxWindowID, const wxString&,
                                                        const LightSetIds&, const LightSetSpec&, int);
    static const LightSetIds ids;
    std::unique_ptr<LightSet> lightSet;
};
