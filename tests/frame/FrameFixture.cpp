// The main-window fixture shared by the window suites: fresh simulator, window and splash per test.
#include "tests/frame/FrameFixture.h"
#include "link/CXModem.h"
#include "tests/sim/controller/Controller.h"

namespace frametest {

// The order matters. The simulator is made fresh before anything talks to it. The answerer, a
// static that lives across tests, is emptied. The log is redirected before the windows are
// created, so their records are captured too.
void FrameTest::SetUp()
{
    SimulatorTest::SetUp();
    qorcode::CXModem::forgetAbandonedTransfer(); // an earlier test's, not this controller's
    boxAnswerer().boxes.clear();
    boxAnswerer().answers.clear();
    previousLog_ = wxLog::SetActiveTarget(&log_);
    wxLog::EnableLogging(true);
    wxLog::SetLogLevel(wxLOG_Info);
    // The application object outlives each test, so its exit count must be reset here.
    app().exitRequests = 0;
    app().CreateWindows();
    frame = app().GetMainFrame();
    splash = app().GetSplashScreen();
}

// The fixture owns both windows, and the previous log target is restored before the simulator is
// torn down.
void FrameTest::TearDown()
{
    delete splash;
    delete frame;
    wxLog::SetActiveTarget(previousLog_);
    SimulatorTest::TearDown();
}

// Calls the timer handler directly with a throwaway timer, so a tick runs synchronously, with no
// event loop or real timer.
void FrameTest::Tick()
{
    wxTimer timer;
    wxTimerEvent event(timer);
    frame->OnConnectionTimer(event);
}

void FrameTest::Ticks(int n)
{
    for (int i = 0; i < n; ++i)
        Tick();
}

// Stops as soon as the window is connected. The ASSERT returns only from this helper, so callers
// that must stop on failure wrap the call in ASSERT_NO_FATAL_FAILURE.
void FrameTest::Connect()
{
    for (int i = 0; i < 5 && !frame->IsConnected(); ++i)
        Tick();
    ASSERT_TRUE(frame->IsConnected()) << "the controller did not connect";
}

void FrameTest::ProcessPending()
{
    // As the main loop does: every queued event, where a window's own call would run only its first one.
    app().ProcessPendingEvents();
}

void FrameTest::Device(const std::function<void(vucansim::ControllerState&)>& change)
{
    vucansim::Controller::instance().update(change);
}

void FrameTest::UseProduct(uint32_t productId)
{
    vucansim::Controller::instance().setState(vucansim::ControllerState::forProduct(productId));
}

// Packs the record as A major, A minor, B, C major, C minor, D major, D minor, with each minor
// split low byte first. For example, aMinor 300 (0x012C) becomes the bytes 0x2C, 0x01.
void FrameTest::SetVersions(uint8_t b, uint8_t cMajor, uint16_t cMinor, uint8_t aMajor, uint16_t aMinor,
                            uint8_t dMajor, uint16_t dMinor)
{
    Device([&](vucansim::ControllerState& s) {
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
    for (const auto& record : logged_)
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

// Scripted answers are left in place; only the records and the boxes are forgotten.
void FrameTest::ClearRecords()
{
    logged_.clear();
    boxAnswerer().boxes.clear();
}

// Replaces any answers still queued instead of appending to them.
void FrameTest::Answer(std::initializer_list<int> answers)
{
    boxAnswerer().answers.assign(answers.begin(), answers.end());
}

} // namespace frametest
