/*
 * Builds the rear and brake channel panel. It contains a header, a picture, two LevelRow sliders
 * with captions, a column of flashing-mode buttons run by BrakeModes, and a circuit box holding
 * the over-ride switch. BrakeModes is attached to both rows and handles slider moves and mode
 * clicks; each handler passes it a lambda that calls PostChange. The over-ride switch writes
 * channel 2's over-ride and switches between DisableCircuitControls and EnableCircuitControls.
 * SetValues only shows stored values and writes nothing to the configuration. The constructor sets
 * the sizer, binds the events, calls FinishConstruction and, as its last step, recolours the box
 * from mainFrame.
 */
#include "variant/VestorBrakePanel.h"

#include "app/VandorFrame.h"
#include "app/config/DeviceConfiguration.h"
#include "panels/OptionToggle.h"
#include "panels/WheelForwarding.h"

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

namespace {

// Window ids, made at start-up in creation order; the header caption has none of its own.
const long ID_HEADERPANEL = wxNewId();
const long ID_STATICTEXT3 = wxNewId();
const long ID_STATICBITMAP14 = wxNewId();
const long ID_CUSTOMBUTTON = wxNewId();
const long ID_INFOBUTTON = wxNewId();
const long ID_STATICBITMAP7 = wxNewId();
const long ID_STATICBITMAP10 = wxNewId();
const long ID_STATICTEXT29 = wxNewId();
const long ID_SLIDER5 = wxNewId();
const long ID_STATICTEXT59 = wxNewId();
const long ID_STATICBITMAP13 = wxNewId();
const long ID_STATICTEXT30 = wxNewId();
const long ID_SLIDER6 = wxNewId();
const long ID_STATICTEXT60 = wxNewId();
// The mode ids rise in display order, mode 0 first.
const long ID_CUSTOMRADIO4 = wxNewId();
const long ID_STATICTEXT63 = wxNewId();
const long ID_CUSTOMRADIO1 = wxNewId();
const long ID_STATICTEXT41 = wxNewId();
const long ID_CUSTOMRADIO2 = wxNewId();
const long ID_STATICTEXT42 = wxNewId();
const long ID_CUSTOMRADIO3 = wxNewId();
const long ID_STATICTEXT61 = wxNewId();
const long ID_CUSTOMRADIO5 = wxNewId();
const long ID_STATICTEXT6 = wxNewId();
// The ids from here on belong to the white bottom band and its over-ride box.
const long ID_PANEL15 = wxNewId();
const long ID_PANEL21 = wxNewId();
const long ID_STATICBITMAP33 = wxNewId();
const long ID_PANEL22 = wxNewId();
const long ID_SCOTOGGLEBUTTON3 = wxNewId();
const long ID_STATICTEXT36 = wxNewId();
const long ID_STATICTEXT37 = wxNewId();
const long ID_STATICBITMAP34 = wxNewId();

} // namespace

VestorBrakePanel::VestorBrakePanel(wxWindow* parent, wxWindowID, const wxPoint&, const wxSize&)
{
    // Starts null, is handed to CreatePanelWithHeader as its last argument, and is later passed to
    // FinishConstruction.
    wxPanel* header = nullptr;
    wxBoxSizer* panelSizer = CreatePanelWithHeader(
        parent, wxID_ANY, wxT("wxID_ANY"),
        {ID_HEADERPANEL, ID_STATICTEXT3, _("Rear / Brake Lights"), wxT("ID_STATICTEXT3"), 0, ID_STATICBITMAP14,
         wxT("ID_STATICBITMAP14"), ID_CUSTOMBUTTON, ID_INFOBUTTON, wxT("infobutton"), wxT("infobutton_hover"), 16},
        [](wxPanel* band, wxBoxSizer* row) {
            // Stretch spacers of 2 and 1 around the caption's 12 place it off centre, with twice
            // as much stretch before it as after.
            row->AddStretchSpacer(2);
            row->Add(CreateHeaderCaption(band, wxID_ANY, _("2-pin, 4 Amp Brake Circuit (Orange)"), wxT("wxID_ANY")), 12,
                     wxALL | wxALIGN_CENTER_VERTICAL, 5);
            row->AddStretchSpacer(1);
        },
        header);

    auto* mainRow = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxHORIZONTAL);
    left->Add(CreatePicture(ID_STATICBITMAP7, wxT("vestor_brake"), wxT("ID_STATICBITMAP7")), 1,
              wxALL | wxALIGN_CENTER_VERTICAL, 5);
    tail = std::make_unique<LevelRow>(this,
                                      LevelRowSetup{ID_STATICBITMAP10, "ID_STATICBITMAP10", "tail_on_bitmap",
                                                    "tail_off_bitmap", false, ID_SLIDER5, "ID_SLIDER5", 10, 0,
                                                    ID_STATICTEXT59, "ID_STATICTEXT59", 50, 10, "%i %%"});
    tailCaption = CreateIntensityCaption(this, ID_STATICTEXT29, _("Running Light Intensity"), wxT("ID_STATICTEXT29"));
    brake = std::make_unique<LevelRow>(this,
                                       LevelRowSetup{ID_STATICBITMAP13, "ID_STATICBITMAP13", "brake_on_bitmap",
                                                     "brake_off_bitmap", true, ID_SLIDER6, "ID_SLIDER6", 10, 10,
                                                     ID_STATICTEXT60, "ID_STATICTEXT60", 50, 10, "%i %%"});
    brakeCaption = CreateIntensityCaption(this, ID_STATICTEXT30, _("Brake Light Intensity"), wxT("ID_STATICTEXT30"));
    auto* levels = new wxBoxSizer(wxVERTICAL);
    // Each intensity line has proportion 1, so the two lines split the column's height equally.
    levels->Add(IntensityLine(*tail, tailCaption), 1, wxEXPAND, 0);
    levels->Add(IntensityLine(*brake, brakeCaption), 1, wxEXPAND, 0);
    // The picture takes one part of the left block and the levels two, and the left block takes
    // three parts of the main row against the mode column's two.
    left->Add(levels, 2, wxALIGN_CENTER_VERTICAL, 0);
    mainRow->Add(left, 3, wxEXPAND, 0);

    // The five arrays list ids, names and labels in the same order, starting with "No flashing".
    // The doubled ampersand in the labels shows as a single one in a wx label.
    modes = std::make_unique<BrakeModes>(
        this,
        BrakeModeSetup{{ID_CUSTOMRADIO4, ID_CUSTOMRADIO1, ID_CUSTOMRADIO2, ID_CUSTOMRADIO3, ID_CUSTOMRADIO5},
                       {"ID_CUSTOMRADIO4", "ID_CUSTOMRADIO1", "ID_CUSTOMRADIO2", "ID_CUSTOMRADIO3", "ID_CUSTOMRADIO5"},
                       {ID_STATICTEXT63, ID_STATICTEXT41, ID_STATICTEXT42, ID_STATICTEXT61, ID_STATICTEXT6},
                       {"ID_STATICTEXT63", "ID_STATICTEXT41", "ID_STATICTEXT42", "ID_STATICTEXT61", "ID_STATICTEXT6"},
                       {"No flashing", "Brake Applied Flashing (Continuous)",
                        "Brake Applied Flashing (California legal)", "Auto-Flash (Deceleration Activated Flashing)",
                        "California Legal && Auto-Flash"}});
    // This panel has no hint line.
    modes->Attach(tail.get(), brake.get(), nullptr);
    auto* modeColumn = new wxBoxSizer(wxVERTICAL);
    modes->AddRows(modeColumn);
    mainRow->Add(modeColumn, 2, wxALIGN_CENTER_VERTICAL, 0);
    panelSizer->Add(mainRow, 1, wxEXPAND, 0);

    // Spacer 3 against the box's 2 repeats the main row's 3:2 split, so the over-ride box lines up
    // under the mode column.
    auto* bottom = new wxPanel(this, ID_PANEL15, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, wxT("ID_PANEL15"));
    bottom->SetBackgroundColour(*wxWHITE);
    overrideBox = CreateCircuitBox(
        bottom,
        CircuitBoxSetup{ID_PANEL21, "ID_PANEL21", ID_STATICBITMAP33, "ID_STATICBITMAP33", ID_PANEL22, "ID_PANEL22",
                        ID_SCOTOGGLEBUTTON3, "ID_SCOTOGGLEBUTTON3", false, ID_STATICTEXT36, "ID_STATICTEXT36",
                        "Simple Circuit Over-Ride", ID_STATICTEXT37, "ID_STATICTEXT37",
                        "Switched 12V Power Only (Disables circuit features)", ID_STATICBITMAP34, "ID_STATICBITMAP34"});
    auto* bottomRow = new wxBoxSizer(wxHORIZONTAL);
    bottomRow->AddStretchSpacer(3);
    bottomRow->Add(overrideBox.holder, 2, wxALL | wxEXPAND, 5);
    bottom->SetSizer(bottomRow);
    bottomRow->Fit(bottom);
    bottomRow->SetSizeHints(bottom);
    panelSizer->Add(bottom, 0, wxEXPAND, 0);

    SetPanelSizer(panelSizer);

    // Slider commands reach the panel and are bound here by id. Mouse-wheel events are not command
    // events and do not propagate, so they are bound on the sliders themselves.
    Bind(wxEVT_SLIDER, &VestorBrakePanel::OnRunningLightSlider, this, ID_SLIDER5);
    Bind(wxEVT_SLIDER, &VestorBrakePanel::OnBrakeLightSlider, this, ID_SLIDER6);
    Bind(wxEVT_MENU, &VestorBrakePanel::OnHelp, this, ID_INFO);
    // Each mode button is bound by the id read back from modes, so one handler serves every mode.
    for (int mode = 0; mode < kBrakeModes; ++mode)
        Bind(wxEVT_TOGGLEBUTTON, &VestorBrakePanel::OnModeToggle, this, modes->Button(mode)->GetId());
    Bind(wxEVT_TOGGLEBUTTON, &VestorBrakePanel::OnCircuitOverrideToggle, this, ID_SCOTOGGLEBUTTON3);
    tail->slider->Bind(wxEVT_MOUSEWHEEL, &VestorBrakePanel::OnSliderMouseWheel, this);
    brake->slider->Bind(wxEVT_MOUSEWHEEL, &VestorBrakePanel::OnSliderMouseWheel, this);
    // The box's colour comes from mainFrame and replaces the header grey that CreateCircuitBox
    // set; it is applied after FinishConstruction.
    FinishConstruction(parent, VandorFrame::ID_VESTORBRAKEPANEL, header);
    SetCircuitBoxColour(overrideBox, mainFrame->buttonColour);
}

void VestorBrakePanel::SetValues(int tailPercent, int brakePercent, int mode, bool circuitOverride,
                                 int fuseMenuSelector)
{
    // SetValue on a toggle sends no toggle event, so showing the state here writes nothing to the
    // configuration.
    overrideBox.toggle->SetValue(circuitOverride);
    if (circuitOverride) {
        // The mode buttons keep what they show; the labels still tell the stored levels.
        tail->slider->SetValue(tailPercent / 10);
        brake->slider->SetValue(brakePercent / 10);
        DisableCircuitControls();
        tail->ShowValue(tailPercent);
        brake->ShowValue(brakePercent);
    } else {
        // Without the over-ride, BrakeModes receives the two levels, the mode and the
        // configuration.
        modes->ShowValues(tailPercent, brakePercent, mode, *Config());
    }
    SetFuseMenuSelector(fuseMenuSelector);
}

// Greys or restores the two sliders, their captions and value labels, and each mode button with
// its caption. Icons are left to the callers.
void VestorBrakePanel::EnableCircuit(bool enabled)
{
    for (wxWindow* window : {static_cast<wxWindow*>(tail->slider), static_cast<wxWindow*>(brake->slider),
                             static_cast<wxWindow*>(tailCaption), static_cast<wxWindow*>(brakeCaption),
                             static_cast<wxWindow*>(tail->value), static_cast<wxWindow*>(brake->value)})
        window->Enable(enabled);
    for (int mode = 0; mode < kBrakeModes; ++mode) {
        modes->Button(mode)->Enable(enabled);
        modes->Caption(mode)->Enable(enabled);
    }
}

// Turns both icons off whatever the stored levels are.
void VestorBrakePanel::DisableCircuitControls()
{
    EnableCircuit(false);
    tail->ShowIcon(false);
    brake->ShowIcon(false);
}

// Shows an icon only for a non-zero stored level. A zero level leaves the icon as it was, which is
// off after DisableCircuitControls.
void VestorBrakePanel::EnableCircuitControls()
{
    EnableCircuit(true);
    auto config = Config();
    const unsigned int tailLevel = config->GetTailBrightness();
    const unsigned int brakeLevel = config->GetBrakeBrightness();
    if (tailLevel != 0)
        tail->ShowIcon(true);
    if (brakeLevel != 0)
        brake->ShowIcon(true);
    // Flashing modes are offered only when the brake level is non-zero and differs from the
    // running level. For example, running 3 with brake 3 disables them, while running 3 with brake
    // 8 enables them and restores the stored mode.
    if (brakeLevel == 0 || brakeLevel == tailLevel) {
        modes->DisableModes();
    } else {
        modes->EnableModes();
        // The stored mode, not what the buttons showed under the over-ride (SetValues leaves them alone then).
        modes->ShowMode(static_cast<int>(config->GetBrakeFlashingMode()));
    }
}

void VestorBrakePanel::OnRunningLightSlider(wxCommandEvent&)
{
    // BrakeModes decides whether to call the lambda, and PostChange runs only if it does.
    modes->TailMoved(*Config(), [this] { PostChange(); });
}

void VestorBrakePanel::OnBrakeLightSlider(wxCommandEvent&)
{
    modes->BrakeMoved(*Config(), [this] { PostChange(); });
}

void VestorBrakePanel::OnModeToggle(wxCommandEvent& event)
{
    // No mouse-state guard here: the mode buttons act while the button is held too.
    modes->ModeClicked(event, *Config(), [this] { PostChange(); });
}

void VestorBrakePanel::OnCircuitOverrideToggle(wxCommandEvent&)
{
    // While LeftButtonHeld() reports true the event is ignored, so nothing is written or greyed
    // for it.
    if (LeftButtonHeld())
        return;
    const bool on = overrideBox.toggle->GetValue();
    // Channel 2 is this brake circuit; the horn panel writes channel 1.
    Config()->SetCircuitOverride(2, on);
    if (on)
        DisableCircuitControls();
    else
        EnableCircuitControls();
    // Posted last, after both the configuration and the controls' look have been updated.
    PostChange();
}

void VestorBrakePanel::OnHelp(wxCommandEvent&)
{
    // The text starts with a list of settings, then describes each flashing mode and the speed
    // threshold, and ends with the shared over-ride and fuse paragraphs.
    wxString text = wxT("This circuit provides the following settings for controlling an auxiliary brake light\n\n");
    text += wxT("Running Light Brightness Settings\n");
    text += wxT("Brake Light Brightness Settings\n");
    text += wxT("\nNo Flashing: Brake light will turn on at the set brightness while braking.\n");
    text += wxT("Brake Applied Flashing: Brake light will flash at 4Hz at the set brightness while braking.\n");
    text += wxT("Brake Applied (California Legal) Flashing: Brake light will flash 4 times when the brakes are "
                "engaged and then stay on at the set brightness while braking.\n");
    text += wxT("Auto-Flash (Deceleration Activated Flashing): Brake light will flash if speed is above 50km/h "
                "(30mph) and deceleration is greater than the deceleration threshold (default: 20km/h/s).\n");
    text += wxT("If deceleration is due to active braking, the flashing will continue until both brakes are "
                "released. ");
    text += wxT("If deceleration is due to engine braking (i.e. tap-off at high speed), the flashing will continue "
                "until deceleration is less than the deceleration threshold or vehicle speed is less than 50km/h "
                "(30mph). ");
    text += wxT("You can adjust the sensitivity of the deceleration activated flashing in the extra settings.\n");
    text += wxT("California Legal with Auto-Flash: Combines the behavior of California legal flashing with the "
                "deceleration activated flashing.\n");
    text += wxT("\nBrake Flashing Travel Speed Threshold: Brake applied flashing and California legal flashing "
                "modes only flash when the vehicle speed is above the travel speed threshold set in Extra settings. "
                "The travel speed threshold is set to 0km/h by default so you can see the flash functionality while "
                "stationary. Increase the travel speed threshold if you want to eliminate flashing when stopped or "
                "in slow moving traffic.\n");
    text += ResellerOverrideHelp();
    text += ResellerFuseHelp();
    ShowHelp(text);
}

void VestorBrakePanel::OnSliderMouseWheel(wxMouseEvent& event)
{
    // The wheel goes to ScrollListByWheel with the parent, the scrolled list. The handler does not
    // call Skip, so the slider's default wheel handling is not reached.
    ScrollListByWheel(GetParent(), event);
}
