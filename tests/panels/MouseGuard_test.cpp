// The guard of the toggle handlers against a held left button, with real button presses on the display.
#include "tests/frame/VandorFrameProbe.h"
#include "tests/panels/PanelFixture.h"
#include "tests/support/XInput.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

namespace paneltest {
namespace {

class MouseGuardTest : public PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        ASSERT_TRUE(x.Ok()) << "no XTest on this display";
        ConnectWithAssignment(0);
        Reconfigure([](DevConfig::DeviceConfiguration& c) { c.SetOffWithTurnSignal(0, false); });
        posts_ = 0;
    }
    void TearDown() override
    {
        x.LeftButton(false);
        PanelTest::TearDown();
    }
    // Lets the toolkit handle what the display sent until done() holds (bounded by a number of rounds).
    bool PumpUntil(const std::function<bool()>& done)
    {
        for (int round = 0; round < 2000 && !done(); ++round)
            wxTheApp->Yield(true);
        return done();
    }
    testsupport::XInput x;
};

TEST_F(MouseGuardTest, AToggleEventWhileTheButtonIsHeldWritesNothing)
{
    wxBitmapToggleButton* toggle = VandorFrameProbe(frame).GetAuxLightsPanel()->GetOptionToggle(0);
    x.LeftButton(true);
    ASSERT_TRUE(PumpUntil([] { return wxGetMouseState().LeftIsDown(); }));
    Toggle(toggle, true);
    EXPECT_TRUE(toggle->GetValue()); // keeps the look the event gave it
    EXPECT_FALSE(Config().GetOffWithTurnSignal(0));
    x.LeftButton(false);
    EXPECT_EQ(ApplyPosted(), 0u);
    EXPECT_EQ(Posts(), 0);
}

TEST_F(MouseGuardTest, ARealClickOnAToggleGetsThrough)
{
    wxBitmapToggleButton* toggle = VandorFrameProbe(frame).GetAuxLightsPanel()->GetOptionToggle(0);
    frame->Raise();
    // A real event loop until the click's toggle event arrives; the timer only ends a run that went wrong.
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    bool clicked = false;
    toggle->Bind(wxEVT_TOGGLEBUTTON, [&](wxCommandEvent& event) {
        event.Skip();
        clicked = true;
        wxTheApp->CallAfter([&] { loop.Exit(); });
    });
    // Click only once the pointer is seen over the toggle: on a busy machine the window may not be mapped or
    // placed yet when the loop starts, and a click sent then lands elsewhere.
    bool entered = false;
    toggle->Bind(wxEVT_ENTER_WINDOW, [&](wxMouseEvent& event) {
        event.Skip();
        if (entered)
            return;
        entered = true;
        wxTheApp->CallAfter([&] {
            x.LeftButton(true);
            x.LeftButton(false);
        });
    });
    wxTimer guard;
    guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { loop.Exit(); });
    guard.StartOnce(20000);
    // Moves the pointer off and onto the toggle until it gets there.
    wxTimer approach;
    approach.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (entered) {
            approach.Stop();
            return;
        }
        const wxPoint centre = toggle->GetScreenRect().GetPosition() + toggle->GetSize() / 2;
        x.MoveTo(0, 0);
        x.MoveTo(centre.x, centre.y);
    });
    approach.Start(100);
    loop.Run();
    ASSERT_TRUE(entered) << "the pointer never got over the toggle";
    ASSERT_TRUE(clicked) << "the click did not arrive";
    EXPECT_TRUE(toggle->GetValue());
    EXPECT_TRUE(Config().GetOffWithTurnSignal(0));
    ApplyPosted(); // the loop may have handled the settings change already
    EXPECT_EQ(Posts(), 1);
    EXPECT_EQ(Stored(11).a, 1);
}

} // namespace
} // namespace paneltest
