/*
 * Builds the auxiliary-lights panel and keeps it in step with light set 0 of the device
 * configuration. The constructor lays out a header, two beam parts of two LevelRow rows each, four
 * option toggles and a 3-wire toggle, then binds their events. SetValues shows a stored
 * configuration and, on other models, removes the 3-wire row for good. Each slider move or toggle
 * writes one setting of set 0 and calls PostChange. A slider position p stands for p*10 percent in
 * the configuration.
 */
#include "panels/AuxLightsPanel.h"

#include "app/VandorFrame.h"
#include "app/config/DeviceConfiguration.h"
#include "panels/OptionToggle.h"
#include "panels/WheelForwarding.h"
#include "platform/ImageLoader.h"

#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

// wxNewId runs when these statics are initialised, so each id differs from the others within one
// run; the Bind calls use these ids to route events to the handlers.
const long AuxLightsPanel::ID_STATICTEXT2 = wxNewId();
const long AuxLightsPanel::ID_STATICBITMAP12 = wxNewId();
const long AuxLightsPanel::ID_CUSTOMBUTTON = wxNewId();
const long AuxLightsPanel::ID_INFOBUTTON = wxNewId();
const long AuxLightsPanel::ID_HEADERPANEL = wxNewId();
const long AuxLightsPanel::ID_STATICBITMAP5 = wxNewId();
const long AuxLightsPanel::ID_STATICBITMAP1 = wxNewId();
const long AuxLightsPanel::ID_SLIDER1 = wxNewId();
const long AuxLightsPanel::ID_STATICTEXT43 = wxNewId();
const long AuxLightsPanel::ID_STATICBITMAP2 = wxNewId();
const long AuxLightsPanel::ID_SLIDER2 = wxNewId();
const long AuxLightsPanel::ID_STATICTEXT48 = wxNewId();
const long AuxLightsPanel::ID_STATICBITMAP6 = wxNewId();
const long AuxLightsPanel::ID_STATICBITMAP3 = wxNewId();
const long AuxLightsPanel::ID_SLIDER3 = wxNewId();
const long AuxLightsPanel::ID_STATICTEXT49 = wxNewId();
const long AuxLightsPanel::ID_STATICBITMAP4 = wxNewId();
const long AuxLightsPanel::ID_SLIDER4 = wxNewId();
const long AuxLightsPanel::ID_STATICTEXT50 = wxNewId();
const long AuxLightsPanel::ID_TOGGLEBUTTON1 = wxNewId();
const long AuxLightsPanel::ID_STATICTEXT55 = wxNewId();
const long AuxLightsPanel::ID_TOGGLEBUTTON2 = wxNewId();
const long AuxLightsPanel::ID_STATICTEXT56 = wxNewId();
const long AuxLightsPanel::ID_TOGGLEBUTTON3 = wxNewId();
const long AuxLightsPanel::ID_STATICTEXT57 = wxNewId();
const long AuxLightsPanel::ID_TOGGLEBUTTON4 = wxNewId();
const long AuxLightsPanel::ID_STATICTEXT58 = wxNewId();
const long AuxLightsPanel::ID_TOGGLEBUTTONTHREEWIRE = wxNewId();
const long AuxLightsPanel::ID_STATICTEXT16 = wxNewId();

namespace {

using Config = DevConfig::DeviceConfiguration;

// The four rows differ only in ids, names, day or night bitmaps and the initial position. The
// remaining numbers are the same for every row, and the "%i %%" format puts a percent sign after
// the number.
LevelRowSetup LevelSetup(long iconId, const char* iconName, bool day, long sliderId, const char* sliderName,
                       int initial, long valueId, const char* valueName)
{
    return {iconId,
            iconName,
            day ? "day_on_bitmap" : "night_on_bitmap",
            day ? "day_off_bitmap" : "night_off_bitmap",
            true,
            sliderId,
            sliderName,
            10,
            initial,
            valueId,
            valueName,
            50,
            10,
            "%i %%"};
}

/// The stored level of each row, light set 0.
unsigned int StoredLevel(Config& config, int level)
{
    // Any value other than the first three, HIGH_NIGHT included, reads the high-beam night level.
    switch (level) {
    case AuxLightsPanel::LOW_DAY:
        return config.GetLowBeamDayBrightness(0);
    case AuxLightsPanel::LOW_NIGHT:
        return config.GetLowBeamNightBrightness(0);
    case AuxLightsPanel::HIGH_DAY:
        return config.GetHighBeamDayBrightness(0);
    default:
        return config.GetHighBeamNightBrightness(0);
    }
}

} // namespace

AuxLightsPanel::AuxLightsPanel(wxWindow* parent, wxWindowID, const wxPoint&, const wxSize&)
{
    // Filled in by CreatePanelWithHeader and handed to FinishConstruction at the end.
    wxPanel* header = nullptr;
    wxBoxSizer* panelSizer = CreatePanelWithHeader(
        parent, wxID_ANY, wxT("wxID_ANY"),
        {ID_HEADERPANEL, ID_STATICTEXT2, _("Auxiliary Lights"), wxT("ID_STATICTEXT2"), 0, ID_STATICBITMAP12,
         wxT("ID_STATICBITMAP12"), ID_CUSTOMBUTTON, ID_INFOBUTTON, wxT("three_dots"), wxT("three_dots_hover")},
        [](wxPanel*, wxBoxSizer* row) {
            // The callback only gives the header row two equal stretch spacers.
            row->AddStretchSpacer(1);
            row->AddStretchSpacer(1);
        },
        header);

    auto* body = new wxBoxSizer(wxHORIZONTAL);
    auto* lights = new wxBoxSizer(wxVERTICAL);
    // Both rows of a beam must exist before its BuildBeamPart call, which reads icon, slider and
    // value out of levels[].
    levels[LOW_DAY] =
        std::make_unique<LevelRow>(this, LevelSetup(ID_STATICBITMAP1, "ID_STATICBITMAP1", true, ID_SLIDER1,
                                                    "ID_SLIDER1", 5, ID_STATICTEXT43, "ID_STATICTEXT43"));
    levels[LOW_NIGHT] =
        std::make_unique<LevelRow>(this, LevelSetup(ID_STATICBITMAP2, "ID_STATICBITMAP2", false, ID_SLIDER2,
                                                    "ID_SLIDER2", 2, ID_STATICTEXT48, "ID_STATICTEXT48"));
    lights->Add(BuildBeamPart(ID_STATICBITMAP5, "ID_STATICBITMAP5", "low_beam", LOW_DAY, LOW_NIGHT), 1, wxEXPAND, 0);
    levels[HIGH_DAY] =
        std::make_unique<LevelRow>(this, LevelSetup(ID_STATICBITMAP3, "ID_STATICBITMAP3", true, ID_SLIDER3,
                                                    "ID_SLIDER3", 10, ID_STATICTEXT49, "ID_STATICTEXT49"));
    levels[HIGH_NIGHT] =
        std::make_unique<LevelRow>(this, LevelSetup(ID_STATICBITMAP4, "ID_STATICBITMAP4", false, ID_SLIDER4,
                                                    "ID_SLIDER4", 10, ID_STATICTEXT50, "ID_STATICTEXT50"));
    lights->Add(BuildBeamPart(ID_STATICBITMAP6, "ID_STATICBITMAP6", "high_beam", HIGH_DAY, HIGH_NIGHT), 1, wxEXPAND, 0);
    // Lights and options share the body's width 3:2.
    body->Add(lights, 3, wxEXPAND, 0);

    // Kept as a member because SetValues takes the 3-wire row out of this column later.
    optionsColumn = new wxBoxSizer(wxVERTICAL);
    struct Option {
        long toggleId;
        const char* toggleName;
        long captionId;
        const char* captionName;
        const char* caption;
        bool pressed;
    };
    // The table order is the option index passed to SetLightOption and the order of SetValues'
    // option arguments. Only the hazards option starts pressed.
    const Option options[4] = {
        {ID_TOGGLEBUTTON1, "ID_TOGGLEBUTTON1", ID_STATICTEXT55, "ID_STATICTEXT55", "Off when turn signal active",
         false},
        {ID_TOGGLEBUTTON2, "ID_TOGGLEBUTTON2", ID_STATICTEXT56, "ID_STATICTEXT56", "Strobe when Horn active", false},
        {ID_TOGGLEBUTTON3, "ID_TOGGLEBUTTON3", ID_STATICTEXT57, "ID_STATICTEXT57", "Strobe on \"Flash to pass\"",
         false},
        {ID_TOGGLEBUTTON4, "ID_TOGGLEBUTTON4", ID_STATICTEXT58, "ID_STATICTEXT58",
         "Inverse flashing when hazards active", true},
    };
    for (int i = 0; i < 4; ++i) {
        optionToggles[i] = CreateOptionToggle(this, options[i].toggleId, options[i].toggleName, options[i].pressed);
        AddOptionRow(optionsColumn, optionToggles[i],
                     CreateCaption(this, options[i].captionId, wxGetTranslation(options[i].caption),
                                   options[i].captionName),
                     wxALL);
    }
    threeWireToggle = CreateOptionToggle(this, ID_TOGGLEBUTTONTHREEWIRE, wxT("ID_TOGGLEBUTTONTHREEWIRE"), true);
    threeWireCaption = CreateCaption(this, ID_STATICTEXT16, _("3-Wire Mode"), wxT("ID_STATICTEXT16"));
    // The row sizer is kept so that SetValues can remove the row as a whole.
    threeWireRow = AddOptionRow(optionsColumn, threeWireToggle, threeWireCaption, wxALL);
    body->Add(optionsColumn, 2, wxALIGN_CENTER_VERTICAL, 0);
    panelSizer->Add(body, 1, wxEXPAND | wxLEFT | wxRIGHT, 5);

    SetPanelSizer(panelSizer);

    // Each slider is bound by its own id, so OnLevelSlider can find its row by comparing ids. The
    // wheel handler is bound on the slider window itself.
    for (auto& level : levels) {
        Bind(wxEVT_SLIDER, &AuxLightsPanel::OnLevelSlider, this, level->slider->GetId());
        level->slider->Bind(wxEVT_MOUSEWHEEL, &AuxLightsPanel::OnSliderMouseWheel, this);
    }
    for (wxBitmapToggleButton* toggle : optionToggles)
        Bind(wxEVT_TOGGLEBUTTON, &AuxLightsPanel::OnOptionToggle, this, toggle->GetId());
    Bind(wxEVT_TOGGLEBUTTON, &AuxLightsPanel::OnThreeWireModeToggle, this, ID_TOGGLEBUTTONTHREEWIRE);
    Bind(wxEVT_MENU, &AuxLightsPanel::OnHelp, this, ID_INFO);
    // Comes last, once every window exists and every handler is bound.
    FinishConstruction(parent, VandorFrame::ID_AUXLIGHTSPANEL, header);
}

// The picture takes one share of the width and the two rows two shares; the day row sits above the
// night row.
wxSizer* AuxLightsPanel::BuildBeamPart(long pictureId, const char* pictureName, const char* image, Level day,
                                       Level night)
{
    auto* part = new wxBoxSizer(wxHORIZONTAL);
    part->Add(CreatePicture(pictureId, image, pictureName),
              1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    auto* rows = new wxBoxSizer(wxVERTICAL);
    for (Level level : {day, night}) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(levels[level]->icon, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
        row->Add(levels[level]->slider, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
        row->Add(levels[level]->value, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
        rows->Add(row, 1, wxEXPAND, 0);
    }
    part->Add(rows, 2, wxALIGN_CENTER_VERTICAL, 0);
    return part;
}

void AuxLightsPanel::SetValues(int lowBeamDay, int lowBeamNight, int highBeamDay, int highBeamNight,
                               bool offWithTurnSignal, bool strobeWithHorn, bool strobeOnFlashToPass,
                               bool inverseHazardFlashing, bool threeWireMode, int fuseMenuSelector)
{
    // Stored values are percents. Integer division gives the slider position, so 55 sets position
    // 5, while the label further down shows 55.
    const int stored[LEVELS] = {lowBeamDay, lowBeamNight, highBeamDay, highBeamNight};
    for (int i = 0; i < LEVELS; ++i)
        levels[i]->slider->SetValue(stored[i] / 10);
    const bool optionStates[4] = {offWithTurnSignal, strobeWithHorn, strobeOnFlashToPass, inverseHazardFlashing};
    for (int i = 0; i < 4; ++i)
        optionToggles[i]->SetValue(optionStates[i]);
    // Null once the row has been removed by an earlier call.
    if (threeWireToggle)
        threeWireToggle->SetValue(threeWireMode);
    // Runs at most once, because the pointers are nulled inside this block.
    if (threeWireToggle && !IsThreeWireModel()) {
        optionsColumn->Remove(threeWireRow); // deletes the row's sizer
        threeWireToggle->Destroy();
        threeWireCaption->Destroy();
        // Nulled so a second call cannot reach the destroyed windows.
        threeWireToggle = nullptr;
        threeWireCaption = nullptr;
        threeWireRow = nullptr;
        // Lays out again so the column closes the gap the row left.
        Layout();
    }
    // A level's icon is shown only when its stored percent is above zero.
    for (int i = 0; i < LEVELS; ++i)
        levels[i]->ShowIcon(stored[i] > 0);
    for (int i = 0; i < LEVELS; ++i)
        levels[i]->ShowValue(stored[i]);
    SetFuseMenuSelector(fuseMenuSelector);
}

// Finds the row whose slider sent the event. Moved compares the row with the stored percent of set
// 0; when it returns false, nothing is written or posted.
void AuxLightsPanel::OnLevelSlider(wxCommandEvent& event)
{
    for (int i = 0; i < LEVELS; ++i) {
        if (levels[i]->slider->GetId() != event.GetId())
            continue;
        auto config = Config();
        if (!levels[i]->Moved(static_cast<int>(StoredLevel(*config, i))))
            return;
        // Relies on Level and BrightnessKind listing the four levels in the same order.
        config->SetBrightness(0, static_cast<BrightnessKind>(i), levels[i]->SliderValue());
        PostChange();
        return;
    }
}

void AuxLightsPanel::OnOptionToggle(wxCommandEvent& event)
{
    // Nothing is stored while LeftButtonHeld reports true.
    if (LeftButtonHeld())
        return;
    for (int i = 0; i < 4; ++i) {
        if (optionToggles[i]->GetId() != event.GetId())
            continue;
        // The toggle's index doubles as the option number, in the order of the options table.
        SetLightOption(*Config(), 0, i, optionToggles[i]->GetValue());
        PostChange();
        return;
    }
}

void AuxLightsPanel::OnThreeWireModeToggle(wxCommandEvent&)
{
    // Nothing is stored while the left button is held, or once the row has been removed.
    if (LeftButtonHeld() || !threeWireToggle)
        return;
    Config()->SetThreeWireMode(0, threeWireToggle->GetValue());
    PostChange();
}

void AuxLightsPanel::OnHelp(wxCommandEvent&)
{
    // The 3-wire sentences are added only for three-wire models, using the same test SetValues
    // uses to keep the row.
    const bool threeWire = IsThreeWireModel();
    wxString text = wxT("The following settings are available for the LED lights\n\n");
    text += wxT("Low beam day Brightness Setting\n");
    text += wxT("Low beam night Brightness Setting\n");
    text += wxT("High beam day Brightness Setting\n");
    text += wxT("High beam night Brightness Setting\n");
    text += wxT("\nOff when turn signal active: If enabled the LED light on the side of the flashing indicator lamp "
                "will turn off in order for visibility of the indicator lamp to be maintained. The LED light will "
                "turn on when the indicator stops flashing. If disabled the LED lights will remain on when the "
                "indicator lamps are flashing. ");
    if (threeWire)
        text += wxT("If 3-Wire mode is active, both LED lights will turn off if either indicator is active.");
    text += wxT("\n");
    text += wxT("\nStrobe when horn active: If enabled the LED lights will strobe continuously whenever the horn "
                "button is held in. If disabled the LEDs stay on while the horn button is pressed.\n");
    text += wxT("\nStrobe on \"Flash to pass\": If enabled the LED lights will strobe 3 times when the high beam is "
                "toggled 3 times within 1 second.\n");
    text += wxT("\nInverse flashing when hazards on: If enabled the LED lights will flash alternatively with the "
                "hazard lights, i.e. when the hazard lights are on the LED lights will be off, and when the hazards "
                "lights are off the LED lights will be on. The LED lights will flash at full brightness when the "
                "hazards lights are on.\n");
    text += wxT("\nStrobing and hazard flashing brightness can be adjusted in Extra Settings.\n");
    if (threeWire)
        text += wxT("\n3-Wire Mode: Enable this if you have installed LED lights with 3-wire connectors.\n");
    text += wxT("\nLeft and right channels are protected individually by electronic fuses, each with a value "
                "determined by the fuse setting. This behaves like a normal automotive fuse but can be reset by "
                "turning ignition off and on.\n");
    ShowHelp(text);
}

void AuxLightsPanel::OnSliderMouseWheel(wxMouseEvent& event)
{
    // The event is not skipped, so the slider does not move with the wheel; the parent list
    // scrolls instead.
    ScrollListByWheel(GetParent(), event);
}
