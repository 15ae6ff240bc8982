// The accessory panel (switch and time-out) and the horn panel (switch) into the model and the records.
#include "tests/panels/PanelFixture.h"

namespace paneltest {
namespace {

class AccessoryTest : public PanelTest {
protected:
    // Assignment 0 is one of the layouts that includes an accessory panel, so every test here
    // starts with one built on a live connection.
    void SetUp() override
    {
        PanelTest::SetUp();
        ConnectWithAssignment(0);
    }
    // Storing the switch and time-out rebuilds the panels, so the panel pointer is fetched again
    // afterwards, and posts_ is cleared so that later counts cover only what the test itself does.
    void Show(bool enabled, int seconds)
    {
        Reconfigure([&](DevConfig::DeviceConfiguration& c) {
            c.SetAccessoryEnabled(enabled);
            c.SetAccessoryTimeout(seconds);
        });
        panel = frame->GetAccessoryPanel();
        ASSERT_NE(panel, nullptr);
        posts_ = 0;
    }
    // Reads through panel, so it is valid only after Show has run.
    LevelRow& Row() { return panel->GetTimeoutRow(); }
    AccessoryPanel* panel = nullptr;
};

TEST_F(AccessoryTest, SwitchingOffShowsZeroButKeepsTheStoredTimeout)
{
    Show(true, 12);
    // Switching off must leave the stored 12 s untouched while the row shows 0 on a disabled
    // slider with the off icon.
    Toggle(panel->GetEnableToggle(), false);
    EXPECT_EQ(ApplyPosted(), 1u);
    EXPECT_FALSE(Row().slider->IsEnabled());
    EXPECT_EQ(Row().slider->GetValue(), 0);
    EXPECT_EQ(Row().value->GetLabel(), "0 s");
    EXPECT_TRUE(ShowsImage(Row().icon, "timer_off_bitmap"));
    EXPECT_EQ(Config().GetAccessoryTimeout(), 12);
    EXPECT_FALSE(Config().GetAccessoryEnabled());
    // The records follow the switch rather than the kept time-out: while off, filter 3's a is 0,
    // filter 4's b is 4 and filter 5's d is 0.
    EXPECT_EQ(Stored(3).a, 0);
    EXPECT_EQ(Stored(4).b, 4);
    EXPECT_EQ(Stored(5).d, 0);

    // Switching on again brings the slider back to the kept 12 and writes 12 x 1000 = 12000 into
    // filter 5's d.
    Toggle(panel->GetEnableToggle(), true);
    ApplyPosted();
    EXPECT_TRUE(Row().slider->IsEnabled());
    EXPECT_EQ(Row().slider->GetValue(), 12);
    EXPECT_EQ(Row().value->GetLabel(), "12 s");
    EXPECT_TRUE(ShowsImage(Row().icon, "timer_on_bitmap"));
    EXPECT_EQ(Stored(3).a, 1);
    EXPECT_EQ(Stored(4).b, 3);
    EXPECT_EQ(Stored(5).d, 12000);
}

TEST_F(AccessoryTest, OnWithZeroKeepsTheOffIconUntilTheSliderMoves)
{
    // With the output stored off at 0 s, switching on alone leaves the off icon; only a slider
    // move away from 0 lights it, and 5 s reaches filter 5 as 5 x 1000 = 5000.
    Show(false, 0);
    Toggle(panel->GetEnableToggle(), true);
    EXPECT_TRUE(ShowsImage(Row().icon, "timer_off_bitmap"));
    Slide(Row().slider, 5);
    EXPECT_TRUE(ShowsImage(Row().icon, "timer_on_bitmap"));
    ApplyPosted();
    EXPECT_EQ(Config().GetAccessoryTimeout(), 5);
    EXPECT_EQ(Stored(5).d, 5000);
}

// One slider move: the stored seconds, the position it is released at, and the image the icon must
// show afterwards.
struct TimeoutCase {
    const char* name;
    int from, to;
    const char* icon;
};

class AccessorySlideTest : public AccessoryTest, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(AccessorySlideTest, WritesSecondsAndFollowsTheIcon)
{
    const TimeoutCase& c = GetParam();
    Show(true, c.from);
    Slide(Row().slider, c.to);
    EXPECT_EQ(ApplyPosted(), 1u);
    EXPECT_EQ(Config().GetAccessoryTimeout(), c.to);
    // Each second is written as a thousand, so releasing at 20 stores 20000.
    EXPECT_EQ(Stored(5).d, c.to * 1000);
    EXPECT_EQ(Row().value->GetLabel(), wxString::Format("%d s", c.to));
    EXPECT_TRUE(ShowsImage(Row().icon, c.icon));
}

// fromAbove30 starts at 45, which the slider can only show as 30; releasing at 30 still differs
// from the stored 45, so one write follows. The lambda names each instance from its name field.
INSTANTIATE_TEST_SUITE_P(Timeouts, AccessorySlideTest,
                         ::testing::Values(TimeoutCase{"up", 12, 20, "timer_on_bitmap"},
                                           TimeoutCase{"toZero", 12, 0, "timer_off_bitmap"},
                                           TimeoutCase{"fromAbove30", 45, 30, "timer_on_bitmap"}),
                         [](const ::testing::TestParamInfo<TimeoutCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(AccessoryTest, ShownValuesWriteNothing)
{
    Show(true, 0);
    // Enabled with 0 s: the icon stays as built.
    EXPECT_TRUE(ShowsImage(Row().icon, "timer_on_bitmap"));
    EXPECT_EQ(Row().value->GetLabel(), "0 s");
    // 45 s lies past the slider's end of 30, so the label keeps the stored 45 while the slider
    // sits at 30.
    Show(true, 45);
    EXPECT_EQ(Row().value->GetLabel(), "45 s");
    EXPECT_EQ(Row().slider->GetValue(), 30);
    // Off hides the stored 9: disabled slider and a 0 s label. None of these rebuilds leaves
    // anything posted.
    Show(false, 9);
    EXPECT_FALSE(Row().slider->IsEnabled());
    EXPECT_EQ(Row().value->GetLabel(), "0 s");
    EXPECT_EQ(ApplyPosted(), 0u);
    // Released at the stored value: nothing.
    Show(true, 7);
    Slide(Row().slider, 7);
    EXPECT_EQ(ApplyPosted(), 0u);
    EXPECT_EQ(Posts(), 0);
}

TEST_F(AccessoryTest, HelpTextIsShownAsWritten)
{
    Show(true, 3);
    // The help text is compared whole, so any wording change in the panel must be made here too.
    ChooseMenuItem(panel, PanelBase::ID_INFO);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].message,
              "Accessory / Ignition supply\n\nIf enabled the accessory output will turn on when ignition is turned "
              "on. Additionally, the user can define a time for the accessory output to stay on after the ignition "
              "has been turned off. A value of 0s can be used for instant turn-off.\n\nThe accessory output is "
              "protected by electronic fuse with a value determined by the fuse setting. This behaves like a normal "
              "automotive fuse but can be reset by turning ignition off and on.\n");
}

class HornTest : public PanelTest {};

TEST_F(HornTest, TheSwitchWritesTheHornRecordOncePerClick)
{
    // Assignment 2 has a horn panel, and its fuse selector is 1, as in the layout cases.
    ConnectWithAssignment(2);
    HornPanel* panel = frame->GetHornPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetEnableToggle()->GetValue(), Config().GetHornEnabled());
    EXPECT_EQ(panel->GetFuseMenuSelector(), 1);
    // The test flips whatever the model holds instead of assuming a starting value.
    const bool was = Config().GetHornEnabled();
    Toggle(panel->GetEnableToggle(), !was);
    EXPECT_EQ(ApplyPosted(), 1u);
    EXPECT_EQ(Posts(), 1);
    EXPECT_EQ(Config().GetHornEnabled(), !was);
    // Filter 43's a follows the new state: 1 when switched on, 0 when switched off.
    EXPECT_EQ(Stored(43).a, was ? 0 : 1);

    // Setting the values from code moves the toggle but must post nothing; only a click writes.
    panel->SetValues(was, 1);
    EXPECT_EQ(panel->GetEnableToggle()->GetValue(), was);
    EXPECT_EQ(ApplyPosted(), 0u);

    ChooseMenuItem(panel, PanelBase::ID_INFO);
    ASSERT_EQ(Boxes().size(), 1u);
    // Only a fragment of the horn help is checked, with its exact spacing and line breaks.
    EXPECT_NE(Boxes()[0].message.find("original horn button.\n \nSimple Circuit Over-Ride:\n\n"), std::string::npos);
}

} // namespace
} // namespace paneltest
