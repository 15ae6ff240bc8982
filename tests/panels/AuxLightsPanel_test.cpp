// The auxiliary-lights panel: levels, options and 3-wire mode into the model and the controller's records.
#include "tests/frame/VandorFrameProbe.h"
#include "tests/panels/PanelFixture.h"

#include "tests/sim/controller/Controller.h"

namespace paneltest {
namespace {

// Fixture for a connected assignment-0 frame whose aux-lights panel is fetched through the probe
// after the model is rebuilt; panel is valid only after SetUp has run.
class AuxLightsTest : public PanelTest {
protected:
    // Stored levels 55 / 0 / 100 / 30 and all options off.
    void SetUp() override
    {
        PanelTest::SetUp();
        ConnectWithAssignment(0);
        Reconfigure([](DevConfig::DeviceConfiguration& c) {
            c.SetBrightness(0, BRIGHTNESS_LOW_BEAM_DAY, 55);
            c.SetBrightness(0, BRIGHTNESS_LOW_BEAM_NIGHT, 0);
            c.SetBrightness(0, BRIGHTNESS_HIGH_BEAM_DAY, 100);
            c.SetBrightness(0, BRIGHTNESS_HIGH_BEAM_NIGHT, 30);
            c.SetOffWithTurnSignal(0, false);
            c.SetStrobeWithHorn(0, false);
            c.SetStrobeOnFlashToPass(0, false);
            c.SetInverseHazardFlashing(0, false);
        });
        panel = VandorFrameProbe(frame).GetAuxLightsPanel();
        ASSERT_NE(panel, nullptr);
    }
    AuxLightsPanel* panel = nullptr;
};

TEST_F(AuxLightsTest, ShowsTheStoredValuesWithoutWriting)
{
    // Sliders move in steps of ten, so the stored 55 sits at position 5, truncated, while the
    // label keeps the exact 55 %. Showing must post nothing.
    EXPECT_EQ(panel->GetLevel(AuxLightsPanel::LOW_DAY).slider->GetValue(), 5);
    EXPECT_EQ(panel->GetLevel(AuxLightsPanel::LOW_DAY).value->GetLabel(), "55 %");
    EXPECT_EQ(panel->GetLevel(AuxLightsPanel::HIGH_NIGHT).value->GetLabel(), "30 %");
    EXPECT_TRUE(ShowsImage(panel->GetLevel(AuxLightsPanel::LOW_DAY).icon, "day_on_bitmap"));
    EXPECT_TRUE(ShowsImage(panel->GetLevel(AuxLightsPanel::LOW_NIGHT).icon, "night_off_bitmap"));
    // Options 0 to 3 are the four switches SetUp stores as off.
    for (int option = 0; option < 4; ++option)
        EXPECT_FALSE(panel->GetOptionToggle(option)->GetValue());
    EXPECT_EQ(ApplyPosted(), 0u);
    EXPECT_EQ(Posts(), 0);
}

// One release of one level slider and the record that must change with it.
struct SlideCase {
    const char* name;
    AuxLightsPanel::Level level;
    int position;
    unsigned filter;       // 9 low beam, 10 high beam
    int32_t storedD;       // [day, night, 0, 0] little-endian
    const char* label;
    const char* icon;      // image the row's icon shows afterwards
};

class AuxLightsSlideTest : public AuxLightsTest, public ::testing::WithParamInterface<SlideCase> {};

TEST_P(AuxLightsSlideTest, WritesTheLevelAndFollowsWithLabelAndIcon)
{
    const SlideCase& c = GetParam();
    Slide(panel->GetLevel(c.level).slider, c.position);
    EXPECT_EQ(ApplyPosted(), 1u);
    EXPECT_EQ(Posts(), 1);
    // D holds both levels of one beam, so changing one keeps the other: LOW_NIGHT to 3 gives 55 |
    // 30 << 8, with day still at 55.
    EXPECT_EQ(Stored(c.filter).d, c.storedD);
    EXPECT_EQ(panel->GetLevel(c.level).value->GetLabel(), c.label);
    EXPECT_TRUE(ShowsImage(panel->GetLevel(c.level).icon, c.icon));
}

// Each position becomes position x 10 percent, so 6 gives 60 %. highDayTo0 keeps the high-beam
// night 30 beside the new 0, and highNightUp raises 30 to 100 beside a day already at 100, so D is
// 100 | 100 << 8.
INSTANTIATE_TEST_SUITE_P(
    Levels, AuxLightsSlideTest,
    ::testing::Values(SlideCase{"lowDayUp", AuxLightsPanel::LOW_DAY, 6, 9, 60, "60 %", "day_on_bitmap"},
                      // 55 is shown at 5; back at 5 it becomes 50, not 55.
                      SlideCase{"lowDayTo5", AuxLightsPanel::LOW_DAY, 4, 9, 40, "40 %", "day_on_bitmap"},
                      SlideCase{"lowNightFrom0", AuxLightsPanel::LOW_NIGHT, 3, 9, 55 | 30 << 8, "30 %",
                                "night_on_bitmap"},
                      SlideCase{"highDayTo0", AuxLightsPanel::HIGH_DAY, 0, 10, 0 | 30 << 8, "0 %", "day_off_bitmap"},
                      SlideCase{"highNightUp", AuxLightsPanel::HIGH_NIGHT, 10, 10, 100 | 100 << 8, "100 %",
                                "night_on_bitmap"}),
    [](const ::testing::TestParamInfo<SlideCase>& info) { return std::string(info.param.name); });

TEST_F(AuxLightsTest, FiftyFiveMovedAwayAndBackStoresFifty)
{
    // Moving away and back does not restore 55: position 5 is written as 5 x 10 = 50.
    Slide(panel->GetLevel(AuxLightsPanel::LOW_DAY).slider, 6);
    Slide(panel->GetLevel(AuxLightsPanel::LOW_DAY).slider, 5);
    ApplyPosted();
    EXPECT_EQ(Config().GetLowBeamDayBrightness(0), 50u);
    EXPECT_EQ(Stored(9).d, 50);
}

TEST_F(AuxLightsTest, TheIconLightsOnlyWhenLeavingZero)
{
    LevelRow& night = panel->GetLevel(AuxLightsPanel::LOW_NIGHT);
    // Night starts at 0, so moving to 3 leaves zero and lights the icon.
    Slide(night.slider, 3);
    EXPECT_TRUE(ShowsImage(night.icon, "night_on_bitmap"));
    // Between two levels above 0 the icon is left as it is: give it the off look to see that nothing resets it.
    night.ShowIcon(false);
    Slide(night.slider, 7);
    EXPECT_TRUE(ShowsImage(night.icon, "night_off_bitmap"));
    // Dropping back to 0 also writes 0 into the model.
    Slide(night.slider, 0);
    EXPECT_TRUE(ShowsImage(night.icon, "night_off_bitmap"));
    EXPECT_EQ(Config().GetLowBeamNightBrightness(0), 0u);
}

TEST_F(AuxLightsTest, ASliderReleasedAtTheStoredLevelPostsNothing)
{
    // HIGH_NIGHT is stored at 30 and shown at 3, so releasing at 3 yields 30 again and nothing is
    // posted.
    Slide(panel->GetLevel(AuxLightsPanel::HIGH_NIGHT).slider, 3);
    EXPECT_EQ(Posts(), 0);
    EXPECT_EQ(ApplyPosted(), 0u);
}

TEST_F(AuxLightsTest, ABrightnessChangeSendsOneFrameComputedByHand)
{
    // Day 0 and night 20 first. The change of day to 7 then gives a D of 70 with the night's 20
    // carried along. The panel is rebuilt and fetched anew, and MarkFrames limits the check to
    // frames sent after this point.
    Reconfigure([](DevConfig::DeviceConfiguration& c) {
        c.SetBrightness(0, BRIGHTNESS_LOW_BEAM_DAY, 0);
        c.SetBrightness(0, BRIGHTNESS_LOW_BEAM_NIGHT, 20);
    });
    panel = VandorFrameProbe(frame).GetAuxLightsPanel();
    MarkFrames();
    Slide(panel->GetLevel(AuxLightsPanel::LOW_DAY).slider, 7);
    ApplyPosted();
    // 'S', length 7 + 4, code 0x4C; one record: filter 9, mask 0x08 (D only), D = [70, 20, 0, 0]; XOR 0x46.
    EXPECT_EQ(FramesSinceMark(0x4C),
              (std::vector<std::vector<uint8_t>>{{0x53, 0x0B, 0x4C, 0x01, 0x09, 0x08, 0x46, 0x14, 0x00, 0x00, 0x46}}));
}

// The getter is called on the model with channel 0; storedA lists every record the option writes
// and the A value each must hold once the option is on.
struct OptionCase {
    const char* name;
    int option;
    bool (DevConfig::DeviceConfiguration::*getter)(int);
    std::vector<std::pair<unsigned, uint8_t>> storedA; // filter, value A after switching on
};

class AuxLightsOptionTest : public AuxLightsTest, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(AuxLightsOptionTest, SwitchingOnWritesTheOptionsRecords)
{
    const OptionCase& c = GetParam();
    Toggle(panel->GetOptionToggle(c.option), true);
    EXPECT_EQ(ApplyPosted(), 1u);
    EXPECT_TRUE((Config().*c.getter)(0));
    // Every listed record is checked after switching on, but only the first is checked for a
    // return to 0 after switching off.
    for (const auto& [filter, a] : c.storedA)
        EXPECT_EQ(Stored(filter).a, a) << "filter " << filter;
    Toggle(panel->GetOptionToggle(c.option), false);
    ApplyPosted();
    EXPECT_FALSE((Config().*c.getter)(0));
    EXPECT_EQ(Stored(c.storedA.front().first).a, 0);
}

using DC = DevConfig::DeviceConfiguration;
// The alias keeps the member-pointer cases short. turnSignal touches four records, and the other
// options touch one or two.
INSTANTIATE_TEST_SUITE_P(
    Options, AuxLightsOptionTest,
    ::testing::Values(OptionCase{"turnSignal", 0, &DC::GetOffWithTurnSignal, {{11, 1}, {12, 1}, {13, 4}, {14, 4}}},
                      OptionCase{"strobeWithHorn", 1, &DC::GetStrobeWithHorn, {{17, 1}}},
                      OptionCase{"flashToPass", 2, &DC::GetStrobeOnFlashToPass, {{19, 5}}},
                      OptionCase{"hazards", 3, &DC::GetInverseHazardFlashing, {{20, 1}, {21, 1}}}),
    [](const ::testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

TEST_F(AuxLightsTest, WithoutThreeWireModelTheRowAndHelpPiecesAreAbsent)
{
    // The product the fixture uses by default has no three-wire toggle, so the getter, its button
    // and its help text are all absent.
    EXPECT_EQ(panel->GetThreeWireToggle(), nullptr);
    EXPECT_EQ(panel->FindWindow("ID_TOGGLEBUTTONTHREEWIRE"), nullptr);
    EXPECT_EQ(panel->FindWindow("ID_STATICTEXT16"), nullptr);
    // A second SetValues must not reach the removed windows.
    panel->SetValues(10, 20, 30, 40, true, false, true, false, true, 1);
    // The fourth level argument, 40, reaches HIGH_NIGHT's label.
    EXPECT_EQ(panel->GetLevel(AuxLightsPanel::HIGH_NIGHT).value->GetLabel(), "40 %");

    ChooseMenuItem(panel, PanelBase::ID_INFO);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, "Help");
    EXPECT_TRUE(Boxes()[0].style & wxCENTRE);
    EXPECT_EQ(Boxes()[0].message.find("3-Wire"), std::string::npos);
    // rfind from position 0 can only match at the start, so this checks that the text begins with
    // that line.
    EXPECT_EQ(Boxes()[0].message.rfind("The following settings are available for the LED lights\n\n", 0), 0u);
    EXPECT_NE(Boxes()[0].message.find("indicator lamps are flashing. \n\nStrobe when horn active"),
              std::string::npos);
}

class ThreeWireTest : public PanelTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(ThreeWireTest, ThreeWireModelsOfferTheModeAndExplainIt)
{
    // The product is chosen before connecting so that the panel is built with the three-wire row;
    // the suite runs with products 3, 6, 9 and 10.
    UseProduct(GetParam());
    ConnectWithAssignment(0);
    AuxLightsPanel* panel = VandorFrameProbe(frame).GetAuxLightsPanel();
    ASSERT_NE(panel->GetThreeWireToggle(), nullptr);
    EXPECT_EQ(panel->GetThreeWireToggle()->GetValue(), Config().GetThreeWireMode(0));

    // Flipping whatever is stored keeps the test independent of each product's default.
    const bool was = Config().GetThreeWireMode(0);
    Toggle(panel->GetThreeWireToggle(), !was);
    ApplyPosted();
    EXPECT_EQ(Config().GetThreeWireMode(0), !was);

    ChooseMenuItem(panel, PanelBase::ID_INFO);
    ASSERT_EQ(Boxes().size(), 1u);
    const std::string& help = Boxes()[0].message;
    // The three-wire sentences are added both to the indicator paragraph and to the list of
    // settings.
    EXPECT_NE(help.find("flashing. If 3-Wire mode is active, both LED lights will turn off if either indicator is "
                        "active.\n"),
              std::string::npos);
    EXPECT_NE(help.find("\n3-Wire Mode: Enable this if you have installed LED lights with 3-wire connectors.\n"),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Products, ThreeWireTest, ::testing::Values(3u, 6u, 9u, 10u));

// Runs on the plain fixture: assignment 2 builds all four kinds of panel, so one connection covers
// every level row, both brake rows and the time-out row, each checked with the largest value it
// can show.
TEST_F(PanelTest, ValueLabelsShowTheirLargestValueWithItsUnit)
{
    ConnectWithAssignment(2);
    VandorFrameProbe probe(frame);
    for (int level = 0; level < 4; ++level)
        ExpectWholeValueAtTheEnd(probe.GetAuxLightsPanel()->GetLevel(static_cast<AuxLightsPanel::Level>(level)),
                                 "100 %");
    ExpectWholeValueAtTheEnd(probe.GetBrakePanel()->GetBrakeRow(), "100 %");
    ExpectWholeValueAtTheEnd(probe.GetBrakePanel()->GetTailRow(), "100 %");
    ExpectWholeValueAtTheEnd(probe.GetAccessoryPanel()->GetTimeoutRow(), "30 s");
}

} // namespace
} // namespace paneltest
