// The splash screen while no controller is connected and when one appears: its boxes stay the user's, and every way
// of closing it ends the program.
#include "tests/frame/FrameFixture.h"
#include "tests/support/KeyPress.h"
#include "tests/support/ScopedEnvironment.h"

#include <dlfcn.h>
#include <fstream>
#include <sys/stat.h>
#include <wx/button.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/modalhook.h>
#include <wx/stdpaths.h>
#include <wx/timer.h>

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
    std::string message;
    bool connected;
    bool frameShown;
    bool splashShown;
};

// The desktop's own message boxes shown for real, each with its own modal loop: while one is up, the controller
// may be plugged in and the ticks run; then the box is closed with OK, as the user would.
class RealBoxes : public wxModalDialogHook {
public:
    explicit RealBoxes(std::function<WhileUp(size_t box, const std::string& message)> whileUp)
        : whileUp(std::move(whileUp))
    {
        boxAnswerer().Unregister();
        Register();
        timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Answer(); });
    }
    ~RealBoxes() override
    {
        Unregister();
        boxAnswerer().Register();
    }
    std::vector<WhileUp> seen;

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* box = dynamic_cast<wxMessageDialogBase*>(dialog);
        if (!box) {
            ADD_FAILURE() << "unexpected dialog " << dialog->GetTitle().utf8_string();
            return wxID_CANCEL;
        }
        up = dialog;
        message = box->GetMessage().utf8_string();
        timer.StartOnce(20); // runs in the box's own loop
        return wxID_NONE;
    }
    void Exit(wxDialog*) override { up = nullptr; }

private:
    void Answer()
    {
        if (!up)
            return;
        seen.push_back(whileUp(seen.size(), message));
        using Respond = void (*)(void*, int);
        auto respond = reinterpret_cast<Respond>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
        constexpr int kResponseOk = -5;
        ASSERT_NE(respond, nullptr);
        respond(up->GetHandle(), kResponseOk);
    }

    std::function<WhileUp(size_t, const std::string&)> whileUp;
    wxDialog* up = nullptr;
    std::string message;
    wxTimer timer;
};

// A controller that appears while a box of the splash screen is up waits for it: the box keeps its owner and stays
// on top, and the main window comes when it is closed, never disabled behind it. This holds for the boxes of the
// "Upload Logs" handler and for the box that a failed launcher brings later, after the handler returned.
TEST_F(SplashHandoverTest, ControllerThatAppearsUnderASplashBoxWaitsForIt)
{
    struct Case {
        const char* what;
        bool logFolder;  // with a log folder and a launcher that fails; else no log folder at all
        size_t plugInAt; // the box under which the controller appears
        const char* lastBox;
    };
    const Case cases[] = {
        {"instructions, then no log folder", false, 0, "Failed to open log folder!"},
        {"the launcher's failure, reported later", true, 1, "The log folder could not be opened."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        const wxString root = wxFileName::CreateTempFileName("splash-home");
        wxRemoveFile(root);
        ASSERT_TRUE(wxMkdir(root));
        ASSERT_TRUE(wxMkdir(root + "/bin"));
        {
            testsupport::ScopedEnvironment environment;
            environment.set("HOME", root.utf8_string());
            environment.set("PATH", (root + "/bin").utf8_string());
            if (c.logFolder) {
                ASSERT_TRUE(wxFileName::Mkdir(wxStandardPaths::Get().GetUserDataDir(), wxS_DIR_DEFAULT,
                                              wxPATH_MKDIR_FULL));
                const std::string launcher = (root + "/bin/xdg-open").utf8_string();
                std::ofstream(launcher) << "#!/bin/sh\nexit 1\n";
                ASSERT_EQ(chmod(launcher.c_str(), 0755), 0);
            }

            vucansim::Simulator::instance().unplug();
            Ticks(2);
            ASSERT_FALSE(frame->IsConnected());
            ASSERT_TRUE(splash->IsShown());

            RealBoxes boxes([&](size_t box, const std::string& message) {
                if (box == c.plugInAt)
                    vucansim::Simulator::instance().plugIn();
                Ticks(5);
                return WhileUp{message, frame->IsConnected(), frame->IsShown(), splash->IsShown()};
            });
            ClickUploadLogs();
            ASSERT_TRUE(PumpUntil([&] { return boxes.seen.size() == 2; })) << "the second box never came";
            EXPECT_EQ(boxes.seen[1].message.rfind(c.lastBox, 0), 0u) << boxes.seen[1].message;
            for (const WhileUp& up : boxes.seen) {
                SCOPED_TRACE(up.message);
                EXPECT_FALSE(up.connected);
                EXPECT_FALSE(up.frameShown) << "the main window came while the box was up";
                EXPECT_TRUE(up.splashShown) << "the box lost its owner";
            }
        }

        Tick();
        EXPECT_TRUE(frame->IsConnected()) << "the next tick after the box connects";
        EXPECT_TRUE(frame->IsShown());
        EXPECT_TRUE(frame->IsEnabled());
        EXPECT_FALSE(splash->IsShown());
        EXPECT_EQ(app().exitRequests, 0);
        wxFileName::Rmdir(root, wxPATH_RMDIR_RECURSIVE);
    }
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
