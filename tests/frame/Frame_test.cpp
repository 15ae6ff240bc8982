// The main window's own operations: settings writes, About box, header per product, log upload, and the
// application's last-chance exception handling.
#include "tests/frame/FrameFixture.h"
#include "tests/frame/VandorFrameProbe.h"
#include "tests/support/CaseName.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/VirtualClock.h"

#include "app/config/DeviceConfiguration.h"
#include "link/CLinkException.h"
#include "link/CommandCodes.h"
#include "tests/sim/controller/CommandInjection.h"
#include "util/Exception.h"
#include "util/IOException.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <signal.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stdpaths.h>

#include "SupportContact.h"

namespace frametest {
namespace {

using vucansim::CommandInjection;
using vucansim::Controller;
using vucansim::ControllerState;

using qorcode::cmd::kSetFilters;

class FrameOperationsTest : public FrameTest {};

TEST_F(FrameOperationsTest, SettingsChangeIsWrittenWhenTheEventIsHandled)
{
    Connect();
    auto configuration = frame->connectedDevice.GetCurrentConfiguration();
    configuration->SetHornEnabled(!configuration->GetHornEnabled());
    const unsigned before = Requests(kSetFilters);
    frame->PostSettingsChanged();
    EXPECT_EQ(Requests(kSetFilters), before) << "nothing is sent before the event is handled";
    ProcessPending();
    EXPECT_GT(Requests(kSetFilters), before);
    EXPECT_EQ(configuration->FirstDirtyFlag(), -1);
    EXPECT_TRUE(Boxes().empty());

    // Three posts, three runs: the later ones find nothing dirty and send nothing.
    configuration->SetHornEnabled(!configuration->GetHornEnabled());
    const unsigned second = Requests(kSetFilters);
    frame->PostSettingsChanged();
    frame->PostSettingsChanged();
    frame->PostSettingsChanged();
    ProcessPending();
    EXPECT_EQ(Requests(kSetFilters), second + 1);
}

TEST_F(FrameOperationsTest, SettingsChangeWhileNotConnectedIsDroppedAndStaysDirty)
{
    Connect();
    auto configuration = frame->connectedDevice.GetCurrentConfiguration();
    vucansim::Simulator::instance().unplug();
    Tick();
    ASSERT_FALSE(frame->IsConnected());
    configuration->SetHornEnabled(!configuration->GetHornEnabled());
    frame->PostSettingsChanged();
    ProcessPending();
    EXPECT_NE(configuration->FirstDirtyFlag(), -1);
    EXPECT_TRUE(Boxes().empty());
}

const std::string kReverting = "There was a problem updating settings on the device. Please check your USB "
                               "connection. Reverting to previous valid settings.";
const std::string kChangeIncomplete =
    "The change did not complete. The settings will be read again at the next connection.";

// A write that fails twice (a refusal, or a port or frame failure) drops the connection and the next one reads the
// controller's settings afresh; a retry that succeeds keeps it. The box says it reverted only where none of the
// write went out: a command that went out may be on the controller, whatever came back.
TEST_F(FrameOperationsTest, SettingsWriteFailingTwiceSaysWhatBecameOfItAndReadsTheSettingsAgain)
{
    const auto badReplies = [](int times, const vucansim::ReplyFault& fault) {
        vucansim::Match match;
        match.code = kSetFilters;
        match.times = times;
        vucansim::Simulator::instance().injectReply(match, fault);
    };
    vucansim::ReplyFault badChecksum;
    badChecksum.checksumXor = 0x01;
    vucansim::ReplyFault shortFrame;
    shortFrame.lengthByte = 0x40; // announces more payload than comes
    const struct {
        const char* name;
        std::function<void()> fail;
        const std::string* message; // none: the retry went through
        const char* caption;
    } cases[] = {
        {"refused twice",
         [] { Controller::instance().inject(CommandInjection::errorReply(kSetFilters, 1, 1, vucansim::kForever)); },
         &kChangeIncomplete, "Error"},
        {"checksum failed twice", [&] { badReplies(2, badChecksum); }, &kChangeIncomplete, "Error"},
        {"short frame twice", [&] { badReplies(2, shortFrame); }, &kChangeIncomplete, "Error"},
        {"cable pulled as its first report goes", [] { vucansim::Simulator::instance().unplugAtWrite(1); },
         &kReverting, "Warning"},
        {"checksum failed once", [&] { badReplies(1, badChecksum); }, nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearRecords();
        Connect();
        auto configuration = frame->connectedDevice.GetCurrentConfiguration();
        configuration->SetHornEnabled(!configuration->GetHornEnabled());
        c.fail();
        frame->PostSettingsChanged();
        ProcessPending();

        EXPECT_EQ(frame->IsConnected(), !c.message);
        ASSERT_EQ(Boxes().size(), c.message ? 1u : 0u);
        if (!c.message) {
            EXPECT_EQ(configuration->FirstDirtyFlag(), -1);
            continue;
        }
        EXPECT_EQ(Boxes()[0].message, *c.message);
        EXPECT_EQ(Boxes()[0].caption, c.caption);
        Controller::instance().clearInjections();
        vucansim::Simulator::instance().plugIn();
        Tick();
        EXPECT_TRUE(frame->IsConnected());
        EXPECT_NE(frame->connectedDevice.GetCurrentConfiguration(), configuration) << "settings are read afresh";
    }
}

TEST_F(FrameOperationsTest, AboutTextWithoutAndWithAController)
{
    const std::string head = "QOR vuCAN Configuration Tool v1903.1\n\n";
    EXPECT_EQ(frame->AboutText().ToStdString(wxConvUTF8),
              head + "Copyright \u00A9 2019 QOR Ventora. All rights reserved.\nwww.qorventora.com/vucan");

    Connect();
    const std::string text = frame->AboutText().ToStdString(wxConvUTF8);
    EXPECT_EQ(text, head + "Copyright \u00A9 2019 QOR Ventora. All rights reserved.\nwww.qorventora.com/vucan"
                           "\n\nVersion details:\n\n3 - 0.28 - 0.35 - 0.20\n\nSerial: VU1 123 456\n\n"
                           "Variant: BMW R1200 Liquid Cooled");

    wxCommandEvent event(wxEVT_MENU, VandorFrame::ID_MENU_ABOUT);
    frame->OnAbout(event);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, "About");
    EXPECT_EQ(Boxes()[0].message, text);
}

TEST_F(FrameOperationsTest, VersionLineUsesTheRecordsByteOrder)
{
    // Bytes 3, 4, 5-6, 0, 1-2, 7, 8-9 holding 5, 1, 2, 3, 300, 1, 18: the controller then also needs an update,
    // which is declined.
    SetVersions(5, 1, 2, 3, 300, 1, 18);
    Tick();
    EXPECT_TRUE(WasLogged("Version details: 5 - 1.2 - 3.300 - 1.18"));
}

TEST_F(FrameOperationsTest, ResellerProductGetsItsHeaderAndLosesTheChannelMappingForTheRun)
{
    UseProduct(4);
    Connect();
    EXPECT_FALSE(VandorFrameProbe(frame).GetStandardHeader()->IsShown());
    EXPECT_TRUE(VandorFrameProbe(frame).GetResellerHeader()->IsShown());
    EXPECT_EQ(VandorFrameProbe(frame).GetStatusBanner()->GetBackgroundColour(), wxColour(255, 242, 0));
    EXPECT_EQ(VandorFrameProbe(frame).GetPopupMenu().FindItem(VandorFrame::ID_MENU_CHANNELCONFIGURATION), nullptr);
    EXPECT_NE(frame->AboutText().Find(wxString::FromUTF8("Customized for\nVESTOR Torvik\u2122 Accessory Manager\n"
                                                         "www.vestor-moto.com/torvik")),
              wxNOT_FOUND);

    // A standard controller later: its header is back, the menu item is not.
    UseProduct(0);
    Device([](ControllerState& s) { s.setSerial({{0x01, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00}}); });
    Tick(); // a different serial: dropped
    Tick(); // identified
    ASSERT_TRUE(frame->IsConnected());
    EXPECT_TRUE(VandorFrameProbe(frame).GetStandardHeader()->IsShown());
    EXPECT_FALSE(VandorFrameProbe(frame).GetResellerHeader()->IsShown());
    EXPECT_EQ(VandorFrameProbe(frame).GetPopupMenu().FindItem(VandorFrame::ID_MENU_CHANNELCONFIGURATION), nullptr);
    EXPECT_EQ(VandorFrameProbe(frame).GetPopupMenu().GetMenuItemCount(), 4u);
}

TEST_F(FrameOperationsTest, MenuHasItsFiveEntries)
{
    const wxMenu& menu = VandorFrameProbe(frame).GetPopupMenu();
    ASSERT_EQ(menu.GetMenuItemCount(), 5u);
    const char* labels[] = {"Diagnostics", "Extra settings", "Channel Configuration", "Upload logs", "About"};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(menu.FindItemByPosition(i)->GetItemLabelText(), labels[i]);
}

TEST_F(FrameOperationsTest, LogUploadWithoutALogFolderSaysSo)
{
    const wxString home = wxFileName::CreateTempFileName("frame-home");
    wxRemoveFile(home);
    wxMkdir(home);
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    setenv("HOME", home.mb_str(), 1);
    frame->ShowLogUploadInstructions();
    setenv("HOME", savedHome.c_str(), 1);
    wxRmdir(home);

    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[0].caption, "Contact support");
    EXPECT_EQ(Boxes()[0].message.rfind("Upload logs:\n\nUpon closing this dialog, the vuCAN configuration Tool log "
                                       "folder will be opened automatically.",
                                       0),
              0u);
    EXPECT_NE(Boxes()[0].message.find(std::string(kSupportContact) + " with the archive attached."), std::string::npos);
    EXPECT_EQ(Boxes()[1].message, "Failed to open log folder!");
    EXPECT_EQ(Boxes()[1].caption, "Error");
    EXPECT_TRUE(WasLogged("Error: Failed to open data directory!"));
}

// A home with its log folder, and a PATH that holds only a stand-in for the desktop's launcher (or none).
class LogFolderTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        root = wxFileName::CreateTempFileName("log-folder");
        wxRemoveFile(root);
        ASSERT_TRUE(wxMkdir(root));
        ASSERT_TRUE(wxMkdir(root + "/bin"));
        environment.set("HOME", root.utf8_string());
        environment.set("PATH", (root + "/bin").utf8_string());
        folder = wxStandardPaths::Get().GetUserDataDir();
        ASSERT_TRUE(folder.StartsWith(root));
        ASSERT_TRUE(wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    }
    void TearDown() override
    {
        wxFileName::Rmdir(root, wxPATH_RMDIR_RECURSIVE);
        FrameTest::TearDown();
    }

    // Puts a launcher on the PATH that ends with this status.
    void Launcher(int status)
    {
        const std::string script = (root + "/bin/xdg-open").utf8_string();
        std::ofstream(script) << "#!/bin/sh\nexit " << status << "\n";
        ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    }

    // Runs the event loop until n boxes were shown; a real process has to end first, so this waits for it (the
    // bound is a safety net only).
    void WaitForBoxes(size_t n)
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (Boxes().size() < n && std::chrono::steady_clock::now() < giveUp) {
            wxTheApp->Yield(true);
            wxMilliSleep(5);
        }
    }

    testsupport::ScopedEnvironment environment;
    wxString root;
    wxString folder;
};

// When the folder cannot be shown (a launcher that fails, or none at all), the user is told where it is, from
// the menu and from the splash screen alike.
TEST_F(LogFolderTest, FolderThatCannotBeShownIsNamed)
{
    struct Case {
        const char* what;
        int launcher; // exit status of the launcher; -1: no launcher on the PATH
        bool fromSplash;
    };
    const Case cases[] = {
        {"launcher fails, menu", 1, false},
        {"launcher fails, splash screen", 4, true},
        {"no launcher, menu", -1, false},
        {"no launcher, splash screen", -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wxRemoveFile(root + "/bin/xdg-open");
        if (c.launcher >= 0) {
            ASSERT_NO_FATAL_FAILURE(Launcher(c.launcher));
        }
        ClearRecords();
        if (c.fromSplash) {
            wxCommandEvent click(wxEVT_BUTTON, splash->uploadLogsButton->GetId());
            click.SetEventObject(splash->uploadLogsButton);
            splash->uploadLogsButton->ProcessWindowEvent(click);
        } else {
            wxCommandEvent choice(wxEVT_MENU, VandorFrame::ID_MENU_UPLOADLOGS);
            frame->ProcessWindowEvent(choice);
        }
        WaitForBoxes(2);
        ASSERT_EQ(Boxes().size(), 2u);
        EXPECT_EQ(Boxes()[0].caption, "Contact support");
        EXPECT_EQ(Boxes()[1].message, "The log folder could not be opened.\n\nYou will find the log files in this "
                                      "folder:\n" + folder.utf8_string());
        EXPECT_EQ(Boxes()[1].caption, "Error");
        EXPECT_TRUE(Boxes()[1].style & wxICON_ERROR);
        EXPECT_TRUE(WasLogged("Error: Failed to open log folder: " + folder.utf8_string()));
    }
}

// A launcher that shows the folder brings no box. The launcher of a second round fails once the first one is
// gone (reaped by the toolkit, which tells the program at the same time): its box comes after the first round's
// end has been dealt with.
TEST_F(LogFolderTest, FolderShownBringsNoBox)
{
    const std::string script = (root + "/bin/xdg-open").utf8_string();
    std::ofstream(script) << "#!/bin/sh\nPATH=/usr/bin:/bin\nfirst=\"$HOME/first\"\n"
                             "if [ ! -e \"$first\" ]; then echo $$ > \"$first.new\"; mv \"$first.new\" \"$first\"; exit 0; fi\n"
                             "read pid < \"$first\"\nwhile kill -0 \"$pid\" 2>/dev/null; do sleep 0.01; done\nexit 1\n";
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    frame->ShowLogUploadInstructions();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!wxFileExists(root + "/first") && std::chrono::steady_clock::now() < giveUp)
        wxMilliSleep(5);
    ASSERT_TRUE(wxFileExists(root + "/first")) << "the launcher did not run";
    frame->ShowLogUploadInstructions();
    WaitForBoxes(3);
    ASSERT_EQ(Boxes().size(), 3u);
    EXPECT_EQ(Boxes()[0].caption, "Contact support");
    EXPECT_EQ(Boxes()[1].caption, "Contact support");
    EXPECT_EQ(Boxes()[2].message.rfind("The log folder could not be opened.", 0), 0u) << "only the second round's";
}

// A clock on which nothing passes, whatever is slept on it: a wait bounded by it ends only with what it waits for.
class StillClock : public testsupport::VirtualClock {
public:
    void sleepMicroseconds(unsigned int) override { std::this_thread::yield(); }
};

// Puts a clock in force for a scope and the fixture's back after.
class ClockInForce {
public:
    ClockInForce(zelutil::MClock& clock, zelutil::MClock& after) : after(after) { zelutil::setClock(&clock); }
    ~ClockInForce() { zelutil::setClock(&after); }
    ClockInForce(const ClockInForce&) = delete;
    ClockInForce& operator=(const ClockInForce&) = delete;

private:
    zelutil::MClock& after;
};

const std::string kSendLogsStart = "There is an internal problem with your vuCAN.\n\nPlease disconnect the vuCAN";

struct FaultExitCase {
    const char* name;
    int launcher;   // exit status of the launcher; -1: no launcher on the PATH
    bool connected; // the fault comes from a connected controller, else from one being connected
};

void PrintTo(const FaultExitCase& c, std::ostream* os)
{
    *os << c.name;
}

class FaultExitLogFolderTest : public LogFolderTest, public ::testing::WithParamInterface<FaultExitCase> {};

// The fault that asks for the logs exits right after the log upload: a folder that cannot be opened is told before
// the exit, since no event loop is left to tell it after. Nothing passes on the clock meanwhile, so only the
// launcher's end decides when its failure is known.
TEST_P(FaultExitLogFolderTest, FolderThatCannotBeOpenedIsToldBeforeTheExit)
{
    const FaultExitCase& c = GetParam();
    if (c.launcher >= 0) {
        ASSERT_NO_FATAL_FAILURE(Launcher(c.launcher));
    }
    if (c.connected)
        Connect();
    ClearRecords();
    Device([](ControllerState& s) { s.faultCode = 9; });
    Answer({wxID_YES});
    {
        StillClock still;
        const ClockInForce inForce(still, clock());
        Tick();
    }

    ASSERT_EQ(Boxes().size(), 3u);
    EXPECT_EQ(Boxes()[0].message.rfind(kSendLogsStart, 0), 0u);
    EXPECT_EQ(Boxes()[1].caption, "Contact support");
    EXPECT_EQ(Boxes()[2].message, "The log folder could not be opened.\n\nYou will find the log files in this "
                                  "folder:\n" + folder.utf8_string());
    EXPECT_EQ(Boxes()[2].caption, "Error");
    EXPECT_EQ(Boxes()[2].exitsBefore, 0) << "told before the exit";
    EXPECT_GE(app().exitRequests, 1);
    EXPECT_TRUE(WasLogged("Error: Failed to open log folder: " + folder.utf8_string()));
}

INSTANTIATE_TEST_SUITE_P(
    Launchers, FaultExitLogFolderTest,
    ::testing::Values(FaultExitCase{"fails_while_connecting", 1, false},
                      FaultExitCase{"fails_while_connected", 3, true},
                      FaultExitCase{"missing_while_connecting", -1, false},
                      FaultExitCase{"missing_while_connected", -1, true}),
    testsupport::CaseName());

// A launcher that keeps running holds the exit for the bound and no longer; it is left running, and nothing is
// said against it.
TEST_F(LogFolderTest, LauncherThatHangsHoldsTheFaultExitNoLongerThanTheBound)
{
    const std::string script = (root + "/bin/xdg-open").utf8_string();
    std::ofstream(script) << "#!/bin/sh\nPATH=/usr/bin:/bin\necho $$ > \"$HOME/launcher.new\"\n"
                             "mv \"$HOME/launcher.new\" \"$HOME/launcher\"\nexec sleep 60\n";
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    Connect();
    ClearRecords();
    Device([](ControllerState& s) { s.faultCode = 9; });
    Answer({wxID_YES});
    const int64_t before = clock().nowMillis();
    Tick();
    const int64_t waited = clock().nowMillis() - before;

    EXPECT_GE(app().exitRequests, 1);
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1].caption, "Contact support");
    EXPECT_GE(waited, VandorFrame::kLogFolderWaitMillis);
    EXPECT_LT(waited, VandorFrame::kLogFolderWaitMillis + 1000);

    // The launcher writes its id once it runs (the bound here is a safety net only).
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!wxFileExists(root + "/launcher") && std::chrono::steady_clock::now() < giveUp)
        wxMilliSleep(5);
    pid_t pid = 0;
    std::ifstream((root + "/launcher").utf8_string()) >> pid;
    ASSERT_GT(pid, 0) << "the launcher did not run";
    EXPECT_EQ(kill(pid, 0), 0) << "the exit did not wait for the launcher's end";
    kill(pid, SIGKILL);
}

TEST_F(FrameOperationsTest, RelayoutLimitsATallFrameToTheScreen)
{
    Connect();
    const wxSize fitted = frame->GetSize();
    frame->RelayoutToScreen();
    EXPECT_EQ(frame->GetSize(), fitted) << "a frame that fits keeps its size";
    EXPECT_EQ(frame->GetMaxSize().y, fitted.y);

    auto* area = wxDynamicCast(frame->FindWindow(VandorFrame::ID_SCROLLEDWINDOW1), wxScrolledWindow);
    ASSERT_NE(area, nullptr);
    const int limit = wxSystemSettings::GetMetric(wxSYS_SCREEN_Y, frame) - 110;
    area->GetSizer()->Add(new wxPanel(area, wxID_ANY, wxDefaultPosition, wxSize(400, limit + 500)), 0, wxEXPAND, 5);
    frame->RelayoutToScreen();
    EXPECT_EQ(frame->GetSize().y, limit);
    EXPECT_EQ(frame->GetSize().x, fitted.x + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, frame))
        << "room for the scroll bar";
    EXPECT_GT(frame->GetMaxSize().y, limit) << "the maximum is the fitted height";
}

/// What the last-chance handler does with one exception.
template <typename Thrown>
bool HandleEscaping(const Thrown& thrown)
{
    try {
        throw thrown;
    } catch (...) {
        return app().OnExceptionInMainLoop();
    }
}

TEST_F(FrameOperationsTest, LinkAndIoFailuresAreLoggedOnlyWhileConnected)
{
    EXPECT_TRUE(HandleEscaping(qorcode::CLinkException("cable", -1)));
    EXPECT_TRUE(HandleEscaping(zelutil::IOException("port", -1)));
    EXPECT_TRUE(Logged().empty());
    EXPECT_TRUE(Boxes().empty());

    Connect();
    ClearRecords();
    EXPECT_TRUE(HandleEscaping(qorcode::CLinkException("cable", -1)));
    EXPECT_TRUE(HandleEscaping(zelutil::IOException("port", -1)));
    EXPECT_EQ(Logged(), (std::vector<std::string>{"Error: Link Exception has occurred: cable",
                                                  "Error: IO Exception has occurred: port"}));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(FrameOperationsTest, OtherLibraryFailuresEndTheProgramAfterABox)
{
    EXPECT_FALSE(HandleEscaping(zelutil::Exception("broken", 3)));
    EXPECT_EQ(Logged(), (std::vector<std::string>{"Error: Unexpected exception: broken, terminating."}));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].message, "An unexpected error has occurred. The application will exit.\n\nPlease contact "
                                  "support.");
    EXPECT_EQ(Boxes()[0].caption, "Warning");
}

TEST_F(FrameOperationsTest, ForeignExceptionsAreLeftToTheToolkit)
{
    EXPECT_THROW(HandleEscaping(std::runtime_error("not ours")), std::runtime_error);
    EXPECT_TRUE(Logged().empty());
}

} // namespace
} // namespace frametest
