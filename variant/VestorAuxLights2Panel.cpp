/*
 * Builds the panel of light circuit two the same way as circuit one, with 1 and 3 where circuit
 * one passes 0 and 0, plus its own labels and role id. SetValues forwards the ten values to the
 * LightSet body and stores the fuse selector on the panel.
 */
#include "variant/VestorAuxLights2Panel.h"

#include "app/VandorFrame.h"

const LightSetIds VestorAuxLights2Panel::ids = NewLightSetIds();

VestorAuxLights2Panel::VestorAuxLights2Panel(wxWindow* parent, wxWindowID id, const wxPoint&, const wxSize&)
{
    // Unlike circuit one, the constructor's id is passed on, named "id".
    lightSet =
        BuildLightSetPanel(*this, parent, id, wxT("id"), ids,
                           LightSetSpec{1, 3, "Two", "3-pin, 4 Amp Light Circuit (Red && Yellow Short Lead)", false},
                           VandorFrame::ID_VESTORAUXLIGHTS2PANEL);
}

void VestorAuxLights2Panel::SetValues(int lowDay, int lowNight, int highDay, int highNight, bool offWithTurnSignal,
                                      bool strobeWithHorn, bool strobeOnFlashToPass, bool inverseHazardFlashing,
                                      bool twoWireDimming, bool circuitOverride, int fuseMenuSelector)
{
    lightSet->SetValues(lowDay, lowNight, highDay, highNight, offWithTurnSignal, strobeWithHorn, strobeOnFlashToPass,
                        inverseHazardFlashing, twoWireDimming, circuitOverride);
    SetFuseMenuSelector(fuseMenuSelector);
}
