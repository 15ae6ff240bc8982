/*
 * Builds the auxiliary brake-light channel panel and routes its events. A header band carries the
 * title, the fuse button and a hint line. The body holds a picture, two LevelRow sliders for rear
 * and brake brightness, and a BrakeModes column of five flashing-mode toggles. BrakeModes is
 * attached to both rows and the hint, and every slider and mode handler forwards to it with the
 * device configuration and a callback that posts the change. SetValues only shows stored values,
 * and a wheel turned over either slider is handed to the list's scrolling.
 */
#include "panels/BrakePanel.h"

#include "app/VandorFrame.h"
#include "app/config/DeviceConfiguration.h"
#include "panels/WheelForwarding.h"
#include "platform/ImageLoader.h"

#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

// Each id is drawn from wxNewId during static initialisation, so the numbers can differ between
// runs. The controls are created and the handlers bound with these same constants, and that is
// what ties them together.
const long BrakePanel::ID_STATICTEXT3 = wxNewId();
const long BrakePanel::ID_STATICBITMAP14 = wxNewId();
const long BrakePanel::ID_CUSTOMBUTTON = wxNewId();
const long BrakePanel::ID_INFOBUTTON = wxNewId();
const long BrakePanel::ID_HEADERPANEL = wxNewId();
const long BrakePanel::ID_STATICBITMAP7 = wxNewId();
const long BrakePanel::ID_STATICBITMAP10 = wxNewId();
const long BrakePanel::ID_TAILSLIDER = wxNewId();
const long BrakePanel::ID_STATICTEXT59 = wxNewId();
const long BrakePanel::ID_STATICTEXT52 = wxNewId();
const long BrakePanel::ID_STATICBITMAP13 = wxNewId();
const long BrakePanel::ID_BRAKESLIDER = wxNewId();
const long BrakePanel::ID_STATICTEXT60 = wxNewId();
const long BrakePanel::ID_STATICTEXT53 = wxNewId();
const long BrakePanel::ID_CUSTOMRADIO4 = wxNewId();
const long BrakePanel::ID_STATICTEXT63 = wxNewId();
const long BrakePanel::ID_CUSTOMRADIO1 = wxNewId();
const long BrakePanel::ID_STATICTEXT41 = wxNewId();
const long BrakePanel::ID_CUSTOMRADIO2 = wxNewId();
const long BrakePanel::ID_STATICTEXT42 = wxNewId();
const long BrakePanel::ID_CUSTOMRADIO3 = wxNewId();
const long BrakePanel::ID_STATICTEXT61 = wxNewId();
const long BrakePanel::ID_CUSTOMRADIO5 = wxNewId();
const long BrakePanel::ID_STATICTEXT6 = wxNewId();

// Id, position and size are ignored. CreatePanelWithHeader places the panel in parent, and
// FinishConstruction runs last, after every child exists, with the role id and the header band.
BrakePanel::BrakePanel(wxWindow* parent, wxWindowID, const wxPoint&, const wxSize&)
{
    wxPanel* header = nullptr;
    wxBoxSizer* panelSizer = CreatePanelWithHeader(
        parent, wxID_ANY, wxT("wxID_ANY"),
        {ID_HEADERPANEL, ID_STATICTEXT3, _("Auxiliary Brake Light"), wxT("ID_STATICTEXT3"), 0, ID_STATICBITMAP14,
         wxT("ID_STATICBITMAP14"), ID_CUSTOMBUTTON, ID_INFOBUTTON, wxT("three_dots"), wxT("three_dots_hover")},
        [this](wxPanel* band, wxBoxSizer* row) {
            // The hint sits between two stretch spacers of weight 1. With the hint's weight of 12,
            // it takes 12 of every 14 units of free width and stays centred.
            row->AddStretchSpacer(1);
            // This label is only the first text. BrakeModes receives the hint in Attach, and
            // UpdateModeHint rewrites it from the stored mode and speed threshold.
            hint = new wxStaticText(band, wxID_ANY, _("Brake light will only flash above 15 km/h"), wxDefaultPosition,
                                    wxDefaultSize, 0, wxT("wxID_ANY"));
            hint->SetForegroundColour(*wxWHITE);
            row->Add(hint, 12, wxALL | wxALIGN_CENTER_VERTICAL, 5);
            row->AddStretchSpacer(1);
        },
        header);

    auto* body = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxHORIZONTAL);
    left->Add(CreatePicture(ID_STATICBITMAP7, wxT("brake_large"), wxT("ID_STATICBITMAP7")), 1,
              wxALL | wxALIGN_CENTER_VERTICAL, 5);
    auto* levels = new wxBoxSizer(wxVERTICAL);
    // Rear row: slider positions 0 to 10, with factor 10 and format "%i %%", map position 7 to a
    // stored 70 shown as "70 %". It starts at position 0 with the off icon.
    tail = std::make_unique<LevelRow>(
        this, LevelRowSetup{ID_STATICBITMAP10, "ID_STATICBITMAP10", "tail_on_bitmap", "tail_off_bitmap", false,
                            ID_TAILSLIDER, "ID_TAILSLIDER", 10, 0, ID_STATICTEXT59, "ID_STATICTEXT59", 50, 10,
                            "%i %%"});
    levels->Add(tail->LineWithCaption(this, ID_STATICTEXT52, _("Rear Light"), wxT("ID_STATICTEXT52")), 1, wxEXPAND, 0);
    // Brake row: the same scale, but it starts at position 10 with the on icon, so its first label
    // reads "100 %" (10 × 10).
    brake = std::make_unique<LevelRow>(
        this, LevelRowSetup{ID_STATICBITMAP13, "ID_STATICBITMAP13", "brake_on_bitmap", "brake_off_bitmap", true,
                            ID_BRAKESLIDER, "ID_BRAKESLIDER", 10, 10, ID_STATICTEXT60, "ID_STATICTEXT60", 50, 10,
                            "%i %%"});
    levels->Add(brake->LineWithCaption(this, ID_STATICTEXT53, _("Brake Light"), wxT("ID_STATICTEXT53")), 1, wxEXPAND,
                0);
    left->Add(levels, 2, wxALIGN_CENTER_VERTICAL, 0);
    body->Add(left, 3, wxEXPAND, 0);

    // The five lists run in mode order 0 to 4, so the index in each list is the mode, not the
    // digit in an id's name: ID_CUSTOMRADIO4 with "No flashing" is mode 0.
    modes = std::make_unique<BrakeModes>(
        this, BrakeModeSetup{{ID_CUSTOMRADIO4, ID_CUSTOMRADIO1, ID_CUSTOMRADIO2, ID_CUSTOMRADIO3, ID_CUSTOMRADIO5},
                             {"ID_CUSTOMRADIO4", "ID_CUSTOMRADIO1", "ID_CUSTOMRADIO2", "ID_CUSTOMRADIO3",
                              "ID_CUSTOMRADIO5"},
                             {ID_STATICTEXT63, ID_STATICTEXT41, ID_STATICTEXT42, ID_STATICTEXT61, ID_STATICTEXT6},
                             {"ID_STATICTEXT63", "ID_STATICTEXT41", "ID_STATICTEXT42", "ID_STATICTEXT61",
                              "ID_STATICTEXT6"},
                             {"No flashing", "Flash on braking", "California legal flashing", "Emergency Stop Signal",
                              "California legal with Emergency Stop Signal"}});
    // The mode column gets both rows and the hint before any handler below can reach it.
    modes->Attach(tail.get(), brake.get(), hint);
    auto* modeColumn = new wxBoxSizer(wxVERTICAL);
    modes->AddRows(modeColumn);
    body->Add(modeColumn, 2, wxALIGN_CENTER_VERTICAL, 0);
    panelSizer->Add(body, 1, wxEXPAND, 0);

    SetPanelSizer(panelSizer);

    Bind(wxEVT_SLIDER, &BrakePanel::OnTailSlider, this, ID_TAILSLIDER);
    Bind(wxEVT_SLIDER, &BrakePanel::OnBrakeSlider, this, ID_BRAKESLIDER);
    // All five mode toggles share OnModeButton, and BrakeModes tells the modes apart from the
    // event.
    for (int mode = 0; mode < kBrakeModes; ++mode)
        Bind(wxEVT_TOGGLEBUTTON, &BrakePanel::OnModeButton, this, modes->Button(mode)->GetId());
    Bind(wxEVT_MENU, &BrakePanel::OnHelp, this, ID_INFO);
    // The wheel over either slider is passed, with the panel's parent, to ScrollListByWheel. The
    // handler does not skip the event.
    tail->slider->Bind(wxEVT_MOUSEWHEEL, &BrakePanel::OnSliderMouseWheel, this);
    brake->slider->Bind(wxEVT_MOUSEWHEEL, &BrakePanel::OnSliderMouseWheel, this);
    FinishConstruction(parent, VandorFrame::ID_BRAKEPANEL, header);
}

// Mode, both percentages and the configuration go to BrakeModes, which places sliders, labels and
// icons. The fuse selector is only stored, and nothing is written back to the configuration.
void BrakePanel::SetValues(int tailPercent, int brakePercent, int mode, int fuseMenuSelector)
{
    modes->ShowValues(tailPercent, brakePercent, mode, *Config());
    SetFuseMenuSelector(fuseMenuSelector);
}

void BrakePanel::UpdateModeHint()
{
    modes->UpdateHint(*Config());
}

// Each slider handler passes the configuration and a callback that posts the change; whether and
// when that callback runs is up to BrakeModes.
void BrakePanel::OnTailSlider(wxCommandEvent&)
{
    modes->TailMoved(*Config(), [this] { PostChange(); });
}

void BrakePanel::OnBrakeSlider(wxCommandEvent&)
{
    modes->BrakeMoved(*Config(), [this] { PostChange(); });
}

void BrakePanel::OnModeButton(wxCommandEvent& event)
{
    modes->ModeClicked(event, *Config(), [this] { PostChange(); });
}

void BrakePanel::OnHelp(wxCommandEvent&)
{
    // The help is assembled from literal parts. None of them passes through translation, unlike
    // the labels built with _().
    wxString text = wxT("The following settings are available for the tail/brake light\n\n");
    text += wxT("Tail light brightness settings\n");
    text += wxT("Brake light brightness settings\n");
    text += wxT("\nNo flashing: Brake light will turn on at the set brightness while braking.\n");
    text += wxT("Flash on braking: Brake light will flash at 4Hz at the set brightness while braking.\n");
    text += wxT("California legal flashing: Brake light will flash 4 times when the brakes are engaged and then "
                "stay on at the set brightness while braking.\n");
    text += wxT("Emergency stop signal: Brake light will flash if speed is above 50km/h and deceleration is greater "
                "than the deceleration threshold (default: 21km/h/s).\n");
    text += wxT("If deceleration is due to active braking, the flashing will continue until both brakes are "
                "released. ");
    text += wxT("If deceleration is due to engine braking (i.e. tap-off at high speed), the flashing will continue "
                "until deceleration is less than the deceleration threshold or vehicle speed is less than 50km/h.\n");
    text += wxT("California legal with Emergency stop signal: Combines the behaviour of California legal flashing "
                "with the Emergency stop signal feature.\n");
    text += wxT("\nNote: Flash on braking and California legal flashing modes only flash when the vehicle speed is "
                "above the speed threshold set in Extra settings (default: 15km/h) to prevent nuisance flashing "
                "when stopped or in slow moving traffic.\n");
    text += wxT("\nThe brake light is protected by electronic fuse with a value determined by the fuse setting. "
                "This behaves like a normal automotive fuse but can be reset by turning ignition off and on.\n");
    ShowHelp(text);
}

void BrakePanel::OnSliderMouseWheel(wxMouseEvent& event)
{
    ScrollListByWheel(GetParent(), event);
}
