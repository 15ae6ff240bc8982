/*
 * Builds the auxiliary-horn channel panel: a header band without a hint, a horn picture and a
 * single "Horn enabled" toggle. SetValues shows a stored switch state without writing it. The
 * toggle handler writes the new state to the device configuration and posts the change, unless the
 * left mouse button is still down. The info button shows a fixed help text.
 */
#include "panels/HornPanel.h"

#include "app/VandorFrame.h"
#include "app/config/DeviceConfiguration.h"
#include "panels/OptionToggle.h"
#include "platform/ImageLoader.h"

#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

const long HornPanel::ID_STATICTEXT5 = wxNewId();
const long HornPanel::ID_STATICBITMAP16 = wxNewId();
const long HornPanel::ID_CUSTOMBUTTON = wxNewId();
const long HornPanel::ID_INFOBUTTON = wxNewId();
const long HornPanel::ID_HEADERPANEL = wxNewId();
const long HornPanel::ID_STATICBITMAP9 = wxNewId();
const long HornPanel::ID_TOGGLEBUTTON6 = wxNewId();
const long HornPanel::ID_STATICTEXT1 = wxNewId();

HornPanel::HornPanel(wxWindow* parent, wxWindowID, const wxPoint&, const wxSize&)
{
    wxPanel* header = nullptr;
    wxBoxSizer* panelSizer = CreatePanelWithHeader(
        parent, wxID_ANY, wxT("wxID_ANY"),
        {ID_HEADERPANEL, ID_STATICTEXT5, _("Auxiliary Horn"), wxT("ID_STATICTEXT5"), 0, ID_STATICBITMAP16,
         wxT("ID_STATICBITMAP16"), ID_CUSTOMBUTTON, ID_INFOBUTTON, wxT("three_dots"), wxT("three_dots_hover")},
        [](wxPanel*, wxBoxSizer* row) {
            // This band has no hint, so the row gets only two spacers, of weight 2 and 1.
            row->AddStretchSpacer(2);
            row->AddStretchSpacer(1);
        },
        header);

    auto* body = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxHORIZONTAL);
    left->Add(CreatePicture(ID_STATICBITMAP9, wxT("horn_large"), wxT("ID_STATICBITMAP9")), 1,
              wxALL | wxALIGN_CENTER_VERTICAL, 5);
    // A spacer of weight 2 beside the picture's weight of 1 leaves the picture a third of the left
    // part.
    left->AddStretchSpacer(2);
    body->Add(left, 3, wxEXPAND, 0);
    auto* options = new wxBoxSizer(wxVERTICAL);
    // Created unpressed; SetValues later sets the stored state.
    enableToggle = CreateOptionToggle(this, ID_TOGGLEBUTTON6, wxT("ID_TOGGLEBUTTON6"), false);
    AddOptionRow(options, enableToggle, CreateCaption(this, ID_STATICTEXT1, _("Horn enabled"), wxT("ID_STATICTEXT1")),
                 wxALL);
    body->Add(options, 2, wxALIGN_CENTER_VERTICAL, 0);
    panelSizer->Add(body, 1, wxEXPAND, 0);

    SetPanelSizer(panelSizer);

    Bind(wxEVT_TOGGLEBUTTON, &HornPanel::OnEnableToggle, this, ID_TOGGLEBUTTON6);
    Bind(wxEVT_MENU, &HornPanel::OnHelp, this, ID_INFO);
    FinishConstruction(parent, VandorFrame::ID_HORNPANEL, header);
}

void HornPanel::SetValues(bool enabled, int fuseMenuSelector)
{
    // Setting the value from code sends no toggle event in wxWidgets, so showing a stored value
    // does not reach OnEnableToggle.
    enableToggle->SetValue(enabled);
    SetFuseMenuSelector(fuseMenuSelector);
}

void HornPanel::OnEnableToggle(wxCommandEvent&)
{
    // While the left button is down, the handler returns early. The toggle may already show its
    // new state, but the configuration keeps the old one and no change is posted.
    if (LeftButtonHeld())
        return;
    Config()->SetHornEnabled(enableToggle->GetValue());
    PostChange();
}

void HornPanel::OnHelp(wxCommandEvent&)
{
    // Shown as written, the paragraph on an over-ride this panel does not offer included.
    ShowHelp(wxString(wxT("This circuit provides the following settings for controlling an auxiliary Horn\n\n")) +
             wxT("If enabled the horn circuit will turn on whenever you press your motorcycles original horn "
                 "button.\n ") +
             wxT("\nSimple Circuit Over-Ride:\n\nIf enabled this setting will over-ride all circuit features and "
                 "circuit on / off settings to provide a simple switched 12V circuit. Use this setting to power an "
                 "alternative accessory in place of the dedicated VESTOR accessory. The electronic fuse is the only "
                 "active setting so you can properly fuse your alternative accessory.\n") +
             wxT("\nThis circuit is protected by an electronic fuse with a value determined by the fuse setting. "
                 "This behaves like a normal automotive fuse but can be reset by turning ignition off and on.\n"));
}
