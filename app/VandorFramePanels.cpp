// The channel area of the main window: one panel per output function of the connected product, filled from the
// current configuration and labelled with the fuse ratings read from the controller, under the header and banner
// colours of the product.
#include "app/Diagnostics.h"
#include "app/ProductHeader.h"
#include "app/StatusBanner.h"
#include "app/VandorFrame.h"
#include "app/config/DeviceConfiguration.h"
#include "panels/AccessoryPanel.h"
#include "panels/AuxLightsPanel.h"
#include "panels/BrakePanel.h"
#include "panels/HornPanel.h"
#include "variant/VestorAuxLights1Panel.h"
#include "variant/VestorAuxLights2Panel.h"
#include "variant/VestorBrakePanel.h"
#include "variant/VestorHornPanel.h"

#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

// Only the reseller variant loses the channel-configuration entry. FindItem stops a repeated
// rebuild from removing an item the menu no longer holds, and Remove detaches the item without
// deleting it.
void VandorFrame::RemoveChannelConfigurationItem()
{
    if (!IsVestorVariant())
        return;
    if (popupMenu.FindItem(ID_MENU_CHANNELCONFIGURATION))
        popupMenu.Remove(channelConfigurationItem); // kept: the frame deletes it when it goes
}

// Rebuilds the channel area from scratch. Fuse labels are read first, then the old panels are
// destroyed and every panel pointer is nulled so none points at a deleted window. Last, the
// product look is set and one builder fills the sizer. A builder that returns early leaves all
// pointers null and the area empty.
void VandorFrame::BuildChannelPanels()
{
    wxString labels[4];
    ReadFuseLabels(labels);
    RemoveChannelConfigurationItem();

    // Passing true deletes the child windows as well as detaching them, which is why each pointer
    // is reset below.
    panelSizer->Clear(true);
    hornPanel = nullptr;
    accessoryPanel = nullptr;
    brakePanel = nullptr;
    auxLightsPanel = nullptr;
    vestorHornPanel = nullptr;
    vestorBrakePanel = nullptr;
    vestorAuxLights1Panel = nullptr;
    vestorAuxLights2Panel = nullptr;

    const bool reseller = IsVestorVariant();
    ShowProductLook(reseller);
    if (reseller)
        BuildResellerPanels(labels);
    else
        BuildStandardPanels(labels);

    // Layout, centring and focus come after the builders so they measure the new panels. They run
    // even when no panel was built.
    RelayoutToScreen();
    Centre(wxBOTH);
    FocusFirstControl();
}

void VandorFrame::FocusFirstControl()
{
    // The keyboard starts at the top of the window, on the menu button of the header shown: from there Tab walks
    // the panels down the window.
    wxWindow* menuButton = FindWindow(IsVestorVariant() ? ID_BUTTON7 : ID_BUTTON1);
    // Falls back to the frame itself when the header shown has no such button or the button is
    // hidden.
    if (menuButton && menuButton->IsShown())
        menuButton->SetFocus();
    else
        SetFocus();
}

// Applies one look to the header, the banner and the diagnostics dialog. Entry n of either name
// table captions channel group n, so group 1 reads Horn Circuit in the reseller look and Orange
// Channel in the standard look.
void VandorFrame::ShowProductLook(bool reseller)
{
    static const char* const kCircuitNames[4] = {"Light Circuit One", "Horn Circuit", "Brake Light Circuit",
                                                 "Light Circuit Two"};
    static const char* const kColourNames[4] = {"Red Channel", "Orange Channel", "Yellow Channel", "White Channel"};
    header->ShowProductLook(reseller);
    banner->ShowProductLook(reseller);
    for (int channel = 0; channel < 4; ++channel)
        diagnosticsDialog->SetChannelGroupCaption(channel,
                                                  wxString(reseller ? kCircuitNames[channel] : kColourNames[channel]));
}

// Builds the standard product's panels from the current configuration. With no configuration, or
// with an assignment outside 0 to 3, it adds nothing. Lights and accessory panels are built for
// every assignment; brake and horn only where the row gives them a channel.
void VandorFrame::BuildStandardPanels(const wxString (&labels)[4])
{
    auto config = connectedDevice.GetCurrentConfiguration();
    if (!config)
        return;
    const int assignment = config->GetOutputAssignment();
    if (assignment < 0 || assignment > 3)
        return;

    // Per assignment: the fuse-menu selector and the labelling channel of lights, brake, accessory, horn.
    struct Layout {
        // Selectors go to SetValues as the fuse-menu choice. Channels index the labels array, and
        // -1 means that panel is not built.
        int lightsSelector, lightsChannel, brakeChannel, accessorySelector, accessoryChannel, hornChannel;
    };
    // Row n serves assignment n. Assignment 1, for example, labels the lights from channel 2,
    // builds no brake panel, and labels the accessory from channel 1 and the horn from channel 0.
    // Assignment 0 is the only one without a horn panel.
    static const Layout kLayouts[4] = {
        {1, 0, 2, 0, 3, -1},
        {0, 2, -1, 1, 1, 0},
        {1, 1, 2, 0, 3, 0},
        {1, 0, 2, 0, 3, 1},
    };
    const Layout& layout = kLayouts[assignment];

    auxLightsPanel = new AuxLightsPanel(scrolledArea, ID_AUXLIGHTSPANEL, wxDefaultPosition, wxDefaultSize);
    // Only light set 0 of the configuration is read. The last argument is the row's selector, not
    // a stored setting.
    auxLightsPanel->SetValues(config->GetLowBeamDayBrightness(0), config->GetLowBeamNightBrightness(0),
                              config->GetHighBeamDayBrightness(0), config->GetHighBeamNightBrightness(0),
                              config->GetOffWithTurnSignal(0), config->GetStrobeWithHorn(0),
                              config->GetStrobeOnFlashToPass(0), config->GetInverseHazardFlashing(0),
                              config->GetThreeWireMode(0), layout.lightsSelector);
    auxLightsPanel->SetFuseLabel(labels[layout.lightsChannel]);
    if (layout.brakeChannel >= 0) {
        brakePanel = new BrakePanel(scrolledArea, ID_BRAKEPANEL, wxDefaultPosition, wxDefaultSize);
        brakePanel->SetValues(config->GetTailBrightness(), config->GetBrakeBrightness(),
                              config->GetBrakeFlashingMode(), 0);
        brakePanel->SetFuseLabel(labels[layout.brakeChannel]);
    }
    accessoryPanel = new AccessoryPanel(scrolledArea, ID_ACCESSORYPANEL, wxDefaultPosition, wxDefaultSize);
    accessoryPanel->SetValues(config->GetAccessoryTimeout(), config->GetAccessoryEnabled(),
                              layout.accessorySelector);
    accessoryPanel->SetFuseLabel(labels[layout.accessoryChannel]);
    if (layout.hornChannel >= 0) {
        hornPanel = new HornPanel(scrolledArea, ID_HORNPANEL, wxDefaultPosition, wxDefaultSize);
        // The horn's selector argument is fixed at 1, as the brake's is fixed at 0, instead of
        // coming from the row.
        hornPanel->SetValues(config->GetHornEnabled(), 1);
        hornPanel->SetFuseLabel(labels[layout.hornChannel]);
    }

    // Sizer order is always lights, brake, accessory, horn; the null check skips the panels this
    // assignment does not build.
    for (wxWindow* panel : {static_cast<wxWindow*>(auxLightsPanel), static_cast<wxWindow*>(brakePanel),
                            static_cast<wxWindow*>(accessoryPanel), static_cast<wxWindow*>(hornPanel)})
        if (panel)
            panelSizer->Add(panel, 0, wxEXPAND, 5);
}

// Builds four panels on fixed channels, whatever the output assignment. Each light panel reads its
// own set index of the configuration and gets the negated three-wire mode. The circuit-override
// index matches the channel each panel is labelled from.
void VandorFrame::BuildResellerPanels(const wxString (&labels)[4])
{
    auto config = connectedDevice.GetCurrentConfiguration();
    if (!config)
        return;
    // Fixed circuits: light set one on channel 0, horn 1, brake 2, light set two on channel 3.
    auto* lightsOne = new VestorAuxLights1Panel(scrolledArea, ID_AUXLIGHTSPANEL, wxDefaultPosition, wxDefaultSize);
    lightsOne->SetValues(config->GetLowBeamDayBrightness(0), config->GetLowBeamNightBrightness(0),
                         config->GetHighBeamDayBrightness(0), config->GetHighBeamNightBrightness(0),
                         config->GetOffWithTurnSignal(0), config->GetStrobeWithHorn(0),
                         config->GetStrobeOnFlashToPass(0), config->GetInverseHazardFlashing(0),
                         !config->GetThreeWireMode(0), config->GetCircuitOverride(0), 1);
    lightsOne->SetFuseLabel(labels[0]);
    auto* lightsTwo = new VestorAuxLights2Panel(scrolledArea, ID_AUXLIGHTSPANEL, wxDefaultPosition, wxDefaultSize);
    lightsTwo->SetValues(config->GetLowBeamDayBrightness(1), config->GetLowBeamNightBrightness(1),
                         config->GetHighBeamDayBrightness(1), config->GetHighBeamNightBrightness(1),
                         config->GetOffWithTurnSignal(1), config->GetStrobeWithHorn(1),
                         config->GetStrobeOnFlashToPass(1), config->GetInverseHazardFlashing(1),
                         !config->GetThreeWireMode(1), config->GetCircuitOverride(3), 0);
    lightsTwo->SetFuseLabel(labels[3]);
    auto* horn = new VestorHornPanel(scrolledArea, ID_HORNPANEL, wxDefaultPosition, wxDefaultSize);
    horn->SetValues(config->GetHornEnabled(), config->GetCircuitOverride(1), 1);
    horn->SetFuseLabel(labels[1]);
    auto* brake = new VestorBrakePanel(scrolledArea, ID_BRAKEPANEL, wxDefaultPosition, wxDefaultSize);
    brake->SetValues(config->GetTailBrightness(), config->GetBrakeBrightness(), config->GetBrakeFlashingMode(),
                     config->GetCircuitOverride(2), 0);
    brake->SetFuseLabel(labels[2]);

    // The member pointers are set only once all four panels exist. The sizer order of lights one,
    // lights two, horn, brake differs from the channel order.
    vestorAuxLights1Panel = lightsOne;
    vestorAuxLights2Panel = lightsTwo;
    vestorHornPanel = horn;
    vestorBrakePanel = brake;
    for (wxWindow* panel : {static_cast<wxWindow*>(lightsOne), static_cast<wxWindow*>(lightsTwo),
                            static_cast<wxWindow*>(horn), static_cast<wxWindow*>(brake)})
        panelSizer->Add(panel, 0, wxEXPAND | wxALL, 5);
}
