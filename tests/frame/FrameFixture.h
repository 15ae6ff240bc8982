#pragma once
// In-process harness of the main window: a test application object, the simulated controller with the virtual
// clock, message boxes answered through the toolkit's modal dialog hook, and the log records captured.
#include "app/Diagnostics.h"
#include "app/SplashScreen.h"
#include "app/VandorApp.h"
#include "app/VandorFrame.h"
#include "tests/sim/Simulator.h"
#include "tests/sim/controller/Controller.h"
#include "tests/support/BoxCatcher.h"
#include "tests/support/CapturingLog.h"
#include "tests/support/SimulatorTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <wx/log.h>
#include <wx/panel.h>

namespace frametest {

/// The application object of the tests: an exit is counted instead of ending the process.
class TestApp : public VandorApp {
public:
    void Exit() override { ++exitRequests; }
    int exitRequests = 0;
};

/// The current test application.
TestApp& app();

/// One message box that was shown.
struct Box : testsupport::CaughtBox {
    bool timerRunning = false; ///< whether the main window's connection timer ran while the box was up
    int exitsBefore = 0;       ///< exit requests made before the box was shown
};

/// Answers every modal dialog at once and records message boxes. Yes/No boxes take the next scripted answer
/// (No when none is left), OK boxes are confirmed; any other dialog fails the test.
class BoxAnswerer : public testsupport::BoxCatcher<Box> {
public:
    BoxAnswerer() : BoxCatcher(testsupport::OtherDialogs::Fail, wxID_NO) {}

protected:
    void note(Box& box, wxMessageDialogBase&) override;
};

/// The one box answerer, registered by the test main.
BoxAnswerer& boxAnswerer();

/// The simulator test with a fresh main window and splash screen.
class FrameTest : public testsupport::SimulatorTest {
protected:
    void SetUp() override;
    void TearDown() override;

    /// One timer tick, as the timer would run it.
    void Tick();
    /// n ticks.
    void Ticks(int n);
    /// Ticks until connected (at most 5); fails the test when it does not connect.
    void Connect();
    /// Runs the queued events (settings-changed, the early first attempt) as the main loop would.
    void ProcessPending();

    /// Changes the simulated controller's state.
    void Device(const std::function<void(vucansim::ControllerState&)>& change);
    /// Replaces the controller with the factory state of a product.
    void UseProduct(uint32_t productId);
    /// Sets the controller's version record ("B - C.c - A.a - D.d" fields).
    void SetVersions(uint8_t b, uint8_t cMajor, uint16_t cMinor, uint8_t aMajor, uint16_t aMinor, uint8_t dMajor,
                     uint16_t dMinor);
    /// Requests of this command the controller received.
    unsigned Requests(uint8_t code) const;

    /// Log texts in order; error records carry "Error: " in front like the log file's lines.
    std::vector<std::string> Logged() const;
    /// Whether a record with exactly this text (level prefix included) was logged.
    bool WasLogged(const std::string& line) const;
    /// How often a record with exactly this text was logged.
    int CountLogged(const std::string& line) const;
    /// Forgets the records and boxes so far.
    void ClearRecords();
    /// The boxes shown.
    std::vector<Box>& Boxes() { return boxAnswerer().boxes; }
    /// Scripts the answers of the next Yes/No boxes.
    void Answer(std::initializer_list<int> answers);

    std::vector<testsupport::LoggedRecord> logged_;
    testsupport::LogRecorder log_{logged_};
    wxLog* previousLog_ = nullptr;
    VandorFrame* frame = nullptr;
    SplashScreen* splash = nullptr;
};

} // namespace frametest
