// Runs the frame tests inside a toolkit session with the test application object.
#include "tests/frame/FrameFixture.h"

#include <wx/msgdlg.h>

#include <string>

// Returns the toolkit's app object, which main sets to a TestApp, typed as the application's code
// expects.
VandorApp& wxGetApp()
{
    return *static_cast<VandorApp*>(wxApp::GetInstance());
}

namespace frametest {

TestApp& app()
{
    return *static_cast<TestApp*>(wxApp::GetInstance());
}

BoxAnswerer& boxAnswerer()
{
    static BoxAnswerer answerer;
    return answerer;
}

// Called for each modal dialog in place of showing it; the return value becomes the dialog's
// result.
int BoxAnswerer::Enter(wxDialog* dialog)
{
    auto* box = dynamic_cast<wxMessageDialogBase*>(dialog);
    // Any dialog that is not a message box fails the test and is cancelled.
    if (!box) {
        ADD_FAILURE() << "unexpected modal dialog " << dialog->GetTitle().ToStdString();
        return wxID_CANCEL;
    }
    const long style = box->GetMessageDialogStyle();
    const VandorFrame* frame = app().GetMainFrame();
    // The box is recorded before it is answered, so the timer state is the one while the box is
    // up. The frame may be null before the windows exist.
    boxes.push_back({box->GetMessage().ToStdString(wxConvUTF8), box->GetCaption().ToStdString(wxConvUTF8), style,
                     dialog->GetParent(), frame && frame->IsTimerRunning()});
    // Yes/No boxes take the scripted answers front to back, and No once none remain. Every other
    // box is confirmed with OK.
    if (style & wxYES_NO) {
        if (answers.empty())
            return wxID_NO;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    return wxID_OK;
}

} // namespace frametest

namespace {

// Turns each toolkit assertion into a non-fatal test failure located at the assertion's source, so
// the test goes on running.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    ADD_FAILURE_AT(file.ToStdString().c_str(), line)
        << "toolkit assertion in " << func.ToStdString() << ": " << cond.ToStdString() << " " << msg.ToStdString();
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing returns before the toolkit starts, so test discovery works without a display.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS(); // test discovery runs without a display
    // Must come before wxEntryStart so the toolkit adopts the test application, which the casts in
    // app() rely on.
    wxApp::SetInstance(new frametest::TestApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "frame_tests: the toolkit could not start (no display?)\n");
        return 1;
    }
    wxSetAssertHandler(FailOnAssert);
    wxInitAllImageHandlers();
    frametest::boxAnswerer().Register();
    const int result = RUN_ALL_TESTS();
    // Unregistered while the toolkit is still up, before its cleanup.
    frametest::boxAnswerer().Unregister();
    wxEntryCleanup();
    return result;
}

namespace frametest {

// Resets the simulator singleton and empties the static answerer. The log is captured before the
// windows are created, and the exit count is reset because the app object lives across tests.
void FrameTest::SetUp()
{
    vucansim::Simulator::instance().reset();
    boxAnswerer().boxes.clear();
    boxAnswerer().answers.clear();
    previousLog_ = wxLog::SetActiveTarget(&log_);
    wxLog::EnableLogging(true);
    wxLog::SetLogLevel(wxLOG_Info);
    app().exitRequests = 0;
    app().CreateWindows();
    frame = app().GetMainFrame();
    splash = app().GetSplashScreen();
}

void FrameTest::TearDown()
{
    delete splash;
    delete frame;
    wxLog::SetActiveTarget(previousLog_);
    // Violations recorded by the simulator fail the test only when the flag is set, and the first
    // one is shown.
    if (checkViolations_) {
        const auto violations = vucansim::Simulator::instance().violations();
        EXPECT_TRUE(violations.empty()) << "first violation: " << (violations.empty() ? "" : violations.front());
    }
}

void FrameTest::Tick()
{
    wxTimer timer;
    wxTimerEvent event(timer);
    // Runs the connection handler directly and synchronously, without an event loop.
    frame->OnConnectionTimer(event);
}

void FrameTest::Ticks(int n)
{
    for (int i = 0; i < n; ++i)
        Tick();
}

void FrameTest::Connect()
{
    for (int i = 0; i < 5 && !frame->IsConnected(); ++i)
        Tick();
    ASSERT_TRUE(frame->IsConnected()) << "the controller did not connect";
}

void FrameTest::ProcessPending()
{
    // Runs only the events queued on the frame's own handler.
    frame->GetEventHandler()->ProcessPendingEvents();
}

void FrameTest::Device(const std::function<void(vucansim::ControllerState&)>& change)
{
    vucansim::Controller::instance().update(change);
}

void FrameTest::UseProduct(uint32_t productId)
{
    vucansim::Controller::instance().setState(vucansim::ControllerState::forProduct(productId));
}

void FrameTest::SetVersions(uint8_t b, uint8_t cMajor, uint16_t cMinor, uint8_t aMajor, uint16_t aMinor,
                            uint8_t dMajor, uint16_t dMinor)
{
    Device([&](vucansim::ControllerState& s) {
        // The same packing with each minor low byte first; for example, dMinor 20 gives the bytes
        // 20 and 0.
        s.versions = {{aMajor, static_cast<uint8_t>(aMinor & 0xFF), static_cast<uint8_t>(aMinor >> 8), b, cMajor,
                       static_cast<uint8_t>(cMinor & 0xFF), static_cast<uint8_t>(cMinor >> 8), dMajor,
                       static_cast<uint8_t>(dMinor & 0xFF), static_cast<uint8_t>(dMinor >> 8)}};
    });
}

unsigned FrameTest::Requests(uint8_t code) const
{
    return vucansim::Controller::instance().requests('S', code);
}

std::vector<std::string> FrameTest::Logged() const
{
    std::vector<std::string> lines;
    // Reads the records kept by the log recorder itself.
    for (const auto& record : log_.records)
        lines.push_back(record.level == wxLOG_Error ? "Error: " + record.text : record.text);
    return lines;
}

bool FrameTest::WasLogged(const std::string& line) const
{
    return CountLogged(line) > 0;
}

int FrameTest::CountLogged(const std::string& line) const
{
    int count = 0;
    for (const std::string& logged : Logged())
        count += logged == line ? 1 : 0;
    return count;
}

void FrameTest::ClearRecords()
{
    log_.records.clear();
    boxAnswerer().boxes.clear();
}

void FrameTest::Answer(std::initializer_list<int> answers)
{
    // Replaces any answers still queued.
    boxAnswerer().answers.assign(answers.begin(), answers.end());
}

} // namespace frametest
