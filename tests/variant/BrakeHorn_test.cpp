// The reseller brake and horn panels: levels, modes and the horn switch, and the simple-circuit over-ride of
// each, into the reseller model and the controller's records.
#include "app/wxCustomMenuButton.h"
#include "tests/frame/VandorFrameProbe.h"
#include "tests/variant/ResellerFixture.h"

#include <wx/button.h>

namespace varianttest {
namespace {

using DC = DevConfig::DeviceConfiguration;

class ResellerBrakeTest : public ResellerTest {
protected:
    // Stores levels and mode, then builds the panels again.
    void Show(int tail, int brake, BrakeFlashingMode mode, uint32_t product = 4)
    {
        // Connects only when no connection is open yet, so a second Show in the same test keeps
        // the product it was first connected with and ignores the product argument.
        if (!frame->IsConnected())
            ConnectReseller(product);
        // The tail and brake levels are stored for set 0 as two brightness kinds, and the flashing
        // mode goes in with them; Reconfigure then builds the panels again from the result.
        Reconfigure([&](DC& c) {
            c.SetBrightness(0, BRIGHTNESS_TAIL, tail);
            c.SetBrightness(0, BRIGHTNESS_BRAKE, brake);
            c.SetBrakeFlashingMode(mode);
        });
        // The panels were built again, so any earlier pointer is stale; posts_ is then zeroed so a
        // test counts only the posts made after its own setup.
        panel = Find<VestorBrakePanel>();
        // An ASSERT inside a void helper only leaves Show, so the calling test goes on and relies
        // on the panel having been found.
        ASSERT_NE(panel, nullptr);
        posts_ = 0;
    }
    // The sliders count in tenths: a stored 45 % shows at position 4, and a slide to position 9
    // stores 90 %.
    wxSlider* TailSlider() { return panel->GetTailRow().slider; }
    wxSlider* BrakeSlider() { return panel->GetBrakeRow().slider; }
    // Both helpers read the panel's mode buttons; SelectedMode gives -1 when no button is pressed,
    // as the out-of-range show case expects.
    bool ModesOffered() { return PanelTest::ModesOffered(panel->GetModes()); }
    int SelectedMode() { return PanelTest::SelectedMode(panel->GetModes()); }

    VestorBrakePanel* panel = nullptr;
};

// One slider move and what it should leave behind: the levels after the move, whether the mode
// buttons stay offered, and the mode left in the model.
struct SliderCase {
    const char* name;
    int tail, brake; // stored percent
    bool moveTail;   // else the brake slider
    // Slider position in tenths, so 9 stands for 90 %.
    int position;
    int tailAfter, brakeAfter;
    bool offered;
    // Compared as an int with the model's BrakeFlashingMode: 0 is BRAKE_FLASH_NONE, and 2 is the
    // California mode that each case starts in.
    int storedMode;
};

class ResellerBrakeSliderTest : public ResellerBrakeTest, public ::testing::WithParamInterface<SliderCase> { };

// The brake level never ends below the running (tail) level: moving one slider past the other
// drags the other one along, and when the two end equal the modes are greyed and the model's mode
// falls back to 0.
TEST_P(ResellerBrakeSliderTest, KeepsBrakeAtOrAboveRunningAndGreysEqualLevels)
{
    const SliderCase& c = GetParam();
    Show(c.tail, c.brake, BRAKE_FLASH_CALIFORNIA);
    // Each case moves one slider only; the icons are then checked against the levels after the
    // move, so a level pulled to 0 shows its off image.
    Slide(c.moveTail ? TailSlider() : BrakeSlider(), c.position);
    ApplyPosted();
    ExpectBrakeLevels(panel->GetTailRow(), panel->GetBrakeRow(), c.tailAfter, c.brakeAfter);
    EXPECT_EQ(ModesOffered(), c.offered);
    EXPECT_EQ(static_cast<int>(Config().GetBrakeFlashingMode()), c.storedMode);
    EXPECT_TRUE(ShowsImage(panel->GetTailRow().icon, c.tailAfter ? "tail_on_bitmap" : "tail_off_bitmap"));
    EXPECT_TRUE(ShowsImage(panel->GetBrakeRow().icon, c.brakeAfter ? "brake_on_bitmap" : "brake_off_bitmap"));
}

// Worked cases: runningPushesBrake takes tail from 30 to 90, past brake 70, so brake becomes 90 as
// well; brakePullsRunning takes brake from 70 to 20, below tail 50, so tail drops to 20; both end
// equal and the California mode drops to 0, while runningBelowBrake stays under 70 and keeps mode
// 2.
INSTANTIATE_TEST_SUITE_P(Sliders, ResellerBrakeSliderTest,
                         ::testing::Values(SliderCase{"runningPushesBrake", 30, 70, true, 9, 90, 90, false, 0},
                                           SliderCase{"brakePullsRunning", 50, 70, false, 2, 20, 20, false, 0},
                                           SliderCase{"brakeToZero", 30, 70, false, 0, 0, 0, false, 0},
                                           SliderCase{"runningBelowBrake", 30, 70, true, 5, 50, 70, true, 2},
                                           SliderCase{"runningFromZero", 0, 70, true, 4, 40, 70, true, 2}),
                         [](const ::testing::TestParamInfo<SliderCase>& info) { return std::string(info.param.name); });

TEST_F(ResellerBrakeTest, TheBrakeLevelIsWrittenBeforeThePushingRunningLevel)
{
    // Starts in mode 1 (flash on braking) so the test can see the push reset the mode.
    Show(30, 70, BRAKE_FLASH_ON_BRAKING);
    Slide(TailSlider(), 9);
    // Filter 35 (brake) goes out in the same write as 33 (running); the model orders the records, the panel
    // only has to have stored both, brake first, with mode 0.
    ApplyPosted();
    // The tail moved from 30 to 90, past brake 70, so both levels are 90.
    EXPECT_EQ(Config().GetBrakeBrightness(), 90u);
    EXPECT_EQ(Config().GetTailBrightness(), 90u);
    EXPECT_EQ(Config().GetBrakeFlashingMode(), BRAKE_FLASH_NONE);
    EXPECT_EQ(SelectedMode(), 0);
    EXPECT_EQ(Posts(), 2); // once per handler, the inner one included
}

TEST_F(ResellerBrakeTest, LevelsMovedApartAgainOfferTheModesWithNoFlashingStored)
{
    // Equal stored levels show the modes greyed; moving the brake slider to 6 (60 %) separates
    // them, and the buttons come back with "none" still selected and no mode stored.
    Show(50, 50, BRAKE_FLASH_NONE);
    EXPECT_FALSE(ModesOffered());
    Slide(BrakeSlider(), 6);
    ApplyPosted();
    EXPECT_TRUE(ModesOffered());
    EXPECT_EQ(SelectedMode(), 0);
    EXPECT_EQ(Config().GetBrakeFlashingMode(), BRAKE_FLASH_NONE);
}

struct ModeCase {
    const char* name;
    uint32_t product;
    int mode;
    uint8_t filter39a; // 0 for hardware 8 in modes 3 and 4, else 15
};

class ResellerBrakeModeTest : public ResellerBrakeTest, public ::testing::WithParamInterface<ModeCase> { };

TEST_P(ResellerBrakeModeTest, AModeButtonStoresItsModeOnly)
{
    const ModeCase& c = GetParam();
    Show(20, 80, BRAKE_FLASH_NONE, c.product);
    // Toggle with true stands for the click that presses the button; exactly one record write must
    // follow.
    Toggle(panel->GetModes().Button(c.mode), true);
    EXPECT_EQ(ApplyPosted(), 1u);
    EXPECT_EQ(static_cast<int>(Config().GetBrakeFlashingMode()), c.mode);
    EXPECT_EQ(SelectedMode(), c.mode);
    // Filter 39's A byte depends on both the product and the mode, as the case table gives it.
    EXPECT_EQ(Stored(39).a, c.filter39a);
    // Clicking the mode that is on keeps it and writes nothing.
    Toggle(panel->GetModes().Button(c.mode), false);
    EXPECT_EQ(SelectedMode(), c.mode);
    EXPECT_EQ(ApplyPosted(), 0u);
}

// Products 4 and 7 give 15 in filter 39 A; product 8 gives 0 in both modes 3 and 4.
INSTANTIATE_TEST_SUITE_P(Modes, ResellerBrakeModeTest,
                         ::testing::Values(ModeCase{"essOn4", 4, 3, 15}, ModeCase{"essOn8", 8, 3, 0},
                                           ModeCase{"bothOn7", 7, 4, 15}, ModeCase{"bothOn8", 8, 4, 0}),
                         [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

TEST_F(ResellerBrakeTest, TheModeButtonsActWhileTheMouseButtonIsHeld)
{
    Show(20, 80, BRAKE_FLASH_NONE);
    // A mode button still stores its mode while the left button is held, unlike the switches in
    // HeldButtonTest, which post nothing then.
    HoldLeftButton(true);
    Toggle(panel->GetModes().Button(1), true);
    HoldLeftButton(false);
    ApplyPosted();
    EXPECT_EQ(Config().GetBrakeFlashingMode(), BRAKE_FLASH_ON_BRAKING);
}

struct ShowCase {
    const char* name;
    int tail, brake, mode;
    // Expected slider positions, the percents divided by ten and rounded down.
    int tailPosition, brakePosition;
    int selected; // -1: none
    bool offered;
};

class ResellerBrakeShowTest : public ResellerBrakeTest, public ::testing::WithParamInterface<ShowCase> { };

TEST_P(ResellerBrakeShowTest, SetValuesShowsWithoutWriting)
{
    const ShowCase& c = GetParam();
    Show(20, 80, BRAKE_FLASH_NONE);
    // SetValues only updates the display; false in the fourth argument keeps the over-ride off,
    // and no post or model change may follow.
    panel->SetValues(c.tail, c.brake, c.mode, false, 0);
    EXPECT_EQ(TailSlider()->GetValue(), c.tailPosition);
    EXPECT_EQ(BrakeSlider()->GetValue(), c.brakePosition);
    EXPECT_EQ(panel->GetTailRow().value->GetLabel(), wxString::Format("%d %%", c.tail));
    EXPECT_EQ(panel->GetBrakeRow().value->GetLabel(), wxString::Format("%d %%", c.brake));
    EXPECT_EQ(SelectedMode(), c.selected);
    EXPECT_EQ(ModesOffered(), c.offered);
    EXPECT_EQ(Posts(), 0);
    EXPECT_EQ(ApplyPosted(), 0u);
    EXPECT_EQ(Config().GetBrakeFlashingMode(), BRAKE_FLASH_NONE);
}

// Worked cases: 45 % shows at 4 and 80 % at 8; equal levels 30/30 select button 0 and grey the
// modes although mode 3 was passed; mode 7 selects no button; 0/0 also counts as equal levels.
INSTANTIATE_TEST_SUITE_P(Values, ResellerBrakeShowTest,
                         ::testing::Values(ShowCase{"californiaLegal", 45, 80, 2, 4, 8, 2, true},
                                           ShowCase{"equalLevels", 30, 30, 3, 3, 3, 0, false},
                                           ShowCase{"modeOutOfRange", 10, 60, 7, 1, 6, -1, true},
                                           ShowCase{"brakeAtZero", 0, 0, 1, 0, 0, 0, false}),
                         [](const ::testing::TestParamInfo<ShowCase>& info) { return std::string(info.param.name); });

// A product and the record that holds its circuit's enable word: product 4 uses filter 16 and
// product 5 filter 62.
struct BrakeOverrideCase {
    const char* name;
    uint32_t product;
    unsigned enableFilter; // 16 on new-scale hardware, 62 otherwise
};

class ResellerBrakeOverrideTest : public ResellerBrakeTest, public ::testing::WithParamInterface<BrakeOverrideCase> { };

TEST_P(ResellerBrakeOverrideTest, OnGreysTheCircuitAndOffRestoresItsLook)
{
    const BrakeOverrideCase& c = GetParam();
    Show(30, 70, BRAKE_FLASH_CALIFORNIA, c.product);
    // The brake over-ride is channel 2; switching it on makes one post, greys every counted
    // circuit control and shows the icons off, but the mode buttons keep their pressed state.
    Toggle(panel->GetOverrideToggle(), true);
    ApplyPosted();
    EXPECT_EQ(Posts(), 1);
    EXPECT_EQ(EnabledCount(panel, kBrakeCircuitControls), 0);
    EXPECT_TRUE(ShowsImage(panel->GetTailRow().icon, "tail_off_bitmap"));
    EXPECT_TRUE(ShowsImage(panel->GetBrakeRow().icon, "brake_off_bitmap"));
    EXPECT_EQ(SelectedMode(), 2) << "the buttons keep their states";
    EXPECT_TRUE(panel->GetFuseButton()->IsEnabled());
    EXPECT_TRUE(panel->GetInfoButton()->IsEnabled());
    // Under the over-ride, the D word of filter 3 and of the enable filter are 0, as are the A
    // bytes of filters 33 to 40, while filter 53 E carries bit 2 (value 4) for channel 2.
    EXPECT_EQ(Stored(3).d, 0);
    EXPECT_EQ(Stored(c.enableFilter).d, 0);
    for (unsigned filter = 33; filter <= 40; ++filter)
        EXPECT_EQ(Stored(filter).a, 0) << "filter " << filter;
    EXPECT_EQ(Stored(53).e, 4);
    // Only the over-ride was written.
    EXPECT_EQ(Config().GetTailBrightness(), 30u);
    EXPECT_EQ(Config().GetBrakeBrightness(), 70u);
    EXPECT_EQ(Config().GetBrakeFlashingMode(), BRAKE_FLASH_CALIFORNIA);

    // Switching off writes the records again from the stored levels 30/70 and mode 2, enables all
    // 16 counted controls, sets both enable words back to 0x01000000 and clears bit 2 in filter 53
    // E.
    Toggle(panel->GetOverrideToggle(), false);
    ApplyPosted();
    EXPECT_EQ(EnabledCount(panel, kBrakeCircuitControls), 16);
    EXPECT_TRUE(ShowsImage(panel->GetTailRow().icon, "tail_on_bitmap"));
    EXPECT_TRUE(ShowsImage(panel->GetBrakeRow().icon, "brake_on_bitmap"));
    EXPECT_TRUE(ModesOffered());
    EXPECT_EQ(SelectedMode(), 2);
    EXPECT_EQ(Stored(3).d, 0x01000000);
    EXPECT_EQ(Stored(c.enableFilter).d, 0x01000000);
    EXPECT_EQ(Stored(33).a, 18);
    EXPECT_EQ(Stored(34).a, 18);
    EXPECT_EQ(Stored(35).a, 17);
    EXPECT_NE(Stored(38).a, 0) << "the brake mode went out again";
    EXPECT_EQ(Stored(53).e, 0);
}

INSTANTIATE_TEST_SUITE_P(Products, ResellerBrakeOverrideTest,
                         ::testing::Values(BrakeOverrideCase{"newScale", 4, 16}, BrakeOverrideCase{"oldScale", 5, 62}),
                         [](const ::testing::TestParamInfo<BrakeOverrideCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ResellerBrakeTest, OverrideOffGreysTheModesWhenTheStoredLevelsAreEqual)
{
    Show(40, 40, BRAKE_FLASH_NONE);
    Toggle(panel->GetOverrideToggle(), true);
    // Both toggles run before any ApplyPosted, so the check is on what the panel shows after the
    // release: equal stored levels (40/40) keep the modes greyed, while button 0 is still enabled.
    Toggle(panel->GetOverrideToggle(), false);
    EXPECT_FALSE(ModesOffered());
    EXPECT_EQ(SelectedMode(), 0);
    EXPECT_TRUE(panel->GetModes().Button(0)->IsEnabled());
}

// Parameterised over all five flashing modes.
class ResellerBrakeStoredModeTest : public ResellerBrakeTest, public ::testing::WithParamInterface<BrakeFlashingMode> { };

TEST_P(ResellerBrakeStoredModeTest, OverrideOffAfterSetValuesShowsTheStoredModeAndWritesOnlyTheOverride)
{
    Show(30, 70, GetParam());
    // StoreOverride builds the panels again, hence the new Find and the reset of posts_.
    StoreOverride(2, true); // the panel is built with the over-ride on
    panel = Find<VestorBrakePanel>();
    posts_ = 0;
    Toggle(panel->GetOverrideToggle(), false);
    ApplyPosted();
    EXPECT_TRUE(ModesOffered());
    EXPECT_EQ(SelectedMode(), static_cast<int>(GetParam()));
    EXPECT_EQ(Config().GetBrakeFlashingMode(), GetParam());
    EXPECT_FALSE(Config().GetCircuitOverride(2));
    // A single post that carries only the over-ride flag; the stored mode comes back on screen and
    // stays unchanged in the model.
    EXPECT_EQ(Posts(), 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, ResellerBrakeStoredModeTest,
                         ::testing::Values(BRAKE_FLASH_NONE, BRAKE_FLASH_ON_BRAKING, BRAKE_FLASH_CALIFORNIA,
                                           BRAKE_FLASH_EMERGENCY_STOP, BRAKE_FLASH_CALIFORNIA_EMERGENCY_STOP));

TEST_F(ResellerBrakeTest, SetValuesWithTheOverrideGreysButShowsTheGivenPercents)
{
    Show(20, 80, BRAKE_FLASH_NONE);
    // A fourth argument of true turns on the over-ride look: the controls grey and the icons show
    // off, while the labels and sliders still show 45 and 75 (45 at position 4).
    panel->SetValues(45, 75, 3, true, 0);
    EXPECT_EQ(EnabledCount(panel, kBrakeCircuitControls), 0);
    EXPECT_EQ(panel->GetTailRow().value->GetLabel(), "45 %");
    EXPECT_EQ(panel->GetBrakeRow().value->GetLabel(), "75 %");
    EXPECT_EQ(TailSlider()->GetValue(), 4);
    EXPECT_TRUE(ShowsImage(panel->GetTailRow().icon, "tail_off_bitmap"));
    EXPECT_TRUE(ShowsImage(panel->GetBrakeRow().icon, "brake_off_bitmap"));
    EXPECT_TRUE(panel->GetOverrideToggle()->GetValue());
    EXPECT_EQ(ApplyPosted(), 0u);
}

TEST_F(ResellerBrakeTest, ABrakePanelStartsWithItsModesOffered)
{
    ConnectReseller(4);
    // Built directly under the frame's panel list, without going through a connection, so the
    // checks see the constructor's defaults: modes enabled, over-ride off, tail at 0, brake at 10,
    // button 0 pressed.
    auto* fresh =
        new VestorBrakePanel(VandorFrameProbe(frame).GetPanelList(), VandorFrame::ID_BRAKEPANEL, wxDefaultPosition, wxDefaultSize);
    EXPECT_TRUE(fresh->GetModes().ModesEnabled());
    EXPECT_FALSE(fresh->GetOverrideToggle()->GetValue());
    EXPECT_EQ(fresh->GetTailRow().slider->GetValue(), 0);
    EXPECT_EQ(fresh->GetBrakeRow().slider->GetValue(), 10);
    EXPECT_TRUE(fresh->GetModes().Button(0)->GetValue());
    // The test created this panel, so it destroys it as well.
    fresh->Destroy();
}

// Horn fixture, run once for each reseller product.
class ResellerHornTest : public ResellerTest, public ::testing::WithParamInterface<uint32_t> {
protected:
    // The horn's "on" value in filter 41 A: 1 on new-scale hardware (4, 8), 22 on the others.
    uint8_t OnValue() const { return GetParam() == 4 || GetParam() == 8 ? 1 : 22; }
};

TEST_P(ResellerHornTest, TheSwitchWritesTheHornRecord)
{
    ConnectReseller(GetParam());
    VestorHornPanel* panel = Find<VestorHornPanel>();
    EXPECT_EQ(panel->GetEnableToggle()->GetValue(), Config().GetHornEnabled());
    const bool was = Config().GetHornEnabled();
    // Flips the switch away from whatever the connection stored; one record goes out, with 41 A at
    // 0 for off and OnValue() for on.
    Toggle(panel->GetEnableToggle(), !was);
    EXPECT_EQ(ApplyPosted(), 1u);
    EXPECT_EQ(Config().GetHornEnabled(), !was);
    EXPECT_EQ(Stored(41).a, was ? 0 : OnValue());
}

// The over-ride's own records switch the horn output on; the horn switch is sent again after them, so a
// disabled horn stays disabled on the controller and after a reconnect.
TEST_P(ResellerHornTest, OverrideOnAndOffKeepsTheHornSetting)
{
    ConnectReseller(GetParam());
    // The horn is disabled first so the test can see that the over-ride does not enable it again.
    Reconfigure([](DC& c) { c.SetHornEnabled(false); });
    VestorHornPanel* panel = Find<VestorHornPanel>();
    posts_ = 0;
    Toggle(panel->GetOverrideToggle(), true);
    ApplyPosted();
    EXPECT_EQ(Posts(), 1);
    // The over-ride greys the switch and its caption; the fuse button stays usable.
    EXPECT_FALSE(panel->GetEnableToggle()->IsEnabled());
    EXPECT_FALSE(panel->FindWindow("ID_STATICTEXT1")->IsEnabled());
    EXPECT_TRUE(panel->GetFuseButton()->IsEnabled());
    EXPECT_EQ(Stored(41).a, 0);
    EXPECT_EQ(Stored(42).a, 0);
    // The horn over-ride is channel 1, so filter 53 E reads 2.
    EXPECT_EQ(Stored(53).e, 2);
    EXPECT_FALSE(Config().GetHornEnabled());

    Toggle(panel->GetOverrideToggle(), false);
    ApplyPosted();
    EXPECT_TRUE(panel->GetEnableToggle()->IsEnabled());
    EXPECT_FALSE(panel->GetEnableToggle()->GetValue());
    // On release 42 A reads 2 on products 4 and 8 and 23 on the others.
    EXPECT_EQ(Stored(42).a, GetParam() == 4 || GetParam() == 8 ? 2 : 23);
    EXPECT_EQ(Stored(41).a, 0) << "the controller would sound a horn the user switched off";
    EXPECT_FALSE(Config().GetHornEnabled());

    // Unplugging, four ticks, plugging in again and reconnecting: the flag seen after the new
    // connection must still be off in the model and on the switch.
    vucansim::Simulator::instance().unplug();
    Ticks(4);
    vucansim::Simulator::instance().plugIn();
    Connect();
    EXPECT_FALSE(Config().GetHornEnabled());
    EXPECT_FALSE(Find<VestorHornPanel>()->GetEnableToggle()->GetValue());
}

TEST_P(ResellerHornTest, SetValuesShowsTheFlagAndTheOverrideLook)
{
    ConnectReseller(GetParam());
    VestorHornPanel* panel = Find<VestorHornPanel>();
    // With the over-ride on, the switch shows the given flag but is greyed; the last argument sets
    // the fuse menu selection.
    panel->SetValues(true, true, 1);
    EXPECT_TRUE(panel->GetEnableToggle()->GetValue());
    EXPECT_FALSE(panel->GetEnableToggle()->IsEnabled());
    EXPECT_TRUE(panel->GetOverrideToggle()->GetValue());
    EXPECT_EQ(panel->GetFuseMenuSelector(), 1);
    // Without the over-ride the switch shows the stored flag.
    Reconfigure([](DC& c) { c.SetHornEnabled(false); });
    // Reconfigure built the panels again, so the horn panel is looked up afresh.
    panel = Find<VestorHornPanel>();
    panel->SetValues(false, false, 1);
    EXPECT_TRUE(panel->GetEnableToggle()->IsEnabled());
    EXPECT_FALSE(panel->GetEnableToggle()->GetValue());
    EXPECT_EQ(ApplyPosted(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Products, ResellerHornTest, ::testing::ValuesIn(kResellerProducts));

// Target picks the toggle named by the parameter; any name not listed falls through to the brake
// over-ride.
class HeldButtonTest : public ResellerTest, public ::testing::WithParamInterface<const char*> {
protected:
    wxBitmapToggleButton* Target(const std::string& which)
    {
        if (which == "lightOption")
            return Lights(0).GetOptionToggle(1);
        if (which == "twoWire")
            return Lights(1).GetTwoWireToggle();
        if (which == "lightOverride")
            return Lights(0).GetOverrideToggle();
        if (which == "hornSwitch")
            return Find<VestorHornPanel>()->GetEnableToggle();
        if (which == "hornOverride")
            return Find<VestorHornPanel>()->GetOverrideToggle();
        return Find<VestorBrakePanel>()->GetOverrideToggle();
    }
};

TEST_P(HeldButtonTest, ASwitchHandledWhileTheButtonIsHeldWritesNothing)
{
    ConnectReseller(4);
    wxBitmapToggleButton* toggle = Target(GetParam());
    const bool was = toggle->GetValue();
    // The left button is held around the toggle: the handler must leave the new look in place and
    // post nothing.
    HoldLeftButton(true);
    Toggle(toggle, !was);
    HoldLeftButton(false);
    EXPECT_EQ(toggle->GetValue(), !was) << "the switch keeps its new look";
    EXPECT_EQ(Posts(), 0);
    EXPECT_EQ(ApplyPosted(), 0u);
    // Channels 0 to 3 are light set one, the horn, the brake and light set two, so none of the
    // over-ride switches stored anything.
    for (int channel = 0; channel < 4; ++channel)
        EXPECT_FALSE(Config().GetCircuitOverride(channel));
}

INSTANTIATE_TEST_SUITE_P(Switches, HeldButtonTest,
                         ::testing::Values("lightOption", "twoWire", "lightOverride", "hornSwitch", "hornOverride",
                                           "brakeOverride"));

} // namespace
} // namespace varianttest
