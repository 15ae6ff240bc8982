// The brake panel: the pushed and pulled sliders, the equal-levels rule, the mode buttons and the hint line.
#include "tests/frame/VandorFrameProbe.h"
#include "tests/panels/PanelFixture.h"

namespace paneltest {
namespace {

class BrakeTest : public PanelTest {
protected:
    // Assignment 0 includes the brake panel.
    void SetUp() override
    {
        PanelTest::SetUp();
        ConnectWithAssignment(0);
    }
    // Stores levels, mode and threshold, then builds the panels again.
    void Show(int tail, int brake, BrakeFlashingMode mode, int threshold = 15)
    {
        Reconfigure([&](DevConfig::DeviceConfiguration& c) {
            c.SetBrightness(0, BRIGHTNESS_TAIL, tail);
            c.SetBrightness(0, BRIGHTNESS_BRAKE, brake);
            c.SetBrakeFlashingMode(mode);
            c.SetBrakeFlashSpeedThreshold(threshold);
        });
        // The rebuild replaces the panel, so the pointer is read again, and posts_ is reset so
        // that counts start after it.
        panel = VandorFrameProbe(frame).GetBrakePanel();
        ASSERT_NE(panel, nullptr);
        posts_ = 0;
    }
    wxSlider* TailSlider() { return panel->GetTailRow().slider; }
    wxSlider* BrakeSlider() { return panel->GetBrakeRow().slider; }
    // These wrap the fixture's checks over a set of mode buttons so that they read this panel's
    // buttons.
    bool ModesOffered() { return PanelTest::ModesOffered(panel->GetModes()); }
    int SelectedMode() { return PanelTest::SelectedMode(panel->GetModes()); }
    // A hidden hint reads as the empty string, so tests compare against "" when no hint is
    // expected.
    std::string Hint() { return panel->GetHint()->IsShown() ? panel->GetHint()->GetLabel().utf8_string() : ""; }
    // All of the shown hint's words inside its line, and the line inside the band, at the window's fixed width.
    void ExpectHintWhole()
    {
        wxStaticText* hint = panel->GetHint();
        // A hidden hint has no layout to check.
        if (!hint->IsShown())
            return;
        EXPECT_GE(hint->GetSize().GetWidth(), hint->GetTextExtent(hint->GetLabel()).GetWidth()) << Hint();
        EXPECT_TRUE(wxRect(hint->GetParent()->GetClientSize()).Contains(hint->GetRect())) << Hint();
    }
    // Point size of the hint line against the panel's.
    int HintShrink() { return panel->GetFont().GetPointSize() - panel->GetHint()->GetFont().GetPointSize(); }

    BrakePanel* panel = nullptr;
};

// The hint shown whenever tail and brake levels are equal, both at 0 included.
const char kDisabled[] = "Brake light is disabled when brightness settings are equal";

// One slider release on a stored pair of levels, with the levels, mode offer, stored mode and hint
// expected after it.
struct SliderCase {
    const char* name;
    int tail, brake;         // stored percent
    bool moveTail;           // else the brake slider
    int position;
    int tailAfter, brakeAfter; // percent stored afterwards
    bool offered;
    int storedMode;
    const char* hint;
};

class BrakeSliderTest : public BrakeTest, public ::testing::WithParamInterface<SliderCase> {};

TEST_P(BrakeSliderTest, KeepsBrakeAtOrAboveRearAndGreysEqualLevels)
{
    const SliderCase& c = GetParam();
    Show(c.tail, c.brake, BRAKE_FLASH_CALIFORNIA);
    // Every case starts in California mode. rearBelowBrake expects storedMode 2, that mode kept,
    // while the cases ending with equal levels expect 0.
    Slide(c.moveTail ? TailSlider() : BrakeSlider(), c.position);
    ApplyPosted();
    ExpectBrakeLevels(panel->GetTailRow(), panel->GetBrakeRow(), c.tailAfter, c.brakeAfter);
    EXPECT_EQ(ModesOffered(), c.offered);
    EXPECT_EQ(static_cast<int>(Config().GetBrakeFlashingMode()), c.storedMode);
    EXPECT_EQ(Hint(), c.hint);
}

// Positions are tenths. Tail to 9 is 90 %, pushing the brake from 70 up to 90, and brake to 2 is
// 20 %, pulling the tail from 50 down to 20. Each case that ends with equal levels hides the modes
// and shows the disabled hint, while tail 50 under brake 70 keeps them.
INSTANTIATE_TEST_SUITE_P(
    Sliders, BrakeSliderTest,
    ::testing::Values(SliderCase{"rearPushesBrake", 30, 70, true, 9, 90, 90, false, 0, kDisabled},
                      SliderCase{"brakePullsRear", 50, 70, false, 2, 20, 20, false, 0, kDisabled},
                      SliderCase{"brakeToZero", 0, 70, false, 0, 0, 0, false, 0, kDisabled},
                      SliderCase{"rearBelowBrake", 30, 70, true, 5, 50, 70, true, 2,
                                 "Brake light will only flash above 15 km/h"},
                      SliderCase{"brakeToRear", 30, 70, false, 3, 30, 30, false, 0, kDisabled}),
    [](const ::testing::TestParamInfo<SliderCase>& info) { return std::string(info.param.name); });

TEST_F(BrakeTest, LevelsMovedApartAgainOfferTheModesWithNoFlashing)
{
    // Equal stored levels hide the modes. Brake to 6, which is 60 %, parts it from the 50 % tail
    // and offers the modes again, with button 0 selected and no hint.
    Show(50, 50, BRAKE_FLASH_NONE);
    EXPECT_FALSE(ModesOffered());
    Slide(BrakeSlider(), 6);
    ApplyPosted();
    EXPECT_TRUE(ModesOffered());
    EXPECT_EQ(SelectedMode(), 0);
    EXPECT_EQ(Hint(), "");
    EXPECT_EQ(Config().GetBrakeFlashingMode(), BRAKE_FLASH_NONE);
}

TEST_F(BrakeTest, BrakeAtZeroShowsTheOffIcon)
{
    Show(0, 70, BRAKE_FLASH_ON_BRAKING);
    // Brake to 0 with the tail at 0 shows both off icons; raising the tail to 4 lifts the brake to
    // 40 as well, so both light.
    Slide(BrakeSlider(), 0);
    EXPECT_TRUE(ShowsImage(panel->GetBrakeRow().icon, "brake_off_bitmap"));
    EXPECT_TRUE(ShowsImage(panel->GetTailRow().icon, "tail_off_bitmap"));
    Slide(TailSlider(), 4); // pushes the brake up with it
    EXPECT_TRUE(ShowsImage(panel->GetBrakeRow().icon, "brake_on_bitmap"));
    EXPECT_TRUE(ShowsImage(panel->GetTailRow().icon, "tail_on_bitmap"));
}

TEST_F(BrakeTest, AModeButtonStoresItsModeAndHint)
{
    Show(20, 80, BRAKE_FLASH_NONE, 25);
    struct Step {
        int mode;
        const char* hint;
    };
    // Each step clicks a different button, so each posts once; the threshold 25 appears in the
    // hints of modes 1 and 4 but not of mode 3.
    const Step steps[] = {{3, "Brake light will only flash on harsh deceleration"},
                          {1, "Brake light will only flash above 25 km/h"},
                          {4, "California legal flashing above 25 km/h with flashing on harsh deceleration"},
                          {0, ""}};
    // The number of writes expected so far, raised once per step.
    int posts = 0;
    for (const Step& step : steps) {
        Toggle(panel->GetModes().Button(step.mode), true);
        EXPECT_EQ(Posts() + 0, posts); // posted, not yet handled
        ApplyPosted();
        EXPECT_EQ(Posts(), ++posts);
        EXPECT_EQ(static_cast<int>(Config().GetBrakeFlashingMode()), step.mode);
        EXPECT_EQ(SelectedMode(), step.mode);
        EXPECT_EQ(Hint(), step.hint);
    }
}

TEST_F(BrakeTest, ClickingTheModeThatIsOnKeepsItAndStoresNothing)
{
    Show(20, 80, BRAKE_FLASH_CALIFORNIA);
    // Clicking the selected button tries to switch it off; the panel keeps it selected and writes
    // nothing.
    Toggle(panel->GetModes().Button(2), false);
    EXPECT_EQ(SelectedMode(), 2);
    EXPECT_EQ(ApplyPosted(), 0u);
    EXPECT_EQ(Posts(), 0);
}

struct HintCase {
    const char* name;
    BrakeFlashingMode mode;
    int threshold;
    const char* hint;
};

class BrakeHintTest : public BrakeTest, public ::testing::WithParamInterface<HintCase> {};

TEST_P(BrakeHintTest, TheHintFollowsModeAndThreshold)
{
    // The California cases show that a threshold of 0 drops the speed clause: no hint at 0, the
    // full sentence at 15.
    Show(20, 80, GetParam().mode, GetParam().threshold);
    EXPECT_EQ(Hint(), GetParam().hint);
    ExpectHintWhole();
    // The shortest hint fits in the panel's own font.
    if (GetParam().mode == BRAKE_FLASH_CALIFORNIA) {
        EXPECT_EQ(HintShrink(), 0);
    }
}

// bothAt0 drops only the above-speed phrase and keeps the deceleration part; bothAt30 gives the
// longest hint, which ExpectHintWhole checks for fit.
INSTANTIATE_TEST_SUITE_P(
    Hints, BrakeHintTest,
    ::testing::Values(
        HintCase{"none", BRAKE_FLASH_NONE, 15, ""}, HintCase{"californiaAt0", BRAKE_FLASH_CALIFORNIA, 0, ""},
        HintCase{"californiaAt15", BRAKE_FLASH_CALIFORNIA, 15, "Brake light will only flash above 15 km/h"},
        HintCase{"essAt0", BRAKE_FLASH_EMERGENCY_STOP, 0, "Brake light will only flash on harsh deceleration"},
        HintCase{"bothAt0", BRAKE_FLASH_CALIFORNIA_EMERGENCY_STOP, 0,
                 "California legal flashing with flashing on harsh deceleration"},
        HintCase{"bothAt30", BRAKE_FLASH_CALIFORNIA_EMERGENCY_STOP, 30,
                 "California legal flashing above 30 km/h with flashing on harsh deceleration"}),
    [](const ::testing::TestParamInfo<HintCase>& info) { return std::string(info.param.name); });

TEST_F(BrakeTest, EqualStoredLevelsShowNoFlashingButKeepTheStoredMode)
{
    // Equal stored levels change only what is shown: button 0 is selected, yet the model keeps
    // California and nothing is written.
    Show(30, 30, BRAKE_FLASH_CALIFORNIA);
    EXPECT_EQ(SelectedMode(), 0);
    EXPECT_FALSE(ModesOffered());
    EXPECT_EQ(Hint(), kDisabled);
    ExpectHintWhole();
    EXPECT_EQ(Config().GetBrakeFlashingMode(), BRAKE_FLASH_CALIFORNIA);
    EXPECT_EQ(ApplyPosted(), 0u);
}

TEST_F(BrakeTest, ABrakeAtZeroWithOtherRearShowsTheModeHint)
{
    // Brake 0 under tail 40 hides the modes, yet the hint is the stored mode's sentence, not the
    // disabled text.
    Show(40, 0, BRAKE_FLASH_ON_BRAKING);
    EXPECT_FALSE(ModesOffered());
    EXPECT_EQ(Hint(), "Brake light will only flash above 15 km/h");
}

TEST_F(BrakeTest, StoredPercentsOffTheStepShowAsTheyAre)
{
    // Stored percents between steps show truncated on the sliders, 45 at 4 and 75 at 7, with exact
    // labels.
    Show(45, 75, BRAKE_FLASH_EMERGENCY_STOP);
    EXPECT_EQ(TailSlider()->GetValue(), 4);
    EXPECT_EQ(BrakeSlider()->GetValue(), 7);
    EXPECT_EQ(panel->GetTailRow().value->GetLabel(), "45 %");
    EXPECT_EQ(panel->GetBrakeRow().value->GetLabel(), "75 %");
    EXPECT_EQ(SelectedMode(), 3);
    // Released at the stored level: nothing posted.
    Slide(TailSlider(), 4);
    ApplyPosted();
    EXPECT_EQ(Posts(), 1); // 40 differs from the stored 45
    // Clearing the counter separates the first write from the second release.
    posts_ = 0;
    Slide(TailSlider(), 4);
    ApplyPosted();
    EXPECT_EQ(Posts(), 0);
}

TEST_F(BrakeTest, AModeChoiceSurvivesAReconnect)
{
    Show(20, 80, BRAKE_FLASH_NONE);
    // Button 4 is stored as the combined California and emergency-stop mode, which must come back
    // from the controller after reconnecting.
    Toggle(panel->GetModes().Button(4), true);
    ApplyPosted();
    // Unplug, give the frame a few ticks to notice, plug in and connect again; the panels are
    // rebuilt, so the pointer is read anew.
    vucansim::Simulator::instance().unplug();
    Ticks(4);
    vucansim::Simulator::instance().plugIn();
    Connect();
    panel = VandorFrameProbe(frame).GetBrakePanel();
    EXPECT_EQ(SelectedMode(), 4);
    EXPECT_EQ(Config().GetBrakeFlashingMode(), BRAKE_FLASH_CALIFORNIA_EMERGENCY_STOP);
}

TEST_F(BrakeTest, HelpTextIsShownAsWritten)
{
    Show(20, 80, BRAKE_FLASH_NONE);
    ChooseMenuItem(panel, PanelBase::ID_INFO);
    ASSERT_EQ(Boxes().size(), 1u);
    const std::string& help = Boxes()[0].message;
    // rfind from 0 checks the opening and find checks a passage further in; the box must also have
    // no timer running.
    EXPECT_EQ(help.rfind("The following settings are available for the tail/brake light\n\nTail light brightness", 0),
              0u);
    EXPECT_NE(help.find("until both brakes are released. If deceleration is due to engine braking"), std::string::npos);
    EXPECT_FALSE(Boxes()[0].timerRunning);
}

} // namespace
} // namespace paneltest
