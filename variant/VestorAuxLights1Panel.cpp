/*
 * Defines the panel of light circuit one. The constructor passes light set 0, device channel 0 and
 * the circuit's labels to BuildLightSetPanel, and the panel owns the LightSet body it returns.
 * SetValues forwards the ten level and option values to that body and keeps the fuse selector on
 * the panel.
 */
#include "variant/VestorAuxLights1Panel.h"

#include "app/VandorFrame.h"

// Static, so it is made once at start-up and every instance of this panel shares the same window
// ids.
const LightSetIds VestorAuxLights1Panel::ids = NewLightSetIds();

VestorAuxLights1Panel::VestorAuxLights1Panel(wxWindow* parent, wxWindowID, const wxPoint&, const wxSize&)
{
    // The constructor's id is ignored, and wxID_ANY is passed in its place.
    lightSet =
        BuildLightSetPanel(*this, parent, wxID_ANY, wxT("wxID_ANY"), ids,
                           LightSetSpec{0, 0, "One", "3-pin, 10 Amp Light Circuit (Red && Yellow Long Lead)", true},
                           VandorFrame::ID_VESTORAUXLIGHTS1PANEL);
}

void VestorAuxLights1Panel::SetValues(int lowDay, int lowNight, int highDay, int highNight, bool offWithTurnSignal,
                                      bool strobeWithHorn, bool strobeOnFlashToPass, bool inverseHazardFlashing,
                                      bool twoWireDimming, bool circuitOverride, int fuseMenuSelector)
{
    lightSet->SetValues(lowDay, lowNight, highDay, highNight, offWithTurnSignal, strobeWithHorn, strobeOnFlashToPass,
                        inverseHazardFlashing, twoWireDimming, circuitOverride);
    SetFuseMenuSelector(fuseMenuSelector);
}
