// The fuse menus and fuse button of every panel, the refused fuse write, and the popups and boxes that must
// hold the connection timer so that no tick rebuilds the panels under them.
#include "tests/frame/VandorFrameProbe.h"
#include "tests/panels/PanelFixture.h"

#include "app/wxCustomMenuButton.h"
#include "link/CommandCodes.h"
#include "tests/sim/controller/Controller.h"

#include <dlfcn.h>
#include <wx/button.h>
#include <functional>
#include <string>
#include <vector>

namespace paneltest {
namespace {

using qorcode::cmd::kResetFuses;
using qorcode::cmd::kSetFuseLower;

// Collects each item's label text, without mnemonics or accelerators, as UTF-8 in menu order, so
// that a whole menu can be compared with an expected list in one EXPECT_EQ.
std::vector<std::string> ItemTexts(wxMenu& menu)
{
    std::vector<std::string> texts;
    for (wxMenuItem* item : menu.GetMenuItems())
        texts.push_back(item->GetItemLabelText().utf8_string());
    return texts;
}

// Selector 0 gives the four-item small menu and selector 1 the ten-item large one. Checking that
// they share item IDs means one handler keyed by PanelBase::ID_FUSE serves both menus.
TEST_F(PanelTest, TheSmallAndLargeMenusOfferTheirRatings)
{
    ConnectWithAssignment(0);
    PanelBase* panel = VandorFrameProbe(frame).GetBrakePanel();
    EXPECT_EQ(ItemTexts(panel->GetFuseMenu(0)), (std::vector<std::string>{"1 Amp", "2 Amps", "3 Amps", "4 Amps"}));
    EXPECT_EQ(ItemTexts(panel->GetFuseMenu(1)),
              (std::vector<std::string>{"1 Amp", "2 Amps", "3 Amps", "4 Amps", "5 Amps", "7.5 Amps", "10 Amps",
                                        "15 Amps", "20 Amps", "25 Amps"}));
    EXPECT_EQ(ItemTexts(panel->GetInfoMenu()), (std::vector<std::string>{"Info"}));
    // The small menu's items are the large menu's first four.
    for (size_t i = 0; i < kSmallFuseChoices; ++i)
        EXPECT_EQ(panel->GetFuseMenu(0).FindItemByPosition(i)->GetId(),
                  panel->GetFuseMenu(1).FindItemByPosition(i)->GetId());
}

// One parameter row: item indexes PanelBase::ID_FUSE, label is the button text expected
// afterwards, and ratingMa is the rating the simulated controller should then hold for channel 0,
// in milliamps.
struct ChoiceCase {
    size_t item;
    const char* label;
    uint32_t ratingMa;
};

class FuseChoiceTest : public PanelTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(FuseChoiceTest, AChoiceLabelsTheButtonAndWritesTheChannel)
{
    ConnectWithAssignment(3);
    PanelBase* lights = VandorFrameProbe(frame).GetAuxLightsPanel(); // channel 0 under assignment 3
    ChooseMenuItem(lights, PanelBase::ID_FUSE[GetParam().item]);
    EXPECT_EQ(lights->GetFuseLabel(), GetParam().label);
    const auto state = vucansim::Controller::instance().state();
    EXPECT_EQ(state.fuses[0].ratingMa, GetParam().ratingMa);
    // The trip current is checked as five times the rating in whole amps, using integer division.
    // For example, 8000 mA gives 5 * 8000 / 1000 = 40.
    EXPECT_EQ(state.fuses[0].maxCurrent, 5 * GetParam().ratingMa / 1000);
    // Channel 1's fuse must not have been reset, so the write reached channel 0 alone.
    EXPECT_EQ(state.fuses[1].resets, 0u);
}

// The 7.5 Amps row expects 8000 mA on the controller, so the label and the stored rating are
// checked separately rather than one being derived from the other.
INSTANTIATE_TEST_SUITE_P(Choices, FuseChoiceTest,
                         ::testing::Values(ChoiceCase{0, "Fuse: 1 Amp", 1000}, ChoiceCase{1, "Fuse: 2 Amps", 2000},
                                           ChoiceCase{4, "Fuse: 5 Amps", 5000},
                                           ChoiceCase{5, "Fuse: 7.5 Amps", 8000},
                                           ChoiceCase{9, "Fuse: 25 Amps", 25000}));

TEST_F(PanelTest, AChoiceWithoutAControllerOnlyChangesTheLabel)
{
    ConnectWithAssignment(0);
    vucansim::Simulator::instance().unplug();
    // Four ticks let the connection timer see the unplugged cable before the choice is made, so
    // the panel acts as if no controller is connected.
    Ticks(4);
    ASSERT_FALSE(frame->IsConnected());
    const unsigned before = Requests(kResetFuses);
    ChooseMenuItem(VandorFrameProbe(frame).GetAccessoryPanel(), PanelBase::ID_FUSE[2]);
    EXPECT_EQ(VandorFrameProbe(frame).GetAccessoryPanel()->GetFuseLabel(), "Fuse: 3 Amps");
    // The reset-fuses count taken before the choice is unchanged, so nothing was sent; only the
    // label moved to the third rating.
    EXPECT_EQ(Requests(kResetFuses), before);
}

// A fuse write that fails puts the previous label back and says so. Where part of it may have reached the
// controller (its first command went out), it also says the change did not complete, and the rating is read again.
TEST_F(PanelTest, AFailedFuseWritePutsThePreviousLabelBackAndSaysWhatMayHaveReachedTheController)
{
    const std::string fuseWarning = "There was a problem updating fuse settings on the device. Please try again or "
                                    "if the problem persists, contact support.";
    const std::string incomplete =
        "The change did not complete. The settings will be read again at the next connection.";
    const struct {
        const char* name;
        void (*fail)();
        bool partly; // some of it went out
    } cases[] = {
        {"the cable pulled as its first command goes", [] { vucansim::Simulator::instance().unplugAtWrite(1); },
         false},
        // The reset and the trip current went out; the lower threshold is refused on the first try and the resend.
        {"the lower threshold refused",
         [] { vucansim::Controller::instance().inject(vucansim::CommandInjection::errorReply(kSetFuseLower, 5, 1, 2)); },
         true},
    };
    // Each case starts from a fresh connection with channel 2's fuse seeded at 3000 mA, so both
    // cases begin from the same "Fuse: 3 Amps" label.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vucansim::Simulator::instance().plugIn();
        frame->DropConnection();
        Device([](vucansim::ControllerState& s) { s.fuses[2].ratingMa = 3000; });
        ConnectWithAssignment(0);
        PanelBase* brake = VandorFrameProbe(frame).GetBrakePanel();
        ASSERT_EQ(brake->GetFuseLabel().utf8_string(), "Fuse: 3 Amps");
        // Records are cleared after connecting and before the failure is armed, so only the failed
        // write's log lines and boxes are counted.
        ClearRecords();
        c.fail();
        ChooseMenuItem(brake, PanelBase::ID_FUSE[0]);

        EXPECT_EQ(brake->GetFuseLabel().utf8_string(), "Fuse: 3 Amps");
        EXPECT_TRUE(WasLogged("Error: Unable to set fuse settings for channel 2"));
        std::vector<std::string> shown;
        for (const auto& box : Boxes())
            shown.push_back(box.message);
        std::vector<std::string> expected{fuseWarning};
        if (c.partly)
            expected.push_back(incomplete);
        EXPECT_EQ(shown, expected);
        ASSERT_FALSE(Boxes().empty());
        EXPECT_EQ(Boxes()[0].caption, "Warning");
        EXPECT_TRUE(Boxes()[0].style & wxICON_ERROR);
        // The box records that the timer was stopped while it was up, and the next check shows it
        // was started again afterwards.
        EXPECT_FALSE(Boxes()[0].timerRunning);
        EXPECT_TRUE(VandorFrameProbe(frame).IsTimerRunning());
        // A partial write drops the connection so that the rating is read again. A failure on the
        // first command leaves the link up.
        EXPECT_EQ(frame->IsConnected(), !c.partly) << "read again where part of it may have arrived";
        if (!c.partly) {
            // The failure went on to the application's last-chance handler, which logs it and carries on.
            bool reported = false;
            for (const std::string& line : Logged())
                reported |= line.rfind("Error: IO Exception has occurred: ", 0) == 0;
            EXPECT_TRUE(reported);
        }
        // In both cases the controller keeps 3000 mA, so the 1 Amp choice never took effect there.
        EXPECT_EQ(vucansim::Controller::instance().state().fuses[2].ratingMa, 3000u);
    }
}

// Runs inside() while a popup of the panel is up, then closes it; false when no popup came up.
class PopupTest : public PanelTest {
protected:
    // gtk_menu_popdown is looked up at run time among the symbols already loaded, so the test
    // closes the GTK popup without linking against GTK itself.
    bool WhilePopupIsUp(PanelBase* panel, const std::function<void()>& open, const std::function<void()>& inside)
    {
        using Popdown = void (*)(void*);
        const auto popdown = reinterpret_cast<Popdown>(dlsym(RTLD_DEFAULT, "gtk_menu_popdown"));
        if (!popdown) {
            ADD_FAILURE() << "no GTK menus in this process";
            return false;
        }
        bool up = false;
        panel->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
            event.Skip();
            // Only the first open event is acted on. Any further one is passed on without
            // scheduling a second inside() or popdown.
            if (up)
                return;
            up = true;
            openedMenu = event.GetMenu();
            // The popup runs its own event loop, so inside() is deferred with CallAfter to run
            // while the popup is up. The popup is then closed through the GTK menu behind
            // openedMenu.
            wxTheApp->CallAfter([&] {
                inside();
                popdown(openedMenu->m_menu);
            });
        });
        // open() returns only after the popup has come up and been closed, or at once if none came
        // up, which leaves up false.
        open();
        return up;
    }
    // The menu reported by the first open event, compared by the tests with the menu they expect
    // to have opened.
    wxMenu* openedMenu = nullptr;
};

TEST_F(PopupTest, TheFuseButtonOpensTheMenuOfItsSelectorWithTheTimerHeld)
{
    ConnectWithAssignment(0);
    for (PanelBase* panel : {static_cast<PanelBase*>(VandorFrameProbe(frame).GetAuxLightsPanel()),
                             static_cast<PanelBase*>(VandorFrameProbe(frame).GetBrakePanel())}) {
        // Starting timerRan at true means the check on it passes only if inside() really ran and
        // saw the timer stopped.
        bool timerRan = true;
        const bool shown = WhilePopupIsUp(
            panel, [&] { ReleaseOverFuseButton(panel); }, [&] { timerRan = VandorFrameProbe(frame).IsTimerRunning(); });
        ASSERT_TRUE(shown);
        // The opened menu must be the exact menu object chosen by the panel's current fuse
        // selector.
        EXPECT_EQ(openedMenu, &panel->GetFuseMenu(panel->GetFuseMenuSelector()));
        EXPECT_FALSE(timerRan) << "a tick could rebuild the panel while its menu is up";
        EXPECT_TRUE(VandorFrameProbe(frame).IsTimerRunning());
    }
}

TEST_F(PopupTest, TheInfoButtonOpensTheInfoMenuWithTheTimerHeld)
{
    ConnectWithAssignment(1);
    PanelBase* horn = VandorFrameProbe(frame).GetHornPanel();
    bool timerRan = true;
    const bool shown = WhilePopupIsUp(
        horn,
        [&] {
            // The Info button's click is delivered straight to the button as a wxEVT_BUTTON event
            // with its event object set, with no mouse input involved.
            wxCommandEvent click(wxEVT_BUTTON, horn->GetInfoButton()->GetId());
            click.SetEventObject(horn->GetInfoButton());
            horn->GetInfoButton()->HandleWindowEvent(click);
        },
        [&] { timerRan = VandorFrameProbe(frame).IsTimerRunning(); });
    ASSERT_TRUE(shown);
    EXPECT_EQ(openedMenu, &horn->GetInfoMenu());
    EXPECT_FALSE(timerRan);
    EXPECT_TRUE(VandorFrameProbe(frame).IsTimerRunning());
}

TEST_F(PopupTest, AReleaseOffTheButtonOrAnUnknownSelectorOpensNothing)
{
    ConnectWithAssignment(0);
    PanelBase* panel = VandorFrameProbe(frame).GetAccessoryPanel();
    bool opened = false;
    panel->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
        opened = true;
        event.Skip();
    });
    // Pressed on the button, released elsewhere: the pointer is not over it.
    wxMouseEvent leave(wxEVT_LEAVE_WINDOW);
    // The leave event tells the button that the pointer has left it, so the following left-up
    // counts as a release away from the button.
    panel->GetFuseButton()->HandleWindowEvent(leave);
    wxMouseEvent release(wxEVT_LEFT_UP);
    panel->GetFuseButton()->HandleWindowEvent(release);
    EXPECT_FALSE(opened);

    // As the test's name says, these values leave the panel with a selector that matches no fuse
    // menu. A release over the button must then open nothing, and the timer must still be running.
    VandorFrameProbe(frame).GetAccessoryPanel()->SetValues(3, true, 7);
    ReleaseOverFuseButton(panel);
    EXPECT_FALSE(opened);
    EXPECT_TRUE(VandorFrameProbe(frame).IsTimerRunning());
}

} // namespace
} // namespace paneltest
