#pragma once
// Reseller channel panel of the rear and brake light circuit (device channel 2): levels, flashing mode and the
// simple-circuit over-ride.
#include "panels/BrakeModes.h"
#include "panels/LevelRow.h"
#include "panels/PanelBase.h"
#include "variant/ResellerParts.h"

#include <memory>

/// The reseller's brake panel (role id ID_VESTORBRAKEPANEL).
class VestorBrakePanel : public PanelBase {
public:
    /// Builds the panel in parent (the main window's scrolled list); id, position and size are not used.
    VestorBrakePanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

    /// Shows rear and brake percent, the flashing mode and the over-ride of channel 2, stores the fuse-menu
    /// selector; writes nothing.
    void SetValues(int tailPercent, int brakePercent, int mode, bool circuitOverride, int fuseMenuSelector);
    /// Offers modes 1 to 4.
    void EnableFlashingModes() { modes->EnableModes(); }
    /// Greys modes 1 to 4 and selects "No flashing".
    void DisableFlashingModes() { modes->DisableModes(); }
    /// The over-ride look: levels and modes greyed, icons off.
    void DisableCircuitControls();
    /// The normal look: levels and modes usable, icons and offered modes from the stored levels.
    void EnableCircuitControls();

    /// The running (rear) level.
    LevelRow& GetTailRow() { return *tail; }
    /// The brake level.
    LevelRow& GetBrakeRow() { return *brake; }
    /// The mode column.
    BrakeModes& GetModes() { return *modes; }
    /// The over-ride switch.
    wxBitmapToggleButton* GetOverrideToggle() const { return overrideBox.toggle; }

private:
    void OnRunningLightSlider(wxCommandEvent& event);
    void OnBrakeLightSlider(wxCommandEvent& event);
    void OnModeToggle(wxCommandEvent& event);
    void OnCircuitOverrideToggle(wxCommandEvent& event);
    void OnHelp(wxCommandEvent& event);
    void OnSliderMouseWheel(wxMouseEvent& event);
    void EnableCircuit(bool enabled);

    std::unique_ptr<LevelRow> tail;
    std::unique_ptr<LevelRow> brake;
    std::unique_ptr<BrakeModes> modes;
    wxStaticText* tailCaption = nullptr;
    wxStaticText* brakeCaption = nullptr;
    CircuitBox overrideBox{};
};
