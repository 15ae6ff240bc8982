/*
 * Builds and runs the body of a light-set panel. The constructor creates four level rows with
 * captions, four option switches and two circuit boxes, and lays them into a horizontal sizer that
 * AddBody hands to the panel. AttachHandlers binds on those controls, so it must come after
 * construction. SetValues only displays stored settings. The handlers write user changes into the
 * configuration from hooks.config, then call hooks.post. The over-ride switch greys the level and
 * option controls and restores them when released.
 */
#include "variant/LightSet.h"

#include "app/config/DeviceConfiguration.h"
#include "panels/OptionToggle.h"
#include "panels/PanelBase.h"
#include "panels/WheelForwarding.h"
#include "platform/ImageLoader.h"

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

namespace {

using Config = DevConfig::DeviceConfiguration;

/// The stored level getters, in BrightnessKind order.
unsigned int (Config::*const kLevelGetters[LightSet::LEVELS])(int) = {
    &Config::GetLowBeamDayBrightness, &Config::GetLowBeamNightBrightness, &Config::GetHighBeamDayBrightness,
    &Config::GetHighBeamNightBrightness};


// Four fresh ids for one level line, drawn in icon, caption, slider, value order.
LightSetIds::Line NewLine()
{
    LightSetIds::Line line{};
    line.icon = wxNewId();
    line.caption = wxNewId();
    line.slider = wxNewId();
    line.value = wxNewId();
    return line;
}

LightSetIds::Box NewBox()
{
    LightSetIds::Box box{};
    // Each Box's seven ids are drawn consecutively in the member order listed.
    for (long* id : {&box.holder, &box.left, &box.inner, &box.toggle, &box.title, &box.subtitle, &box.right})
        *id = wxNewId();
    return box;
}

} // namespace

// 6 header ids, 2 pictures, 4 lines of 4, 8 option ids and 2 boxes of 7 give the 46 ids. Each call
// yields a new, distinct set.
LightSetIds NewLightSetIds()
{
    LightSetIds ids{};
    for (long* id : {&ids.header, &ids.title, &ids.caption, &ids.warning, &ids.fuseButton, &ids.info})
        *id = wxNewId();
    ids.highPicture = wxNewId();
    ids.highDay = NewLine();
    ids.highNight = NewLine();
    ids.lowPicture = wxNewId();
    ids.lowDay = NewLine();
    ids.lowNight = NewLine();
    for (int i = 0; i < 4; ++i) {
        ids.optionToggles[i] = wxNewId();
        ids.optionCaptions[i] = wxNewId();
    }
    ids.twoWire = NewBox();
    ids.overrideBox = NewBox();
    return ids;
}

void LightSet::AddHeaderMiddle(wxPanel* header, wxSizer* headerRow, const LightSetIds& ids, const LightSetSpec& spec)
{
    // The set word sits directly after the title in the header row.
    auto* setWord = new wxStaticText(header, wxID_ANY, wxGetTranslation(spec.setWord), wxDefaultPosition, wxDefaultSize,
                                     0, wxT("wxID_ANY"));
    setWord->SetForegroundColour(wxColour(255, 255, 0));
    wxFont bold(16, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD, false, wxT("Arial"));
    setWord->SetFont(bold);
    setWord->SetInitialSize();
    headerRow->Add(setWord, 0, wxTOP | wxBOTTOM | wxRIGHT | wxALIGN_CENTER_VERTICAL, 5);
    headerRow->AddStretchSpacer(1);
    // The caption takes proportion 10 between two stretch spacers of weight 1, so it gets most of
    // the extra width and stays centred.
    headerRow->Add(CreateHeaderCaption(header, ids.caption, wxGetTranslation(spec.caption), wxT("ID_STATICTEXT18")), 10,
                   wxALL | wxALIGN_CENTER_VERTICAL, 5);
    headerRow->AddStretchSpacer(1);
}

// caption wraps the header caption label, looked up by id under panel. AddHeaderMiddle must
// therefore have created it before this constructor runs.
LightSet::LightSet(wxPanel* panel, const LightSetIds& ids, const LightSetSpec& spec, LightSetHooks hooks)
    : panel(panel), ids(ids), spec(spec), hooks(std::move(hooks)),
      caption(std::make_unique<BandText>(wxStaticCast(wxWindow::FindWindowById(ids.caption, panel), wxStaticText)))
{
    // Per-level design names, caption text and initial slider position. Day lines use the day
    // bitmaps, night lines the night ones.
    struct LineSpec {
        Level level;
        const LightSetIds::Line& lineIds;
        const char* iconName;
        const char* captionName;
        const char* caption;
        const char* sliderName;
        const char* valueName;
        int initial;
        bool day;
    };
    // Entries are listed high beam first, but each is stored at its Level index. levels[] thus
    // stays in BrightnessKind order with LOW_DAY at 0.
    const LineSpec lines[LEVELS] = {
        {HIGH_DAY, ids.highDay, "ID_STATICBITMAP3", "ID_STATICTEXT22", "Day Intensity", "ID_SLIDER3", "ID_STATICTEXT49",
         10, true},
        {HIGH_NIGHT, ids.highNight, "ID_STATICBITMAP4", "ID_STATICTEXT24", "Night Intensity", "ID_SLIDER4",
         "ID_STATICTEXT50", 10, false},
        {LOW_DAY, ids.lowDay, "ID_STATICBITMAP1", "ID_STATICTEXT23", "Day Intensity", "ID_SLIDER1", "ID_STATICTEXT43",
         5, true},
        {LOW_NIGHT, ids.lowNight, "ID_STATICBITMAP2", "ID_STATICTEXT21", "Night Intensity", "ID_SLIDER2",
         "ID_STATICTEXT48", 2, false},
    };
    for (const LineSpec& line : lines) {
        levels[line.level] = std::make_unique<LevelRow>(
            panel,
            LevelRowSetup{line.lineIds.icon, line.iconName, line.day ? "day_on_bitmap" : "night_on_bitmap",
                          line.day ? "day_off_bitmap" : "night_off_bitmap", true, line.lineIds.slider, line.sliderName,
                          10, line.initial, line.lineIds.value, line.valueName, 50, 10, "%i %%"});
        // levelCaptions uses the same Level index, so EnableCircuit and BeamBlock can pair caption
        // i with row i.
        levelCaptions[line.level] =
            CreateIntensityCaption(panel, line.lineIds.caption, wxGetTranslation(line.caption), line.captionName);
    }
    // This label's designed width is cleared; it still takes the room of its widest value.
    levels[LOW_DAY]->value->SetMinSize(wxSize(levels[LOW_DAY]->WidestValue(), -1));

    // body is not attached here. AddBody adds it to the panel sizer, which then owns it and the
    // sizers nested in it.
    body = new wxBoxSizer(wxHORIZONTAL);
    auto* beams = new wxBoxSizer(wxVERTICAL);
    // The high-beam block is placed above the low-beam block. Each block pairs a beam picture with
    // its day and night lines.
    beams->Add(BeamBlock(ids.highPicture, "ID_STATICBITMAP6", "vestor_highbeam", HIGH_DAY, HIGH_NIGHT), 1,
               wxALL | wxEXPAND, 5);
    beams->Add(BeamBlock(ids.lowPicture, "ID_STATICBITMAP5", "vestor_lowbeam", LOW_DAY, LOW_NIGHT), 1, wxALL | wxEXPAND,
               5);
    body->Add(beams, 3, wxALL | wxALIGN_CENTER_VERTICAL, 5);

    auto* options = new wxBoxSizer(wxVERTICAL);
    // Index i ties design name, caption text, id and option i together: 0 turn signal, 1 horn, 2
    // flash to pass, 3 hazards. SetValues and SetLightOption use the same order.
    static const char* const kToggleNames[4] = {"ID_TOGGLEBUTTON1", "ID_TOGGLEBUTTON2", "ID_TOGGLEBUTTON3",
                                                "ID_TOGGLEBUTTON4"};
    static const char* const kCaptionNames[4] = {"ID_STATICTEXT55", "ID_STATICTEXT56", "ID_STATICTEXT57",
                                                 "ID_STATICTEXT58"};
    static const char* const kCaptions[4] = {"Off when turn signal active", "Strobe when Horn active",
                                             "Strobe on \"Flash to pass\"", "Inverse flashing when hazards active"};
    for (int i = 0; i < 4; ++i) {
        optionToggles[i] = CreateOptionToggle(panel, ids.optionToggles[i], kToggleNames[i], i == 3);
        optionCaptions[i] =
            CreateCaption(panel, ids.optionCaptions[i], wxGetTranslation(kCaptions[i]), kCaptionNames[i]);
        // Only the first option row gets a top border.
        AddOptionRow(options, optionToggles[i], optionCaptions[i],
                     i == 0 ? wxLEFT | wxRIGHT | wxTOP : wxLEFT | wxRIGHT);
    }
    twoWireBox = CreateCircuitBox(
        panel,
        CircuitBoxSetup{ids.twoWire.holder, "ID_PANEL16", ids.twoWire.left, "ID_STATICBITMAP7", ids.twoWire.inner,
                        "ID_PANEL1", ids.twoWire.toggle, "ID_TOGGLEBUTTONTHREEWIRE", true, ids.twoWire.title,
                        "ID_STATICTEXT16", "Two-Wire Dimming Mode", ids.twoWire.subtitle, "ID_STATICTEXT1",
                        "Use this mode for two-wire auxiliary LED lights", ids.twoWire.right, "ID_STATICBITMAP8"});
    overrideBox = CreateCircuitBox(
        panel,
        CircuitBoxSetup{ids.overrideBox.holder, "ID_PANEL18", ids.overrideBox.left, "ID_STATICBITMAP29",
                        ids.overrideBox.inner, "ID_PANEL17", ids.overrideBox.toggle, "ID_SCOTOGGLEBUTTON1", false,
                        ids.overrideBox.title, "ID_STATICTEXT32", "Simple Circuit Over-Ride", ids.overrideBox.subtitle,
                        "ID_STATICTEXT33", "Switched 12V Power Only (Disables circuit features)", ids.overrideBox.right,
                        "ID_STATICBITMAP30"});
    // Both circuit boxes stack under the option rows in the right-hand column.
    options->Add(twoWireBox.holder, 0, wxLEFT | wxRIGHT | wxEXPAND, 5);
    options->Add(overrideBox.holder, 0, wxLEFT | wxRIGHT | wxEXPAND, 5);
    // The beams column takes proportion 3 and the options column 2, so extra width is split 3 : 2.
    body->Add(options, 2, wxLEFT | wxRIGHT | wxALIGN_CENTER_VERTICAL, 5);
}

wxSizer* LightSet::BeamBlock(long pictureId, const char* pictureName, const char* image, Level day, Level night)
{
    auto* block = new wxBoxSizer(wxHORIZONTAL);
    block->Add(new wxStaticBitmap(panel, pictureId, platform::LoadImage(image), wxDefaultPosition, wxSize(120, 120), 0,
                                  pictureName),
               1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    auto* lines = new wxBoxSizer(wxVERTICAL);
    for (Level level : {day, night})
        lines->Add(IntensityLine(*levels[level], levelCaptions[level], level == LOW_DAY), 0, wxALL | wxEXPAND, 5);
    block->Add(lines, 2, wxALIGN_CENTER_VERTICAL, 0);
    return block;
}

void LightSet::AddBody(wxSizer* panelSizer)
{
    panelSizer->Add(body, 1, wxLEFT | wxRIGHT | wxEXPAND, 5);
}

// Sliders and toggles are bound on the panel by id, so their command events reach these handlers
// as they propagate upward. The wheel is bound on each slider itself, since mouse events do not
// propagate to the parent.
void LightSet::AttachHandlers()
{
    for (auto& level : levels) {
        panel->Bind(wxEVT_SLIDER, &LightSet::OnLevelSlider, this, level->slider->GetId());
        level->slider->Bind(wxEVT_MOUSEWHEEL, &LightSet::OnSliderMouseWheel, this);
    }
    for (wxBitmapToggleButton* toggle : optionToggles)
        panel->Bind(wxEVT_TOGGLEBUTTON, &LightSet::OnOptionToggle, this, toggle->GetId());
    panel->Bind(wxEVT_TOGGLEBUTTON, &LightSet::OnTwoWireDimmingToggle, this, twoWireBox.toggle->GetId());
    panel->Bind(wxEVT_TOGGLEBUTTON, &LightSet::OnCircuitOverrideToggle, this, overrideBox.toggle->GetId());
    panel->Bind(wxEVT_MENU, &LightSet::OnHelp, this, PanelBase::ID_INFO);
}

void LightSet::FinishLook(const wxColour& headerColour)
{
    // Only the over-ride box takes the header colour; the two-wire box keeps its own look.
    SetCircuitBoxColour(overrideBox, headerColour);
}

// Levels arrive as percents in BrightnessKind order. A stored 45 puts the slider at 4, while
// ShowValue later gets the full 45.
void LightSet::SetValues(int lowDay, int lowNight, int highDay, int highNight, bool offWithTurnSignal,
                         bool strobeWithHorn, bool strobeOnFlashToPass, bool inverseHazardFlashing, bool twoWireDimming,
                         bool circuitOverride)
{
    const int stored[LEVELS] = {lowDay, lowNight, highDay, highNight};
    for (int i = 0; i < LEVELS; ++i)
        levels[i]->slider->SetValue(stored[i] / 10);
    // Icons start hidden. EnableCircuitControls turns back on those whose slider is above 0, and
    // the over-ride path leaves them all off.
    for (auto& level : levels)
        level->ShowIcon(false);
    const bool options[4] = {offWithTurnSignal, strobeWithHorn, strobeOnFlashToPass, inverseHazardFlashing};
    for (int i = 0; i < 4; ++i)
        optionToggles[i]->SetValue(options[i]);
    // With the over-ride on, the two-wire switch keeps whatever state it had; twoWireDimming is
    // not applied.
    if (circuitOverride) {
        overrideBox.toggle->SetValue(true);
        DisableCircuitControls();
    } else {
        twoWireBox.toggle->SetValue(twoWireDimming);
        EnableCircuitControls();
    }
    for (int i = 0; i < LEVELS; ++i)
        levels[i]->ShowValue(stored[i]);
}

// Twenty controls: the slider, caption and value of each of the four levels, plus four option
// switches and their captions. Icons and the two circuit switches are not touched.
void LightSet::EnableCircuit(bool enabled)
{
    for (int i = 0; i < LEVELS; ++i) {
        levels[i]->slider->Enable(enabled);
        levelCaptions[i]->Enable(enabled);
        levels[i]->value->Enable(enabled);
    }
    for (int i = 0; i < 4; ++i) {
        optionToggles[i]->Enable(enabled);
        optionCaptions[i]->Enable(enabled);
    }
}

void LightSet::DisableCircuitControls()
{
    EnableCircuit(false);
    for (auto& level : levels)
        level->ShowIcon(false);
}

void LightSet::EnableCircuitControls()
{
    EnableCircuit(true);
    // The icons follow the sliders here, not the stored levels: a level of 1 to 9 % sits at position 0.
    for (auto& level : levels)
        if (level->slider->GetValue() > 0)
            level->ShowIcon(true);
}

// The handler finds the row by event id. Moved is given the stored level, read through
// kLevelGetters at the same index. When Moved returns false, nothing is written or posted.
void LightSet::OnLevelSlider(wxCommandEvent& event)
{
    for (int i = 0; i < LEVELS; ++i) {
        if (levels[i]->slider->GetId() != event.GetId())
            continue;
        auto config = hooks.config();
        if (!levels[i]->Moved(static_cast<int>(((*config).*kLevelGetters[i])(spec.set))))
            return;
        // Casting i to BrightnessKind relies on Level and BrightnessKind sharing the same order.
        config->SetBrightness(spec.set, static_cast<BrightnessKind>(i), levels[i]->SliderValue());
        hooks.post();
        return;
    }
}

void LightSet::OnOptionToggle(wxCommandEvent& event)
{
    if (LeftButtonHeld())
        return;
    // The switch's index doubles as the option number passed to SetLightOption.
    for (int i = 0; i < 4; ++i) {
        if (optionToggles[i]->GetId() != event.GetId())
            continue;
        SetLightOption(*hooks.config(), spec.set, i, optionToggles[i]->GetValue());
        hooks.post();
        return;
    }
}

void LightSet::OnTwoWireDimmingToggle(wxCommandEvent&)
{
    if (LeftButtonHeld())
        return;
    // Blocked by the over-ride: the switch keeps the look the click gave it, nothing is written.
    if (overrideBox.toggle->GetValue())
        return;
    // Two-wire dimming is stored as three-wire mode off.
    hooks.config()->SetThreeWireMode(spec.set, !twoWireBox.toggle->GetValue());
    hooks.post();
}

void LightSet::OnCircuitOverrideToggle(wxCommandEvent&)
{
    if (LeftButtonHeld())
        return;
    // One configuration pointer serves the over-ride write, the three-wire read and WriteOptions,
    // so all three act on the same object.
    auto config = hooks.config();
    const bool on = overrideBox.toggle->GetValue();
    config->SetCircuitOverride(spec.channel, on);
    if (on) {
        DisableCircuitControls();
        // While over-ridden, the two-wire switch is shown on, whatever the stored mode.
        twoWireBox.toggle->SetValue(true);
    } else {
        EnableCircuitControls();
        // The stored mode, not "released": the switch must not misstate a live setting.
        twoWireBox.toggle->SetValue(!config->GetThreeWireMode(spec.set));
        // The model cleared the options when it applied the over-ride: the switches hold the user's choices.
        WriteOptions(*config);
    }
    // The change is posted once, after the over-ride and any rewritten options are stored.
    hooks.post();
}

// Writes all four options from the switches, not only the one that changed.
void LightSet::WriteOptions(DevConfig::DeviceConfiguration& config)
{
    for (int i = 0; i < 4; ++i)
        SetLightOption(config, spec.set, i, optionToggles[i]->GetValue());
}

void LightSet::OnHelp(wxCommandEvent&)
{
    // The help text is built from fixed paragraphs in a fixed order.
    wxString text = wxT("This circuit provides the following settings for controlling auxiliary LED lights\n\n");
    text += wxT("High Beam Daytime Brightness Setting\nHigh Beam Nighttime Brightness Setting\nLow Beam Daytime "
                "Brightness Setting\nLow Beam Nighttime Brightness Setting\n\n");
    text += wxT("\nStrobe when horn active:\n\nIf enabled the LED lights will strobe continuously whenever the horn "
                "button is held in. If disabled the LEDs stay on while the horn button is pressed.\n");
    text += wxT("\nStrobe on \"Flash to pass\":\n\nIf enabled the LED lights will strobe 3 times when the high beam "
                "is toggled 3 times within 1 second.\n");
    text += wxT("\nInverse flashing when hazards on:\n\nIf enabled the LED lights will flash alternatively with the "
                "hazard lights, i.e. when the hazard lights are on the LED lights will be off, and when the hazards "
                "lights are off the LED lights will be on. The LED lights will flash at full brightness when the "
                "hazards lights are on.\n");
    // The two-wire paragraph appears only for the panel whose spec sets twoWireHelp.
    if (spec.twoWireHelp)
        text += wxT("\nTwo-Wire Dimming Mode:\n\nUse this mode for correct dimming opertation of auxiliary LED lights "
                    "that have only two wires.  If enabled the 3rd yellow wire will be deactivated and PWM data will "
                    "instead be transmited through the red wire.\n");
    // The reseller over-ride and fuse texts always close the message, after the optional
    // paragraph.
    text += ResellerOverrideHelp();
    text += ResellerFuseHelp();
    hooks.help(text);
}

void LightSet::OnSliderMouseWheel(wxMouseEvent& event)
{
    // Wheel turns over a slider are handed to ScrollListByWheel with the panel's parent. The event
    // reaches here only through the per-slider binding in AttachHandlers.
    ScrollListByWheel(panel->GetParent(), event);
}
