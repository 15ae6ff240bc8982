/*
 * Builds the horn channel panel: a header, a picture, a "Horn enabled" switch with its caption,
 * and a circuit box with the over-ride switch for channel 1. The enable switch writes
 * SetHornEnabled. The over-ride switch writes SetCircuitOverride(1, ...) and greys or restores the
 * enable switch and its caption. SetValues shows the stored state with the matching look and
 * writes nothing. Unlike the brake panel, the constructor passes its id on to
 * CreatePanelWithHeader.
 */
#include "variant/VestorHornPanel.h"

#include "app/VandorFrame.h"
#include "app/config/DeviceConfiguration.h"
#include "panels/OptionToggle.h"

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

namespace {

// Window ids, made at start-up in creation order.
const long ID_HEADERPANEL = wxNewId();
const long ID_STATICTEXT5 = wxNewId();
const long ID_STATICTEXT20 = wxNewId();
const long ID_STATICBITMAP16 = wxNewId();
const long ID_CUSTOMBUTTON = wxNewId();
const long ID_INFOBUTTON = wxNewId();
const long ID_STATICBITMAP9 = wxNewId();
const long ID_TOGGLEBUTTON6 = wxNewId();
const long ID_STATICTEXT1 = wxNewId();
const long ID_PANEL23 = wxNewId();
const long ID_STATICBITMAP35 = wxNewId();
const long ID_PANEL24 = wxNewId();
const long ID_SCOTOGGLEBUTTON4 = wxNewId();
const long ID_STATICTEXT38 = wxNewId();
const long ID_STATICTEXT39 = wxNewId();
const long ID_STATICBITMAP36 = wxNewId();

} // namespace

VestorHornPanel::VestorHornPanel(wxWindow* parent, wxWindowID id, const wxPoint&, const wxSize&)
{
    wxPanel* header = nullptr;
    wxBoxSizer* panelSizer = CreatePanelWithHeader(
        parent, id, wxT("id"),
        {ID_HEADERPANEL, ID_STATICTEXT5, _("Auxiliary Horn"), wxT("ID_STATICTEXT5"), 0, ID_STATICBITMAP16,
         wxT("ID_STATICBITMAP16"), ID_CUSTOMBUTTON, ID_INFOBUTTON, wxT("infobutton"), wxT("infobutton_hover"), 16},
        [](wxPanel* band, wxBoxSizer* row) {
            // Spacers of 2 and 1 around the caption's 8 set it off centre, with twice as much
            // stretch before it as after.
            row->AddStretchSpacer(2);
            row->Add(CreateHeaderCaption(band, ID_STATICTEXT20, _("2-pin, 20 Peak Amp Horn Circuit (Green)"),
                                         wxT("ID_STATICTEXT20")),
                     8, wxALL | wxALIGN_CENTER_VERTICAL, 5);
            row->AddStretchSpacer(1);
        },
        header);

    auto* mainRow = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxHORIZONTAL);
    left->Add(CreatePicture(ID_STATICBITMAP9, wxT("vestor_horn"), wxT("ID_STATICBITMAP9")), 1,
              wxALL | wxALIGN_CENTER_VERTICAL, 5);
    // The stretch spacer of 2 after the picture's 1 keeps the picture to the first third of the
    // left block.
    left->AddStretchSpacer(2);
    mainRow->Add(left, 3, wxEXPAND, 0);
    auto* right = new wxBoxSizer(wxVERTICAL);
    enableToggle = CreateOptionToggle(this, ID_TOGGLEBUTTON6, wxT("ID_TOGGLEBUTTON6"), false);
    enableCaption = CreateCaption(this, ID_STATICTEXT1, _("Horn enabled"), wxT("ID_STATICTEXT1"));
    AddOptionRow(right, enableToggle, enableCaption, wxALL);
    // Here the box is a direct child of the panel and sits in the right column below the enable
    // row, not in a separate bottom band.
    overrideBox = CreateCircuitBox(
        this,
        CircuitBoxSetup{ID_PANEL23, "ID_PANEL23", ID_STATICBITMAP35, "ID_STATICBITMAP35", ID_PANEL24, "ID_PANEL24",
                        ID_SCOTOGGLEBUTTON4, "ID_SCOTOGGLEBUTTON4", false, ID_STATICTEXT38, "ID_STATICTEXT38",
                        "Simple Circuit Over-Ride", ID_STATICTEXT39, "ID_STATICTEXT39",
                        "Switched 12V Power Only (Disables circuit features)", ID_STATICBITMAP36, "ID_STATICBITMAP36"});
    right->Add(overrideBox.holder, 0, wxLEFT | wxRIGHT | wxEXPAND, 5);
    mainRow->Add(right, 2, wxALIGN_CENTER_VERTICAL, 0);
    panelSizer->Add(mainRow, 1, wxEXPAND, 0);

    SetPanelSizer(panelSizer);

    Bind(wxEVT_MENU, &VestorHornPanel::OnHelp, this, ID_INFO);
    Bind(wxEVT_TOGGLEBUTTON, &VestorHornPanel::OnHornEnabledToggle, this, ID_TOGGLEBUTTON6);
    Bind(wxEVT_TOGGLEBUTTON, &VestorHornPanel::OnCircuitOverrideToggle, this, ID_SCOTOGGLEBUTTON4);
    FinishConstruction(parent, VandorFrame::ID_VESTORHORNPANEL, header);
    // Replaces the header grey with the frame's button colour once FinishConstruction has run.
    SetCircuitBoxColour(overrideBox, mainFrame->buttonColour);
}

void VestorHornPanel::SetValues(bool hornEnabled, bool circuitOverride, int fuseMenuSelector)
{
    // When the over-ride is on, this value stays visible on the greyed switch. When it is off,
    // EnableCircuitControls reloads the switch from the configuration, so the configuration's
    // value, not hornEnabled, is what shows.
    enableToggle->SetValue(hornEnabled);
    overrideBox.toggle->SetValue(circuitOverride);
    if (circuitOverride)
        DisableCircuitControls();
    else
        EnableCircuitControls();
    SetFuseMenuSelector(fuseMenuSelector);
}

// Only greys the switch and its caption; the switch keeps the value it shows.
void VestorHornPanel::DisableCircuitControls()
{
    enableToggle->Disable();
    enableCaption->Disable();
}

void VestorHornPanel::EnableCircuitControls()
{
    enableToggle->Enable();
    enableCaption->Enable();
    // Reloaded from the configuration, so after the over-ride ends the switch shows the stored
    // horn setting.
    enableToggle->SetValue(Config()->GetHornEnabled());
}

void VestorHornPanel::OnHornEnabledToggle(wxCommandEvent&)
{
    // While LeftButtonHeld() reports true the toggle is ignored and nothing is written.
    if (LeftButtonHeld())
        return;
    Config()->SetHornEnabled(enableToggle->GetValue());
    PostChange();
}

void VestorHornPanel::OnCircuitOverrideToggle(wxCommandEvent&)
{
    if (LeftButtonHeld())
        return;
    const bool on = overrideBox.toggle->GetValue();
    // Only the over-ride is written; the horn setting stays as stored.
    Config()->SetCircuitOverride(1, on);
    if (on)
        DisableCircuitControls();
    else
        EnableCircuitControls();
    // Posted after the configuration write and the change of look.
    PostChange();
}

void VestorHornPanel::OnHelp(wxCommandEvent&)
{
    // The horn paragraph is followed by the shared over-ride and fuse paragraphs.
    wxString text = wxT("This circuit provides the following settings for controlling an auxiliary Horn\n\n");
    text +=
        wxT("If enabled the horn circuit will turn on whenever you press your motorcycles original horn button.\n ");
    text += ResellerOverrideHelp();
    text += ResellerFuseHelp();
    ShowHelp(text);
}
