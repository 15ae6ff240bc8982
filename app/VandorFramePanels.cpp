// The channel area of the main window: the header and banner colours of the connected product, the Diagnostics
// captions of its channels, and the layout. The channel panels themselves are not part of this build yet: the
// area stays empty and every panel pointer null.
#include "app/Diagnostics.h"
#include "app/VandorFrame.h"

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

void VandorFrame::RemoveChannelConfigurationItem()
{
    if (!IsVestorVariant())
        return;
    if (popupMenu.FindItem(ID_MENU_CHANNELCONFIGURATION))
        popupMenu.Remove(channelConfigurationItem); // kept: the frame deletes it when it goes
}

void VandorFrame::BuildChannelPanels()
{
    RemoveChannelConfigurationItem();

    panelSizer->Clear(true);
    hornPanel = nullptr;
    accessoryPanel = nullptr;
    brakePanel = nullptr;
    auxLightsPanel = nullptr;
    vestorHornPanel = nullptr;
    vestorBrakePanel = nullptr;
    vestorAuxLights1Panel = nullptr;
    vestorAuxLights2Panel = nullptr;

    static const char* const kCircuitNames[4] = {"Light Circuit One", "Horn Circuit", "Brake Light Circuit",
                                                 "Light Circuit Two"};
    static const char* const kColourNames[4] = {"Red Channel", "Orange Channel", "Yellow Channel", "White Channel"};
    const bool reseller = IsVestorVariant();
    standardHeader->Show(!reseller);
    resellerHeader->Show(reseller);
    if (reseller) {
        statusBanner->SetBackgroundColour(wxColour(255, 242, 0));
        statusText->SetForegroundColour(wxColour(0, 0, 0));
    } else {
        statusBanner->SetBackgroundColour(wxColour(255, 106, 33));
        statusText->SetForegroundColour(wxColour(255, 255, 255));
    }
    for (int channel = 0; channel < 4; ++channel)
        diagnosticsDialog->SetChannelGroupCaption(channel,
                                                  wxString(reseller ? kCircuitNames[channel] : kColourNames[channel]));

    RelayoutToScreen();
    Centre(wxBOTH);
    SetFocus();
}

void VandorFrame::UpdateFuseStates()
{
    // The fuse warnings are shown on the channel panels; while there are none there is nothing to update.
}
