// The reseller light-set panels: levels, options, two-wire dimming and the simple-circuit over-ride, into the
// reseller model and the controller's records.
#include "tests/frame/VandorFrameProbe.h"
#include "tests/variant/ResellerFixture.h"

#include <wx/scrolwin.h>

namespace varianttest {
namespace {

using DC = DevConfig::DeviceConfiguration;

// Light-set fixture: Start connects, stores known levels with every option off, then zeroes posts_
// so counts begin after these setup writes.
class LightSetTest : public ResellerTest {
protected:
    // Set one: 55 / 0 / 100 / 30; set two: 20 / 40 / 60 / 5; all options off.
    void Start(uint32_t product = 4)
    {
        ConnectReseller(product);
        Reconfigure([](DC& c) {
            // Order within each set is low-beam day, low-beam night, high-beam day, high-beam
            // night, the order in which the rows test reads them back.
            const unsigned levels[2][4] = {{55, 0, 100, 30}, {20, 40, 60, 5}};
            for (int set = 0; set < 2; ++set) {
                for (int kind = 0; kind < 4; ++kind)
                    c.SetBrightness(set, static_cast<BrightnessKind>(kind), levels[set][kind]);
                c.SetOffWithTurnSignal(set, false);
                c.SetStrobeWithHorn(set, false);
                c.SetStrobeOnFlashToPass(set, false);
                c.SetInverseHazardFlashing(set, false);
            }
        });
        posts_ = 0;
    }
};

TEST_F(LightSetTest, ShowsEachSetsStoredValuesWithIconsFromTheSliders)
{
    Start();
    struct Row {
        int set;
        LightSet::Level level;
        int position;
        const char* label;
        const char* icon;
    };
    // Positions are tenths rounded down: 55 shows at 5 and 30 at 3.
    const Row rows[] = {
        {0, LightSet::LOW_DAY, 5, "55 %", "day_on_bitmap"},
        {0, LightSet::LOW_NIGHT, 0, "0 %", "night_off_bitmap"},
        {0, LightSet::HIGH_DAY, 10, "100 %", "day_on_bitmap"},
        {0, LightSet::HIGH_NIGHT, 3, "30 %", "night_on_bitmap"},
        {1, LightSet::LOW_DAY, 2, "20 %", "day_on_bitmap"},
        {1, LightSet::LOW_NIGHT, 4, "40 %", "night_on_bitmap"},
        {1, LightSet::HIGH_DAY, 6, "60 %", "day_on_bitmap"},
        // 5 % sits at position 0: the icon follows the slider, not the stored level.
        {1, LightSet::HIGH_NIGHT, 0, "5 %", "night_off_bitmap"},
    };
    for (const Row& r : rows) {
        LevelRow& level = Lights(r.set).GetLevel(r.level);
        // Each check prints set/level so that a failing row can be told apart.
        EXPECT_EQ(level.slider->GetValue(), r.position) << r.set << "/" << r.level;
        EXPECT_EQ(level.value->GetLabel(), r.label) << r.set << "/" << r.level;
        EXPECT_TRUE(ShowsImage(level.icon, r.icon)) << r.set << "/" << r.level;
    }
    EXPECT_EQ(Posts(), 0);
    EXPECT_EQ(ApplyPosted(), 0u);
}

struct SlideCase {
    const char* name;
    int set;
    LightSet::Level level;
    // Slider position in tenths.
    int position;
    unsigned filter; // 7 / 8 set one low / high beam, 9 / 10 set two
    int32_t storedD; // [day, night, 0, 0] little-endian
    const char* label;
    const char* icon;
};

class LightSetSlideTest : public LightSetTest, public ::testing::WithParamInterface<SlideCase> { };

TEST_P(LightSetSlideTest, WritesTheLevelOfItsSetToItsRecord)
{
    const SlideCase& c = GetParam();
    Start();
    Slide(Lights(c.set).GetLevel(c.level).slider, c.position);
    // A single slider move writes exactly one record, the one that holds both the day and the
    // night level of that set's beam.
    EXPECT_EQ(ApplyPosted(), 1u);
    EXPECT_EQ(Posts(), 1);
    EXPECT_EQ(Stored(c.filter).d, c.storedD);
    EXPECT_EQ(Lights(c.set).GetLevel(c.level).value->GetLabel(), c.label);
    EXPECT_TRUE(ShowsImage(Lights(c.set).GetLevel(c.level).icon, c.icon));
}

// Worked D words: set one low night to 3 keeps low day 55 in the low byte and puts 30 in the next,
// 55 | 30 << 8 = 7735; high day to 0 leaves only high night 30, 7680; set two high night to 1
// gives 60 | 10 << 8 = 2620.
INSTANTIATE_TEST_SUITE_P(
    Levels, LightSetSlideTest,
    ::testing::Values(
        SlideCase{"oneLowDay", 0, LightSet::LOW_DAY, 6, 7, 60, "60 %", "day_on_bitmap"},
        SlideCase{"oneLowNightFrom0", 0, LightSet::LOW_NIGHT, 3, 7, 55 | 30 << 8, "30 %", "night_on_bitmap"},
        SlideCase{"oneHighDayTo0", 0, LightSet::HIGH_DAY, 0, 8, 0 | 30 << 8, "0 %", "day_off_bitmap"},
        SlideCase{"twoLowNight", 1, LightSet::LOW_NIGHT, 10, 9, 20 | 100 << 8, "100 %", "night_on_bitmap"},
        // Stored 5 %: the move writes 10 and the icon stays off, as the level was not 0.
        SlideCase{"twoHighNightFrom5", 1, LightSet::HIGH_NIGHT, 1, 10, 60 | 10 << 8, "10 %", "night_off_bitmap"}),
    [](const ::testing::TestParamInfo<SlideCase>& info) { return std::string(info.param.name); });

TEST_F(LightSetTest, EachCircuitCaptionIsShownWholeInItsHeaderBand)
{
    Start();
    const wxWindow* panels[] = {Find<VestorAuxLights1Panel>(), Find<VestorAuxLights2Panel>()};
    const char* words[] = {"3-pin, 10 Amp Light Circuit (Red & Yellow Long Lead)",
                           "3-pin, 4 Amp Light Circuit (Red & Yellow Short Lead)"};
    for (int set = 0; set < 2; ++set) {
        // Both panels give their caption the same control name.
        auto* caption = wxDynamicCast(panels[set]->FindWindow(wxT("ID_STATICTEXT18")), wxStaticText);
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->GetLabelText(), words[set]);
        // The caption must be at least as wide as its text and lie wholly inside its parent's
        // client area, so no part of it is cut off.
        EXPECT_GE(caption->GetSize().GetWidth(), caption->GetTextExtent(words[set]).GetWidth()) << set;
        EXPECT_TRUE(wxRect(caption->GetParent()->GetClientSize()).Contains(caption->GetRect())) << set;
    }
}

TEST_F(LightSetTest, SetTwoLowBeamSendsOneRecordComputedByHand)
{
    Start();
    // Marks the frame log so only the 0x4C frames sent by this slide are compared.
    MarkFrames();
    Slide(Lights(1).GetLevel(LightSet::LOW_NIGHT).slider, 7);
    ApplyPosted();
    // 'S', length 7 + 4, code 0x4C; one record: filter 9, mask 0x08 (D only), D = [20, 70, 0, 0]; XOR of all.
    const uint8_t check = 0x53 ^ 0x0B ^ 0x4C ^ 0x01 ^ 0x09 ^ 0x08 ^ 20 ^ 70;
    EXPECT_EQ(FramesSinceMark(0x4C),
              (std::vector<std::vector<uint8_t>>{{0x53, 0x0B, 0x4C, 0x01, 0x09, 0x08, 20, 70, 0x00, 0x00, check}}));
}

TEST_F(LightSetTest, ASliderReleasedAtTheStoredLevelChangesNothing)
{
    Start();
    LevelRow& level = Lights(0).GetLevel(LightSet::HIGH_NIGHT);
    // Hiding the icon first makes a handled move visible, since the handler would show the icon
    // again.
    level.ShowIcon(false); // would be put back by a move that was handled
    // Position 3 is the stored 30 %, so this release must post nothing and leave the label and the
    // icon as they were.
    Slide(level.slider, 3);
    EXPECT_EQ(Posts(), 0);
    EXPECT_EQ(ApplyPosted(), 0u);
    EXPECT_EQ(level.value->GetLabel(), "30 %");
    EXPECT_TRUE(ShowsImage(level.icon, "night_off_bitmap"));
}

struct OptionCase {
    const char* name;
    int set;
    int option;
    // Pointer to the model's per-set reader, called on Config() with a set index.
    bool (DC::*getter)(int);
    std::vector<std::pair<unsigned, std::pair<uint8_t, uint8_t>>> stored; // filter: A, E after switching on
};

class LightSetOptionTest : public LightSetTest, public ::testing::WithParamInterface<OptionCase> { };

TEST_P(LightSetOptionTest, SwitchingOnWritesTheSetsBit)
{
    const OptionCase& c = GetParam();
    Start(); // product 4: new-scale hardware, strobe "on" is 1
    Toggle(Lights(c.set).GetOptionToggle(c.option), true);
    EXPECT_EQ(ApplyPosted(), 1u);
    EXPECT_TRUE((Config().*c.getter)(c.set));
    // Only the changed set's flag is on; 1 - set indexes the other set.
    EXPECT_FALSE((Config().*c.getter)(1 - c.set));
    for (const auto& [filter, ae] : c.stored) {
        EXPECT_EQ(Stored(filter).a, ae.first) << "filter " << filter;
        EXPECT_EQ(Stored(filter).e, ae.second) << "filter " << filter;
    }
    Toggle(Lights(c.set).GetOptionToggle(c.option), false);
    ApplyPosted();
    EXPECT_FALSE((Config().*c.getter)(c.set));
    // Switching off clears E in the first listed filter.
    EXPECT_EQ(Stored(c.stored.front().first).e, 0);
}

// E carries 1 for set one and 8 for set two in these records; the turn-signal and hazard options
// write two records each.
INSTANTIATE_TEST_SUITE_P(
    Options, LightSetOptionTest,
    ::testing::Values(OptionCase{"oneTurnSignal", 0, 0, &DC::GetOffWithTurnSignal, {{11, {0, 1}}, {12, {0, 1}}}},
                      OptionCase{"twoTurnSignal", 1, 0, &DC::GetOffWithTurnSignal, {{11, {0, 8}}, {12, {0, 8}}}},
                      OptionCase{"oneStrobeWithHorn", 0, 1, &DC::GetStrobeWithHorn, {{17, {1, 1}}}},
                      OptionCase{"twoFlashToPass", 1, 2, &DC::GetStrobeOnFlashToPass, {{19, {5, 8}}}},
                      OptionCase{"twoHazards", 1, 3, &DC::GetInverseHazardFlashing, {{20, {1, 8}}, {21, {1, 8}}}}),
    [](const ::testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

struct TwoWireCase {
    const char* name;
    int set;
    // Controller channel of the set: 0 for set one and 3 for set two.
    uint8_t channel;
};

class LightSetTwoWireTest : public LightSetTest, public ::testing::WithParamInterface<TwoWireCase> { };

TEST_P(LightSetTwoWireTest, ReleasedMeansThreeWireOn)
{
    const TwoWireCase& c = GetParam();
    Start();
    wxBitmapToggleButton* twoWire = Lights(c.set).GetTwoWireToggle();
    // Start leaves both sets two-wire, so the switch begins pressed.
    ASSERT_TRUE(twoWire->GetValue()); // the controller's outputs are two-wire
    Toggle(twoWire, false);
    ApplyPosted();
    EXPECT_TRUE(Config().GetThreeWireMode(c.set));
    EXPECT_FALSE(Config().GetThreeWireMode(1 - c.set));
    // The simulated controller's wiring for the channel follows the switch: 3 after the release, 2
    // after pressing again.
    EXPECT_EQ(vucansim::Controller::instance().state().wiring[c.channel].wiring, 3);
    Toggle(twoWire, true);
    ApplyPosted();
    EXPECT_FALSE(Config().GetThreeWireMode(c.set));
    EXPECT_EQ(vucansim::Controller::instance().state().wiring[c.channel].wiring, 2);
}

INSTANTIATE_TEST_SUITE_P(Sets, LightSetTwoWireTest,
                         ::testing::Values(TwoWireCase{"one", 0, 0}, TwoWireCase{"two", 1, 3}),
                         [](const ::testing::TestParamInfo<TwoWireCase>& info) {
                             return std::string(info.param.name);
                         });

struct OverrideCase {
    const char* name;
    uint32_t product;
    int set;
    int channel;
    // Records of the circuit: its D record, its two A records, and the scale-dependent enable record.
    unsigned dFilter, aFilter1, aFilter2, scaleFilter;
    // scaleInA says whether the enable record is compared by its A byte or its E byte; scaleOff is
    // that byte's value once the over-ride is off.
    bool scaleInA;
    uint8_t scaleOff;
};

class LightSetOverrideTest : public LightSetTest, public ::testing::WithParamInterface<OverrideCase> { };

TEST_P(LightSetOverrideTest, OnGreysTheCircuitAndOffRestoresItAndItsOptions)
{
    const OverrideCase& c = GetParam();
    Start(c.product);
    LightSet& lights = Lights(c.set);
    // Two options are switched on and written first, so the test can see the over-ride drop them
    // from the model and the release bring them back from the switches.
    Toggle(lights.GetOptionToggle(0), true);
    Toggle(lights.GetOptionToggle(2), true);
    ApplyPosted();
    posts_ = 0;

    Toggle(lights.GetOverrideToggle(), true);
    // Nothing is posted by the toggle itself; the single post shows up only after ApplyPosted.
    EXPECT_EQ(Posts(), 0);
    ApplyPosted();
    EXPECT_EQ(Posts(), 1);
    EXPECT_TRUE(Config().GetCircuitOverride(c.channel));
    // Controls are counted on the panel that holds the set, reached as the override toggle's
    // grandparent's parent.
    EXPECT_EQ(EnabledCount(lights.GetOverrideToggle()->GetGrandParent()->GetParent(), kLightCircuitControls), 0);
    // No level icon may show its on image; the odd levels are the night ones.
    for (int level = 0; level < LightSet::LEVELS; ++level)
        EXPECT_FALSE(ShowsImage(lights.GetLevel(static_cast<LightSet::Level>(level)).icon,
                                level % 2 ? "night_on_bitmap" : "day_on_bitmap"));
    EXPECT_TRUE(lights.GetOptionToggle(0)->GetValue()) << "the switches keep the user's choices";
    EXPECT_TRUE(lights.GetTwoWireToggle()->IsEnabled());
    // The model dropped the set's options when it wrote the over-ride.
    EXPECT_FALSE(Config().GetOffWithTurnSignal(c.set));
    EXPECT_FALSE(Config().GetStrobeOnFlashToPass(c.set));
    EXPECT_EQ(Stored(c.dFilter).d, 0);
    EXPECT_EQ(Stored(c.aFilter1).a, 0);
    EXPECT_EQ(Stored(c.aFilter2).a, 0);
    EXPECT_EQ(c.scaleInA ? Stored(c.scaleFilter).a : Stored(c.scaleFilter).e, 0);
    // Filter 53 A reads 1 and its E the channel's bit; filter 55 E adds 16 to that bit, giving 17
    // for set one and 24 for set two.
    EXPECT_EQ(Stored(53).a, 1);
    EXPECT_EQ(Stored(53).e, 1 << c.channel);
    EXPECT_EQ(Stored(55).e, (1 << c.channel) + 16);

    Toggle(lights.GetOverrideToggle(), false);
    ApplyPosted();
    EXPECT_FALSE(Config().GetCircuitOverride(c.channel));
    // All 20 counted controls are enabled again; the D record goes back to 0x01000000 and the A
    // records to 2 and 1.
    EXPECT_EQ(EnabledCount(lights.GetOverrideToggle()->GetGrandParent()->GetParent(), kLightCircuitControls), 20);
    EXPECT_EQ(Stored(c.dFilter).d, 0x01000000);
    EXPECT_EQ(Stored(c.aFilter1).a, 2);
    EXPECT_EQ(Stored(c.aFilter2).a, 1);
    EXPECT_EQ(c.scaleInA ? Stored(c.scaleFilter).a : Stored(c.scaleFilter).e, c.scaleOff);
    EXPECT_EQ(Stored(53).e, 0);
    // The options come back from the switches, into the model and the controller.
    EXPECT_TRUE(Config().GetOffWithTurnSignal(c.set));
    EXPECT_TRUE(Config().GetStrobeOnFlashToPass(c.set));
    EXPECT_FALSE(Config().GetStrobeWithHorn(c.set));
    // The restored option records: 11 E holds the set's value (1 or 8), and 19 A reads 5, as in
    // the option cases.
    EXPECT_EQ(Stored(11).e, c.set == 0 ? 1 : 8);
    EXPECT_EQ(Stored(19).a, 5);
}

// Products 4 and 8 keep the enable in the A byte of filters 47 and 48 and restore 3; products 5
// and 7 use the E byte of filters 49 and 50 and restore 1 or 8.
INSTANTIATE_TEST_SUITE_P(Circuits, LightSetOverrideTest,
                         ::testing::Values(OverrideCase{"oneNewScale", 4, 0, 0, 1, 7, 8, 47, true, 3},
                                           OverrideCase{"oneOldScale", 5, 0, 0, 1, 7, 8, 49, false, 1},
                                           OverrideCase{"twoNewScale", 8, 1, 3, 4, 9, 10, 48, true, 3},
                                           OverrideCase{"twoOldScale", 7, 1, 3, 4, 9, 10, 50, false, 8}),
                         [](const ::testing::TestParamInfo<OverrideCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(LightSetTest, UnderTheOverrideTheTwoWireSwitchOnlyChangesItsLook)
{
    Start();
    // With the over-ride stored for channel 0, the two-wire switch still responds, but only its
    // look may change: no post, no model change and unchanged simulator wiring.
    StoreOverride(0, true);
    posts_ = 0;
    wxBitmapToggleButton* twoWire = Lights(0).GetTwoWireToggle();
    ASSERT_TRUE(twoWire->GetValue());
    const auto wiring = vucansim::Controller::instance().state().wiring[0].wiring;
    Toggle(twoWire, false);
    EXPECT_FALSE(twoWire->GetValue());
    EXPECT_EQ(Posts(), 0);
    EXPECT_EQ(ApplyPosted(), 0u);
    EXPECT_FALSE(Config().GetThreeWireMode(0));
    EXPECT_EQ(vucansim::Controller::instance().state().wiring[0].wiring, wiring);
}

struct TwoWireLookCase {
    const char* name;
    bool threeWire; // stored
};

class TwoWireLookTest : public LightSetTest, public ::testing::WithParamInterface<TwoWireLookCase> { };

// Showing "released" after the over-ride went off would misstate a stored two-wire mode.
TEST_P(TwoWireLookTest, AfterTheOverrideTheTwoWireSwitchShowsTheStoredMode)
{
    Start();
    Reconfigure([&](DC& c) { c.SetThreeWireMode(0, GetParam().threeWire); });
    LightSet& lights = Lights(0);
    EXPECT_EQ(lights.GetTwoWireToggle()->GetValue(), !GetParam().threeWire);
    // While the over-ride is on, the two-wire switch shows pressed whatever mode is stored.
    Toggle(lights.GetOverrideToggle(), true);
    EXPECT_TRUE(lights.GetTwoWireToggle()->GetValue());
    ApplyPosted();
    // Counts the 0x4C requests so far, so the test can show that the release writes something
    // while the three-wire mode stays as stored.
    const unsigned commandsBefore = Requests(0x4C);
    Toggle(lights.GetOverrideToggle(), false);
    EXPECT_EQ(lights.GetTwoWireToggle()->GetValue(), !GetParam().threeWire);
    EXPECT_EQ(Config().GetThreeWireMode(0), GetParam().threeWire) << "switching the over-ride writes no mode";
    ApplyPosted();
    EXPECT_GT(Requests(0x4C), commandsBefore);
    EXPECT_EQ(Config().GetThreeWireMode(0), GetParam().threeWire);
}

INSTANTIATE_TEST_SUITE_P(Modes, TwoWireLookTest,
                         ::testing::Values(TwoWireLookCase{"twoWire", false}, TwoWireLookCase{"threeWire", true}),
                         [](const ::testing::TestParamInfo<TwoWireLookCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(LightSetTest, SetValuesWithTheOverrideShowsTheGivenValuesGreyed)
{
    Start();
    auto* panel = Find<VestorAuxLights2Panel>();
    // The passed levels and switch states are shown as given even though the over-ride greys them;
    // 70 % shows at position 7 with its icon off.
    panel->SetValues(15, 40, 70, 0, true, false, true, false, false, true, 0);
    LightSet& lights = panel->GetLightSet();
    EXPECT_EQ(EnabledCount(panel, kLightCircuitControls), 0);
    EXPECT_EQ(lights.GetLevel(LightSet::LOW_DAY).value->GetLabel(), "15 %");
    EXPECT_EQ(lights.GetLevel(LightSet::HIGH_DAY).slider->GetValue(), 7);
    EXPECT_TRUE(ShowsImage(lights.GetLevel(LightSet::HIGH_DAY).icon, "day_off_bitmap"));
    EXPECT_TRUE(lights.GetOptionToggle(0)->GetValue());
    EXPECT_FALSE(lights.GetOptionToggle(1)->GetValue());
    EXPECT_TRUE(lights.GetOptionToggle(2)->GetValue());
    EXPECT_TRUE(lights.GetOverrideToggle()->GetValue());
    EXPECT_TRUE(lights.GetTwoWireToggle()->GetValue()) << "pressed, whatever two-wire dimming says";
    EXPECT_EQ(Posts(), 0);
    EXPECT_EQ(ApplyPosted(), 0u);
}

TEST_F(LightSetTest, AStoredOverrideIsShownAfterTheConnection)
{
    Start();
    // Channel 3 is light set two: only that panel greys, and set one keeps all 20 controls
    // enabled.
    StoreOverride(3, true);
    EXPECT_EQ(EnabledCount(Find<VestorAuxLights2Panel>(), kLightCircuitControls), 0);
    EXPECT_EQ(EnabledCount(Find<VestorAuxLights1Panel>(), kLightCircuitControls), 20);
    EXPECT_TRUE(Lights(1).GetOverrideToggle()->GetValue());
    EXPECT_FALSE(Lights(0).GetOverrideToggle()->GetValue());
}

TEST_F(LightSetTest, TheWheelOverASliderScrollsTheListAndLeavesTheSlider)
{
    Start();
    wxScrolledWindow* list = VandorFrameProbe(frame).GetPanelList();
    int x = 0, y = 0;
    list->GetViewStart(&x, &y);
    ASSERT_EQ(y, 0);
    wxSlider* slider = Lights(1).GetLevel(LightSet::LOW_NIGHT).slider;
    // One notch downward: a rotation of -120 against a delta of 120, with 3 lines per action.
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.m_wheelRotation = -120;
    wheel.m_wheelDelta = 120;
    wheel.m_linesPerAction = 3;
    wheel.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
    slider->HandleWindowEvent(wheel);
    list->GetViewStart(&x, &y);
    // The list moves by the notch's three lines, while the slider keeps the stored 40 % at
    // position 4 and posts nothing.
    EXPECT_EQ(y, 3);
    EXPECT_EQ(slider->GetValue(), 4);
    EXPECT_EQ(Posts(), 0);
}

TEST_F(ResellerTest, ValueLabelsShowTheirLargestValueWithItsUnit)
{
    ConnectReseller(4);
    // Each value label must fit its widest text, 100 %, at its end, for every level of both sets
    // and for both brake rows.
    for (int set = 0; set < 2; ++set)
        for (int level = 0; level < LightSet::LEVELS; ++level)
            ExpectWholeValueAtTheEnd(Lights(set).GetLevel(static_cast<LightSet::Level>(level)), "100 %");
    ExpectWholeValueAtTheEnd(Find<VestorBrakePanel>()->GetBrakeRow(), "100 %");
    ExpectWholeValueAtTheEnd(Find<VestorBrakePanel>()->GetTailRow(), "100 %");
}

} // namespace
} // namespace varianttest
