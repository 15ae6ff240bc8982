// The connection state machine tick by tick: connecting, losing and swapping controllers, read failures.
#include "tests/frame/FrameFixture.h"
#include "tests/frame/VandorFrameProbe.h"

#include "link/CommandCodes.h"
#include "tests/sim/controller/Bootloader.h"
#include "tests/sim/controller/CommandInjection.h"
#include "tests/support/Bytes.h"
#include "tests/support/CaseName.h"
#include "update/ui/CUpdater.h"
#include "util/Exception.h"

#include <wx/msgdlg.h>
#include <wx/stattext.h>

namespace frametest {
namespace {

using vucansim::BootState;
using vucansim::CommandInjection;
using vucansim::Controller;
using vucansim::ControllerState;
using vucansim::Simulator;

using qorcode::cmd::kSerialNumber;
using qorcode::cmd::kConfigurationFault;
using qorcode::cmd::kGetFilter;
using qorcode::cmd::kReadMemoryBlock;
using qorcode::cmd::kReadVoltage;
using qorcode::cmd::kVersions;

// Adds nothing to FrameTest; it gives these tests their own suite and is the base of the two
// parameterized suites below.
class ConnectionTest : public FrameTest {};

TEST_F(ConnectionTest, FirstConnectionIdentifiesTheControllerAndShowsTheWindow)
{
    // Before the first tick only the splash is up, yet the polling timer already runs, so nothing
    // else has to start the first connection attempt.
    EXPECT_FALSE(frame->IsShown());
    EXPECT_TRUE(splash->IsShown());
    EXPECT_TRUE(VandorFrameProbe(frame).IsTimerRunning());

    // One tick runs the whole first connection: identification, logging and the swap from the
    // splash to the main window.
    Tick();

    EXPECT_TRUE(frame->IsConnected());
    EXPECT_EQ(VandorFrameProbe(frame).GetSerialNumber(), 123456u);
    // The serial text is "VU", then payload byte 0, then the serial number's first three and last
    // three digits; the default simulated controller gives 123456 and so "VU1 123 456".
    EXPECT_EQ(VandorFrameProbe(frame).GetSerialText(), "VU1 123 456");
    EXPECT_TRUE(frame->IsShown());
    EXPECT_FALSE(splash->IsShown());
    EXPECT_TRUE(VandorFrameProbe(frame).IsTimerRunning());
    EXPECT_EQ(frame->GetTitle(), "QOR vuCAN Configuration Tool");
    EXPECT_TRUE(Boxes().empty());
    // These three lines are the whole log of a clean first connection, in this order; any extra
    // line, such as an error record, fails the comparison.
    EXPECT_EQ(Logged(), (std::vector<std::string>{"Successfully connected to device", "Serial number: VU1 123 456",
                                                  "Version details: 3 - 0.28 - 0.35 - 0.20"}));
    // The splash keeps the status it had while connecting, whereas ticks that find no controller
    // clear it.
    EXPECT_EQ(splash->statusText->GetLabel(), "Connecting...");
    // The standard product's header.
    EXPECT_TRUE(VandorFrameProbe(frame).GetStandardHeader()->IsShown());
    EXPECT_FALSE(VandorFrameProbe(frame).GetResellerHeader()->IsShown());
    EXPECT_EQ(VandorFrameProbe(frame).GetStatusBanner()->GetBackgroundColour(), wxColour(255, 106, 33));
}

// The main loop's first pass of queued events connects: the first attempt does not wait for the timer's period,
// and the timer goes on at its period afterwards.
TEST_F(ConnectionTest, FirstAttemptRunsAsSoonAsTheMainLoopDoesWithoutWaitingForATick)
{
    // The simulated clock is read before and after so the test can show the attempt came without
    // waiting for the timer's period.
    const int64_t start = clock().nowMillis();
    EXPECT_FALSE(frame->IsConnected());

    // One pass of queued events does what a tick would otherwise do: the first attempt is posted
    // as an event instead of waiting for the timer.
    app().ProcessPendingEvents();

    EXPECT_TRUE(frame->IsConnected());
    EXPECT_TRUE(frame->IsShown());
    EXPECT_FALSE(splash->IsShown());
    EXPECT_LT(clock().nowMillis() - start, 200) << "connected before the first period was over";
    EXPECT_TRUE(VandorFrameProbe(frame).IsTimerRunning());
    // The period is 200 ms and continuous, the same 200 ms the elapsed-time check above compares
    // against.
    EXPECT_EQ(VandorFrameProbe(frame).GetTimerInterval(), 200);
    EXPECT_TRUE(VandorFrameProbe(frame).IsTimerContinuous());
    // Exactly one serial-number request shows the early attempt ran once and no tick slipped in.
    EXPECT_EQ(Requests(kSerialNumber), 1u);

    // Only the first attempt comes early; the ticks take the polling road from here.
    app().ProcessPendingEvents();
    // A second pass of queued events sends nothing, so the early attempt is queued once and not
    // posted again.
    EXPECT_EQ(Requests(kSerialNumber), 1u);
    Tick();
    // From here each connected tick reads the serial number once, which is how the frame notices a
    // lost or swapped controller.
    EXPECT_EQ(Requests(kSerialNumber), 2u);
    EXPECT_TRUE(frame->IsConnected());
}

// A tick that comes first takes the early attempt's place: no second attempt follows it.
TEST_F(ConnectionTest, FirstAttemptIsDroppedWhenATickCameFirst)
{
    Simulator::instance().setPresent(false);
    // With no controller present this tick's attempt fails, and its having run cancels the queued
    // early attempt.
    Tick();
    Simulator::instance().setPresent(true);
    app().ProcessPendingEvents();
    EXPECT_FALSE(frame->IsConnected());
    // No serial request at all: the absent controller got none, and the queued attempt sent none
    // after it came back.
    EXPECT_EQ(Requests(kSerialNumber), 0u);
    // The next regular tick then connects as usual.
    Tick();
    EXPECT_TRUE(frame->IsConnected());
}

TEST_F(ConnectionTest, NoControllerLeavesTheSplashStatusEmptyAndLogsNothing)
{
    // A stale label is set first so the check below shows the failing ticks clear it instead of
    // leaving it untouched.
    splash->statusText->SetLabel("stale");
    Simulator::instance().setPresent(false);
    Ticks(5);
    EXPECT_FALSE(frame->IsConnected());
    EXPECT_FALSE(frame->IsShown());
    EXPECT_TRUE(splash->IsShown());
    EXPECT_EQ(splash->statusText->GetLabel(), "");
    EXPECT_TRUE(Logged().empty());
    // The expected text includes its trailing space; the comparison is exact.
    EXPECT_EQ(VandorFrameProbe(frame).GetStatusText(), "Device not connected. Please connect the USB cable. ");
    EXPECT_FALSE(VandorFrameProbe(frame).IsBannerHidden());
}

TEST_F(ConnectionTest, TenFailedSerialReadsShowOneCommunicationBox)
{
    // From now on the serial-number request gets an error reply for kForever, so each tick's
    // connection attempt fails.
    Controller::instance().inject(CommandInjection::errorReply(kSerialNumber, 1, 1, vucansim::kForever));
    Ticks(9);
    EXPECT_TRUE(Boxes().empty());
    // Failures are counted one per tick: nine ticks give nine, and no box appears below ten.
    EXPECT_EQ(VandorFrameProbe(frame).GetConnectFailureCount(), 9u);
    Tick();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].message, "Unable to communicate with device. If the problem persists, please send your "
                                  "log files to vuCAN support.");
    EXPECT_EQ(Boxes()[0].caption, "Error");
    EXPECT_FALSE(Boxes()[0].timerRunning) << "no tick may run while the box is up";
    // Once the box is closed the timer runs again, so the attempts go on.
    EXPECT_TRUE(VandorFrameProbe(frame).IsTimerRunning());
    Ticks(20);
    EXPECT_EQ(Boxes().size(), 1u) << "the twentieth and thirtieth failures show no box";
    EXPECT_TRUE(VandorFrameProbe(frame).IsTimerRunning());
    EXPECT_FALSE(frame->IsConnected());

    int unableRecords = 0;
    for (const std::string& line : Logged())
        unableRecords += line.rfind("Error: Unable to read serial number: ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(unableRecords, 1) << "only the first failure of a run is logged";
    EXPECT_EQ(CountLogged("Successfully connected to device"), 1);

    // The controller goes away: one "Device disconnected." and the count starts again.
    Simulator::instance().setPresent(false);
    // Three ticks without a controller log the disconnection once, not per tick, and reset the
    // failure count, so a later run needs ten new failures before a box.
    Ticks(3);
    EXPECT_EQ(CountLogged("Device disconnected."), 1);
    EXPECT_EQ(VandorFrameProbe(frame).GetConnectFailureCount(), 0u);
}

// One endless stream for the simulator; name labels the instantiation through CaseName.
struct EndlessCase {
    std::string name;
    std::vector<uint8_t> bytes;
    bool verbatim; // one whole input report, sent again and again
};

class EndlessStreamConnectionTest : public ConnectionTest, public ::testing::WithParamInterface<EndlessCase> {};

// A controller that streams for ever never freezes the window: each tick's serial-number read ends as a time-out
// and the tenth shows the communication box.
TEST_P(EndlessStreamConnectionTest, EndsInTheCommunicationBox)
{
    Simulator::instance().setReportIntervalMicros(1000); // at most one report a millisecond, as full-speed USB
    Simulator::instance().streamForever(GetParam().bytes, GetParam().verbatim);
    const int64_t start = clock().nowMillis();

    // Ten ticks, so the tenth failure reaches the communication box.
    Ticks(10);

    // Each tick: the serial-number read's 500 ms, then the 250 ms in which a bootloader would have answered.
    EXPECT_LE(clock().nowMillis() - start, 10 * (500 + 250 + 2));
    // The bound above is 10 × (500 + 250 + 2) = 7520 ms, the 2 ms being slack per tick; a read
    // that kept consuming the stream instead of timing out would exceed it.
    EXPECT_FALSE(frame->IsConnected());
    EXPECT_EQ(VandorFrameProbe(frame).GetConnectFailureCount(), 10u);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].message, "Unable to communicate with device. If the problem persists, please send your "
                                  "log files to vuCAN support.");
    // The endless data ends as a receive time-out, not as an error about the streamed bytes.
    EXPECT_TRUE(WasLogged("Error: Unable to read serial number: Timeout while receiving data"));
    EXPECT_TRUE(VandorFrameProbe(frame).IsTimerRunning());
}

// Three streams: 64-byte reports sent whole and unchanged, a byte stream of zeros, and a repeating
// run of bytes that are not the reply type.
INSTANTIATE_TEST_SUITE_P(
    Streams, EndlessStreamConnectionTest,
    ::testing::Values(EndlessCase{"EmptyReports", testsupport::padded({0x01, 0, 1, 1}, 64), true},
                      EndlessCase{"Zeros", {0x00}, false},
                      EndlessCase{"BytesOtherThanTheReplyType", {0x53, 0x04, 0x04, 0x53}, false}),
    testsupport::CaseName());

TEST_F(ConnectionTest, SwappedControllerIsReportedAndTheNewOneIdentified)
{
    Connect();
    // Clearing the records drops the first connection's log and boxes, so the checks below see
    // only this tick.
    ClearRecords();
    // The controller now reports another serial, as if a different device were behind the same
    // link.
    Device([](ControllerState& s) { s.setSerial({{0x02, 0x00, 0x00, 0x09, 0xFB, 0xF1, 0x12, 0x34}}); });

    Tick();
    // The changed serial ends the connection at once and logs both numbers.
    EXPECT_FALSE(frame->IsConnected());
    EXPECT_TRUE(WasLogged("Error: Serial Number change - old: 123456 new: 654321"));
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[0].message, "Device changed!");
    EXPECT_EQ(Boxes()[1].message, "New device detected, will attempt to reconnect...");
    for (const Box& box : Boxes()) {
        EXPECT_EQ(box.caption, "Warning");
        EXPECT_TRUE(box.style & wxICON_ERROR);
        EXPECT_TRUE(box.timerRunning) << "the only boxes of a tick shown with the timer running";
    }
    EXPECT_TRUE(VandorFrameProbe(frame).IsTimerRunning()) << "the timer keeps running around these two boxes";

    // The following tick runs a fresh identification and takes on the new serial.
    Tick();
    EXPECT_TRUE(frame->IsConnected());
    EXPECT_EQ(VandorFrameProbe(frame).GetSerialNumber(), 654321u);
    EXPECT_EQ(VandorFrameProbe(frame).GetSerialText(), "VU2 654 321");
}

TEST_F(ConnectionTest, LostControllerIsDroppedAndReconnectedWhenBack)
{
    Connect();
    // A fuse state is set first so there is something for the disconnection to forget.
    Device([](ControllerState& s) { s.fuses[2].state = 1; });
    Tick();
    // The assertion proves the fuse state reached the diagnostics dialog, so the zero checked
    // later comes from the disconnection.
    ASSERT_NE(diagnosticsDialog->GetFuseState(2), 0u);
    ClearRecords();

    Simulator::instance().unplug();
    // The failed read is logged first, then "Device disconnected", in that order.
    Tick();
    EXPECT_FALSE(frame->IsConnected());
    ASSERT_GE(Logged().size(), 2u);
    EXPECT_EQ(Logged()[0].rfind("Error: Read error occurred: ", 0), 0u) << Logged()[0];
    EXPECT_EQ(Logged()[1], "Device disconnected");
    EXPECT_EQ(diagnosticsDialog->GetFuseState(2), 0u) << "the fuse states are forgotten";
    // Further ticks without the controller stay disconnected and keep the not-connected banner.
    Ticks(3);
    EXPECT_FALSE(frame->IsConnected());
    EXPECT_EQ(VandorFrameProbe(frame).GetStatusText(), "Device not connected. Please connect the USB cable. ");

    Simulator::instance().plugIn();
    // Plugging back in takes one tick to reconnect, with no box.
    Tick();
    EXPECT_TRUE(frame->IsConnected());
    EXPECT_TRUE(WasLogged("Successfully connected to device"));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ConnectionTest, TwoLinkFailuresKeepTheConnectionTheThirdEndsIt)
{
    Connect();
    ClearRecords();
    // Every serial read fails from here on.
    Controller::instance().inject(CommandInjection::errorReply(kSerialNumber, 1, 1, vucansim::kForever));
    const unsigned adcBefore = Requests(kReadVoltage);
    // Two failed reads while connected keep the connection.
    Ticks(2);
    EXPECT_TRUE(frame->IsConnected());
    EXPECT_GT(Requests(kReadVoltage), adcBefore) << "the tick goes on with the measurements";
    // The third consecutive failure ends it.
    Tick();
    EXPECT_FALSE(frame->IsConnected());
    int errors = 0;
    for (const std::string& line : Logged())
        errors += line.rfind("Error: Error reading serial number: ", 0) == 0 ? 1 : 0;
    // While connected each failure is logged, three lines for three failures, unlike the
    // unconnected attempts where only the first of a run is logged.
    EXPECT_EQ(errors, 3);
}

TEST_F(ConnectionTest, OnlyConsecutiveReadFailuresEndAConnection)
{
    Connect();
    // fail, fail, success, fail, fail, success: never three in a row.
    for (int round = 0; round < 2; ++round) {
        // Two failed reads, then clearInjections lets the third succeed.
        Controller::instance().inject(CommandInjection::errorReply(kSerialNumber, 1, 1, 2));
        Ticks(2);
        // GetReadFailureCount counts consecutive failures: two here, back to zero after one good
        // read.
        EXPECT_EQ(VandorFrameProbe(frame).GetReadFailureCount(), 2u);
        Controller::instance().clearInjections();
        Tick();
        EXPECT_EQ(VandorFrameProbe(frame).GetReadFailureCount(), 0u);
        EXPECT_TRUE(frame->IsConnected());
    }
    // And a new connection starts counting afresh.
    Controller::instance().inject(CommandInjection::errorReply(kSerialNumber, 1, 1, 3));
    Ticks(3);
    EXPECT_FALSE(frame->IsConnected());
    Controller::instance().clearInjections();
    Tick();
    // Once the injection is cleared the next tick reconnects.
    ASSERT_TRUE(frame->IsConnected());
    // The new connection starts at zero, so two failures after it do not end it.
    EXPECT_EQ(VandorFrameProbe(frame).GetReadFailureCount(), 0u);
    Controller::instance().inject(CommandInjection::errorReply(kSerialNumber, 1, 1, 2));
    Ticks(2);
    EXPECT_TRUE(frame->IsConnected());
}

TEST_F(ConnectionTest, PausedPollingSendsNothing)
{
    Connect();
    frame->PauseDevicePolling();
    const unsigned serialReads = Requests(kSerialNumber);
    Ticks(3);
    // No serial request while paused, though the ticks run and the connection holds.
    EXPECT_EQ(Requests(kSerialNumber), serialReads);
    EXPECT_TRUE(frame->IsConnected());
    frame->ResumeDevicePolling();
    Tick();
    // Resuming gives back one serial read per tick at once.
    EXPECT_EQ(Requests(kSerialNumber), serialReads + 1);
}

TEST_F(ConnectionTest, FirmwareWithoutFaultCodesIsNeverAskedForOne)
{
    // The versions set here are ones the frame treats as lacking fault codes; a No is queued so
    // any Yes/No box of the tick gets an answer.
    SetVersions(3, 0, 28, 0, 17, 0, 20);
    Answer({wxID_NO});
    Tick();
    EXPECT_EQ(Requests(kConfigurationFault), 0u);
}

TEST_F(ConnectionTest, ProductWithoutConfigurationIsRefused)
{
    // Products 1 and 11 are both tried in the same fixture.
    for (uint32_t product : {1u, 11u}) {
        SCOPED_TRACE(product);
        UseProduct(product);
        ClearRecords();
        // The exit count is reset per product so the second round shows its own exit request.
        app().exitRequests = 0;
        Tick();
        EXPECT_FALSE(frame->IsConnected());
        // The main window never appears for a refused product.
        EXPECT_FALSE(frame->IsShown());
        EXPECT_GE(app().exitRequests, 1);
        const std::string text = "Unsupported product ID " + std::to_string(product) + ".";
        EXPECT_TRUE(WasLogged("Error: " + text));
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].message, text + " Application will exit.");
        // No configuration is created.
        EXPECT_FALSE(frame->connectedDevice.GetCurrentConfiguration());
    }
}

TEST_F(ConnectionTest, UnreadableVersionsEndTheProgram)
{
    Controller::instance().inject(CommandInjection::errorReply(kVersions, 1, 1, vucansim::kForever));
    Tick();
    EXPECT_FALSE(frame->IsConnected());
    // The timer is stopped and left stopped, as the program is ending.
    EXPECT_FALSE(VandorFrameProbe(frame).IsTimerRunning());
    EXPECT_GE(app().exitRequests, 1);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].message.find(" Application will exit."), std::string::npos);
    EXPECT_EQ(Boxes()[0].caption, "Warning");
    // The box came up with the timer stopped, so no tick could run in its nested loop.
    EXPECT_FALSE(Boxes()[0].timerRunning);
}

TEST_F(ConnectionTest, UnreadableProductIdOffersRecovery)
{
    // Every memory-block read fails, so the product ID read fails after the versions were read;
    // hence the box lists them.
    Controller::instance().inject(CommandInjection::errorReply(kReadMemoryBlock, 1, 1, vucansim::kForever));
    Answer({wxID_YES});
    Tick();
    EXPECT_TRUE(WasLogged("Error: Unable to read product ID."));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, "Device recovery");
    EXPECT_EQ(Boxes()[0].message, "There is an internal problem with your vuCAN.\n\nWould you like to attempt "
                                  "recovery now?\n\nVersions detected: 3 - 0.28 - 0.35 - 0.20");
    EXPECT_FALSE(Boxes()[0].timerRunning);
    // The update client holds the controller now: its dialog is up and the ticks have stopped.
    EXPECT_NE(VandorFrameProbe(frame).GetUpdater()->GetDialog(), nullptr);
    EXPECT_FALSE(VandorFrameProbe(frame).IsTimerRunning());
    EXPECT_FALSE(frame->IsEnabled());
    // Accepting recovery does not end the program.
    EXPECT_EQ(app().exitRequests, 0);

    // Declining on a later attempt ends the program; the timer stays stopped either way.
    Answer({wxID_NO});
    Tick();
    EXPECT_GE(app().exitRequests, 1);
    EXPECT_FALSE(VandorFrameProbe(frame).IsTimerRunning());
}

// The recovery text for a controller whose versions could not be read, so they show as zeros.
const char* const kRecoveryWithoutVersions = "There is an internal problem with your vuCAN.\n\nWould you like to "
                                             "attempt recovery now?\n\nVersions detected: 0 - 0.0 - 0.0 - 0.0";

struct BootloaderCase {
    std::string name;
    bool applicationValid; // what an update that stopped mid-image leaves: none, or the old one
};

// Lets gtest print the case by its name in failure messages.
void PrintTo(const BootloaderCase& c, std::ostream* os)
{
    *os << c.name;
}

class BootloaderConnectionTest : public ConnectionTest, public ::testing::WithParamInterface<BootloaderCase> {};

// The bootloader ignores the serial-number request but answers its own state: recovery is offered at once.
TEST_P(BootloaderConnectionTest, OffersRecoveryAndHandsOverToTheUpdater)
{
    Device([](ControllerState& s) { s.boot.applicationValid = GetParam().applicationValid; });
    // The simulator enters its bootloader before the first tick, so the attempt meets no
    // application.
    vucansim::Bootloader::enter(Simulator::instance(), BootState::Mode::Bootloader);
    Answer({wxID_YES});

    Tick();

    // The serial-number request times out because the bootloader ignores it.
    EXPECT_TRUE(WasLogged("Error: Unable to read serial number: Timeout while receiving data"));
    EXPECT_EQ(Controller::instance().requests('T', 0x09), 1u);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, "Device recovery");
    EXPECT_EQ(Boxes()[0].message, kRecoveryWithoutVersions);
    EXPECT_EQ(Boxes()[0].style & (wxYES_NO | wxICON_ERROR), wxYES_NO | wxICON_ERROR);
    EXPECT_FALSE(Boxes()[0].timerRunning);
    // The frame leaves no handle open so the update client can open the controller.
    EXPECT_EQ(Simulator::instance().openHandles(), 0) << "the update client opens the controller itself";
    EXPECT_NE(VandorFrameProbe(frame).GetUpdater()->GetDialog(), nullptr);
    EXPECT_FALSE(VandorFrameProbe(frame).IsTimerRunning());
    EXPECT_FALSE(frame->IsEnabled());
    EXPECT_FALSE(frame->IsConnected());
    EXPECT_FALSE(VandorFrameProbe(frame).IsRestorePending());
    EXPECT_EQ(app().exitRequests, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, BootloaderConnectionTest,
                         ::testing::Values(BootloaderCase{"Empty", false}, BootloaderCase{"WithApplication", true}),
                         testsupport::CaseName());

TEST_F(ConnectionTest, ControllerBackInItsBootloaderShowsNoOldVersionsAndNoEndsTheProgram)
{
    Connect();
    Simulator::instance().unplug();
    // This tick ends the first connection, whose versions the frame had read.
    Tick();
    ASSERT_FALSE(frame->IsConnected());
    vucansim::Bootloader::enter(Simulator::instance(), BootState::Mode::Bootloader);
    Simulator::instance().plugIn();
    ClearRecords();
    Answer({wxID_NO});

    Tick();

    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, "Device recovery");
    EXPECT_EQ(Boxes()[0].message, kRecoveryWithoutVersions) << "the versions of the last connection are not shown";
    // No ends the program, and no updater dialog is opened.
    EXPECT_GE(app().exitRequests, 1);
    EXPECT_FALSE(VandorFrameProbe(frame).IsTimerRunning());
    EXPECT_EQ(VandorFrameProbe(frame).GetUpdater()->GetDialog(), nullptr);
}

TEST_F(ConnectionTest, SerialTextKeepsTheFirstAndLastThreeDigits)
{
    // Payload byte 0 is 200, the serial number 1234567.
    Device([](ControllerState& s) { s.setSerial({{200, 0x00, 0x00, 0x12, 0xD6, 0x87, 0x00, 0x00}}); });
    // Seven digits show as "123 567": the middle digit is dropped, and the prefix takes payload
    // byte 0, here 200.
    Tick();
    ASSERT_TRUE(frame->IsConnected());
    EXPECT_EQ(VandorFrameProbe(frame).GetSerialNumber(), 1234567u);
    EXPECT_EQ(VandorFrameProbe(frame).GetSerialText(), "VU200 123 567");
}

// The hardware definition is read with the configuration's creation; its failure is not the tick's to handle and
// reaches the last-chance handler, which ends the program after its box.
TEST_F(ConnectionTest, UnreadableHardwareDefinitionReachesTheLastChanceHandler)
{
    // The product-id read of the identification passes; the configuration's own read of it fails.
    Controller::instance().inject(CommandInjection::errorReply(kReadMemoryBlock, 1, 2, vucansim::kForever));
    // escaped records whether the exception left Tick; without it a swallowed exception would let
    // the test pass.
    bool escaped = false;
    try {
        Tick();
    } catch (const zelutil::Exception& e) {
        escaped = true;
        EXPECT_STREQ(e.what(), "Unable to read hardware definition.");
        // OnExceptionInMainLoop returning false tells wxWidgets to leave the main loop, ending the
        // program after its box and log line.
        EXPECT_FALSE(app().OnExceptionInMainLoop()) << "the program ends";
    }
    ASSERT_TRUE(escaped);
    // The main window was never shown.
    EXPECT_FALSE(frame->IsShown());
    EXPECT_TRUE(WasLogged("Error: Unexpected exception: Unable to read hardware definition., terminating."));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].message, "An unexpected error has occurred. The application will exit.\n\nPlease contact "
                                  "support.");
}

TEST_F(ConnectionTest, UnreadableConfigurationEndsTheProgram)
{
    // A failing filter read makes the configuration unreadable; the program ends with a Warning
    // box naming the exit.
    Controller::instance().inject(CommandInjection::errorReply(kGetFilter, 1, 1, vucansim::kForever));
    Tick();
    EXPECT_FALSE(frame->IsConnected());
    EXPECT_FALSE(frame->IsShown());
    EXPECT_FALSE(VandorFrameProbe(frame).IsTimerRunning());
    EXPECT_GE(app().exitRequests, 1);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, "Warning");
    EXPECT_NE(Boxes()[0].message.find(" Application will exit."), std::string::npos);
}

} // namespace
} // namespace frametest
