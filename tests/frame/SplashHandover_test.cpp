// The splash screen while no controller is connected and when one appears: its boxes stay the user's, and every way
// of closing it ends the program.
#include "tests/frame/FrameFixture.h"
#include "tests/frame/VandorFrameProbe.h"
#include "tests/support/KeyPress.h"
#include "tests/support/ScopedEnvironment.h"

#include <dlfcn.h>
#include <wx/button.h>
#include <wx/filefn.h>
#include <wx/filename.h>

namespace frametest {
namespace {

using testsupport::PumpUntil;
using testsupport::XInput;

// The X window of a shown top-level window, asked of the desktop's library that the program has loaded.
unsigned long XWindowOf(wxWindow& window)
{
    using WindowOf = void* (*)(void*);
    using XidOf = unsigned long (*)(void*);
    auto windowOf = reinterpret_cast<WindowOf>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    auto xidOf = reinterpret_cast<XidOf>(dlsym(RTLD_DEFAULT, "gdk_x11_window_get_xid"));
    if (!windowOf || !xidOf)
        return 0;
    void* gdkWindow = windowOf(window.GetHandle());
    return gdkWindow ? xidOf(gdkWindow) : 0;
}

class SplashHandoverTest : public FrameTest {
protected:
    void ClickUploadLogs()
    {
        wxCommandEvent click(wxEVT_BUTTON, splash->uploadLogsButton->GetId());
        click.SetEventObject(splash->uploadLogsButton);
        splash->uploadLogsButton->ProcessWindowEvent(click);
    }
};

/// What the windows were while one box of the splash screen was up and the ticks ran.
struct WhileUp {
    bool connected;
    bool frameShown;
    bool splashShown;
};

/// Plugs the controller in and lets the ticks run while each box is up, noting what they did.
class PlugInWhileUp : public testsupport::ScopedBoxCatcher<> {
public:
    PlugInWhileUp(VandorFrame* frame, SplashScreen* splash, std::function<void()> tick)
        : frame(frame), splash(splash), tick(std::move(tick))
    {
    }
    std::vector<WhileUp> seen;

protected:
    void note(testsupport::CaughtBox&, wxMessageDialogBase&) override
    {
        vucansim::Simulator::instance().plugIn();
        for (int i = 0; i < 5; ++i)
            tick();
        seen.push_back({frame->IsConnected(), frame->IsShown(), splash->IsShown()});
    }

private:
    VandorFrame* frame;
    SplashScreen* splash;
    std::function<void()> tick;
};

// A controller that appears while a box of the splash screen is up waits for it: the box keeps its owner and stays
// on top, and the main window comes when it is closed, never disabled behind it. Both boxes of the log upload
// without a log folder count.
TEST_F(SplashHandoverTest, ControllerThatAppearsUnderASplashBoxWaitsForIt)
{
    const wxString home = wxFileName::CreateTempFileName("splash-home");
    wxRemoveFile(home);
    ASSERT_TRUE(wxMkdir(home));
    testsupport::ScopedEnvironment environment;
    environment.set("HOME", home.utf8_string()); // no log folder: the second box says so

    vucansim::Simulator::instance().unplug();
    Ticks(2);
    ASSERT_FALSE(frame->IsConnected());
    ASSERT_TRUE(splash->IsShown());

    PlugInWhileUp boxes(frame, splash, [this] { Tick(); });
    ClickUploadLogs();
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1].message, "Failed to open log folder!");
    ASSERT_EQ(boxes.seen.size(), 2u);
    for (size_t i = 0; i < boxes.seen.size(); ++i) {
        SCOPED_TRACE(boxes.boxes[i].message);
        EXPECT_FALSE(boxes.seen[i].connected);
        EXPECT_FALSE(boxes.seen[i].frameShown) << "the main window came while the box was up";
        EXPECT_TRUE(boxes.seen[i].splashShown) << "the box lost its owner";
    }

    Tick();
    EXPECT_TRUE(frame->IsConnected()) << "the next tick after the box connects";
    EXPECT_TRUE(frame->IsShown());
    EXPECT_TRUE(frame->IsEnabled());
    EXPECT_FALSE(splash->IsShown());
    EXPECT_EQ(app().exitRequests, 0);
    wxRmdir(home);
}

// The window manager's close (its title bar's button, or a tool that asks as it does) ends the program while no
// controller is connected, as the splash screen's own close button does; the connection's own close of the splash
// screen does not.
TEST_F(SplashHandoverTest, WindowManagerCloseEndsTheProgram)
{
    vucansim::Simulator::instance().unplug();
    XInput x;
    ASSERT_TRUE(x.Ok());
    ASSERT_TRUE(PumpUntil([&] { return splash->IsShownOnScreen(); }));
    const unsigned long window = XWindowOf(*splash);
    ASSERT_NE(window, 0ul);
    x.AskToClose(window);
    EXPECT_TRUE(PumpUntil([&] { return app().exitRequests > 0 || !splash->IsShown(); }));
    EXPECT_EQ(app().exitRequests, 1) << "the program lives on";
    EXPECT_FALSE(frame->IsShown());
}

TEST_F(SplashHandoverTest, ConnectionClosesTheSplashScreenWithoutEndingTheProgram)
{
    Connect();
    EXPECT_FALSE(splash->IsShown());
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(app().exitRequests, 0);
}

} // namespace
} // namespace frametest
