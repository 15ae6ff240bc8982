// The controller's configuration fault codes, while connecting and while connected.
#include "tests/frame/FrameFixture.h"

#include "link/CommandCodes.h"
#include "tests/sim/controller/CommandInjection.h"
#include "tests/support/CaseName.h"

#include <wx/msgdlg.h>

namespace frametest {
namespace {

using vucansim::CommandInjection;
using vucansim::Controller;
using vucansim::ControllerState;

using qorcode::cmd::kConfigurationFault;
using qorcode::cmd::kRestoreDefaults;
using qorcode::cmd::kSetFilters;

// The versions suffix appended to the boxes that name the controller's versions; it matches the
// simulated controller's default versions.
const char kVersions[] = "\n\nVersions detected: 3 - 0.28 - 0.35 - 0.20";
const std::string kRecoveryBox = std::string("There is an internal problem with your vuCAN.\n\nWould you like to "
                                             "attempt recovery now?") + kVersions;
// Unlike the other two, this text ends in a space before the suffix, and its box has no Yes/No, as
// ExpectOutcome checks.
const std::string kConfigurationBox =
    std::string("Unable to read configuration.\n\nThe application will attempt to restore default settings. If the "
                "problem persists, please disconnect the vuCAN and send your logs to vuCAN support. ") +
    kVersions;
const std::string kSendLogsBox =
    std::string("There is an internal problem with your vuCAN.\n\nPlease disconnect the vuCAN from the vehicle and "
                "the computer, restart the software and reconnect the vuCAN. If the problem persists, please send "
                "your logs to vuCAN support. Would you like to send your logs now? ") +
    kVersions;
// These two boxes carry no versions suffix.
const std::string kNoCanBox = "The vuCAN did not detect any CAN bus data. Please ensure that your vuCAN is "
                              "connected to the correct connector and then cycle ignition. If the problem "
                              "persists, please contact support.";
const std::string kMissingDataBox = "The vuCAN did not detect all of the expected data. Some features may not "
                                    "work. Please cycle ignition and if the problem persists, please send your "
                                    "logs to support.";

/// What one fault code leads to.
struct FaultCase {
    // Labels the instantiation through CaseName and PrintTo.
    const char* name;
    // The product ID the simulated controller reports; some fault codes act differently per
    // product.
    uint32_t product;
    // The configuration fault code the controller reports.
    uint8_t code;
    // Filter numbers the controller reports as untriggered, used with code 8.
    std::vector<uint8_t> untriggered;
    std::vector<int> answers;             ///< answers to Yes/No boxes
    std::vector<std::string> boxes;       ///< messages, in order (the send-logs "Yes" adds the upload boxes)
    std::vector<std::string> boxCaptions; ///< captions, in order
    // Whether the frame is still connected after the tick.
    bool connectedAfter;
    // Whether the polling timer runs after the tick.
    bool timerRunningAfter;
    // Whether any exit request was made.
    bool exits;
    // How many times the simulated controller restored its defaults.
    unsigned defaultRestores;
};

void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.name;
}

// Checks one case's boxes and end state; messages are compared by prefix, so a box may add text
// after the expected start.
void ExpectOutcome(const FaultCase& c, VandorFrame* frame, std::vector<Box>& boxes)
{
    // The box count must match exactly, so extra boxes, such as the upload boxes after a send-logs
    // Yes, would have to be listed in the case.
    ASSERT_EQ(boxes.size(), c.boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_EQ(boxes[i].message.substr(0, c.boxes[i].size()), c.boxes[i]) << "box " << i;
        EXPECT_EQ(boxes[i].caption, c.boxCaptions[i]) << "box " << i;
        // No tick may run in the nested loop of a fault box.
        EXPECT_FALSE(boxes[i].timerRunning) << "box " << i;
        // The three boxes that carry the versions all show the error icon; all but the
        // configuration box ask Yes/No, so that one needs no answer.
        if (c.boxes[i] == kRecoveryBox || c.boxes[i] == kConfigurationBox || c.boxes[i] == kSendLogsBox) {
            EXPECT_TRUE(boxes[i].style & wxICON_ERROR) << "box " << i;
            EXPECT_EQ((boxes[i].style & wxYES_NO) != 0, c.boxes[i] != kConfigurationBox) << "box " << i;
        } else if (c.boxes[i] == kNoCanBox || c.boxes[i] == kMissingDataBox) {
            EXPECT_TRUE(boxes[i].style & wxICON_ERROR) << "box " << i;
            EXPECT_FALSE(boxes[i].style & wxYES_NO) << "box " << i;
        }
    }
    EXPECT_EQ(frame->IsConnected(), c.connectedAfter);
    EXPECT_EQ(frame->IsTimerRunning(), c.timerRunningAfter);
    // Exit requests are compared as some-versus-none, so several requests still make one outcome.
    EXPECT_EQ(app().exitRequests > 0, c.exits);
    // For example code 6 restores the defaults once; the other listed cases never do.
    EXPECT_EQ(Controller::instance().state().defaultRestores, c.defaultRestores);
}

class ConnectingFaultTest : public FrameTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ConnectingFaultTest, ActsAsTheFaultTableSays)
{
    const FaultCase& c = GetParam();
    UseProduct(c.product);
    Device([&](ControllerState& s) {
        s.faultCode = c.code;
        s.untriggeredFilters = c.untriggered;
    });
    // The empty Answer clears any queued answers before the case's own are assigned, so no
    // leftover answer reaches a box.
    Answer(std::initializer_list<int>());
    boxAnswerer().answers.assign(c.answers.begin(), c.answers.end());

    Tick();

    EXPECT_TRUE(WasLogged("Error: Configuration fault detected: " + std::to_string(c.code)));
    ExpectOutcome(c, frame, Boxes());
    // The main window shows only when the connection survives the fault.
    EXPECT_EQ(frame->IsShown(), c.connectedAfter);
}

// While connecting, codes 7 and 8 let the connection through with no box; codes 1, 2 and 3 offer
// recovery, where No exits and Yes hands over; code 9 offers the logs; code 6 restores defaults
// once and keeps the timer running for a new attempt.
INSTANTIATE_TEST_SUITE_P(
    Codes, ConnectingFaultTest,
    ::testing::Values(
        FaultCase{"code6", 0, 6, {}, {}, {kConfigurationBox}, {"Error"}, false, true, false, 1},
        FaultCase{"code7_passes", 0, 7, {}, {}, {}, {}, true, true, false, 0},
        FaultCase{"code8_passes", 3, 8, {11}, {}, {}, {}, true, true, false, 0},
        FaultCase{"code1_recovery_declined", 0, 1, {}, {wxID_NO}, {kRecoveryBox}, {"Device recovery"}, false, false,
                  true, 0},
        FaultCase{"code2_recovery_accepted", 0, 2, {}, {wxID_YES}, {kRecoveryBox}, {"Device recovery"}, false, false,
                  false, 0},
        FaultCase{"code3_recovery_declined", 0, 3, {}, {wxID_NO}, {kRecoveryBox}, {"Device recovery"}, false, false,
                  true, 0},
        FaultCase{"code9_logs_declined", 0, 9, {}, {wxID_NO}, {kSendLogsBox}, {"Error"}, false, false, true, 0}),
    testsupport::CaseName());

class ConnectedFaultTest : public FrameTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ConnectedFaultTest, ActsOnceAsTheFaultTableSays)
{
    const FaultCase& c = GetParam();
    UseProduct(c.product);
    Connect();
    ClearRecords();
    Device([&](ControllerState& s) {
        s.faultCode = c.code;
        s.untriggeredFilters = c.untriggered;
    });
    boxAnswerer().answers.assign(c.answers.begin(), c.answers.end());

    Tick();

    EXPECT_TRUE(WasLogged("Error: Configuration fault detected: " + std::to_string(c.code)));
    ExpectOutcome(c, frame, Boxes());
    if (c.connectedAfter) {
        // The same fault is acted on once until the controller reports 0 again.
        ClearRecords();
        Ticks(3);
        EXPECT_TRUE(Boxes().empty());
        EXPECT_EQ(CountLogged("Error: Configuration fault detected: " + std::to_string(c.code)), 0);
        Device([](ControllerState& s) { s.faultCode = 0; });
        Tick();
        // When the controller reports 0 the fault is no longer marked handled, so the same code
        // coming back would be acted on again.
        EXPECT_FALSE(frame->IsFaultHandled());
    }
}

// While connected the product matters: code 7 warns on products 0 and 9 but is silent on product
// 2; code 8 with only filter 26 is silent on product 2 yet warns on product 3, and filters 26 and
// 43 together warn even on product 2.
INSTANTIATE_TEST_SUITE_P(
    Codes, ConnectedFaultTest,
    ::testing::Values(
        FaultCase{"code6", 0, 6, {}, {}, {kConfigurationBox}, {"Error"}, false, true, false, 1},
        FaultCase{"code7_product0", 0, 7, {}, {}, {kNoCanBox}, {"Warning"}, true, true, false, 0},
        FaultCase{"code7_product9", 9, 7, {}, {}, {kNoCanBox}, {"Warning"}, true, true, false, 0},
        FaultCase{"code7_product2_silent", 2, 7, {}, {}, {}, {}, true, true, false, 0},
        FaultCase{"code8_filter26_product2_silent", 2, 8, {26}, {}, {}, {}, true, true, false, 0},
        FaultCase{"code8_filter26_product3", 3, 8, {26}, {}, {kMissingDataBox}, {"Warning"}, true, true, false, 0},
        FaultCase{"code8_two_filters_product2", 2, 8, {26, 43}, {}, {kMissingDataBox}, {"Warning"}, true, true, false,
                  0},
        FaultCase{"code1_recovery_accepted", 0, 1, {}, {wxID_YES}, {kRecoveryBox}, {"Device recovery"}, false, false,
                  false, 0},
        FaultCase{"code3_recovery_declined", 0, 3, {}, {wxID_NO}, {kRecoveryBox}, {"Device recovery"}, false, false,
                  true, 0},
        FaultCase{"code12_logs_declined", 0, 12, {}, {wxID_NO}, {kSendLogsBox}, {"Error"}, false, false, true, 0}),
    testsupport::CaseName());

class FaultTest : public FrameTest {};

TEST_F(FaultTest, FaultsLetThroughWhileConnectingAreActedOnByTheFirstConnectedTick)
{
    // A product and fault code that let the connection through, and the box the next tick must
    // show.
    struct Case {
        uint32_t product;
        uint8_t code;
        std::string box;
    };
    const Case cases[] = {{0, 7, kNoCanBox}, {3, 8, kMissingDataBox}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        UseProduct(c.product);
        Device([&](ControllerState& s) {
            s.faultCode = c.code;
            // Filter 11 is untriggered so code 8 has a missing ID to report.
            s.untriggeredFilters = {11};
        });
        // The connecting tick logs the fault but shows nothing and leaves it unhandled.
        Tick();
        ASSERT_TRUE(frame->IsConnected());
        EXPECT_TRUE(Boxes().empty());
        EXPECT_FALSE(frame->IsFaultHandled());
        EXPECT_EQ(CountLogged("Error: Configuration fault detected: " + std::to_string(c.code)), 1);

        // The first connected tick acts on it: one box, the fault marked handled, a second log
        // line, and the connection kept.
        Tick();
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].message, c.box);
        EXPECT_TRUE(frame->IsFaultHandled());
        EXPECT_TRUE(frame->IsConnected());
        EXPECT_TRUE(frame->IsTimerRunning());
        EXPECT_EQ(CountLogged("Error: Configuration fault detected: " + std::to_string(c.code)), 2);

        // Drop the connection for the next case.
        vucansim::Simulator::instance().unplug();
        Tick();
        vucansim::Simulator::instance().plugIn();
        // Clearing the records lets the next case count its own boxes and log lines.
        ClearRecords();
    }
}

TEST_F(FaultTest, MissingCanIdsAreLoggedOneByOne)
{
    UseProduct(3);
    Connect();
    ClearRecords();
    Device([](ControllerState& s) {
        s.faultCode = 8;
        s.untriggeredFilters = {11, 43};
    });
    // After the header line each untriggered filter gets its own "Error: n" line, in the reported
    // order.
    Tick();
    const std::vector<std::string> lines = Logged();
    const auto start = std::find(lines.begin(), lines.end(), "Error: Missing CAN IDs, logging list of untriggered "
                                                             "filters:");
    ASSERT_NE(start, lines.end());
    ASSERT_GE(lines.end() - start, 3);
    EXPECT_EQ(start[1], "Error: 11");
    EXPECT_EQ(start[2], "Error: 43");
}

TEST_F(FaultTest, Filter26IsSwitchedOffOnTheProductsThatLackIt)
{
    UseProduct(2);
    Connect();
    // Filter writes are counted from after the connection, so only the fault's own write is seen.
    const unsigned writesBefore = Requests(kSetFilters);
    Device([](ControllerState& s) {
        s.faultCode = 8;
        s.untriggeredFilters = {26};
    });
    Tick();
    EXPECT_EQ(Requests(kSetFilters), writesBefore + 1) << "one record disables filter 26";
    // Product 2 shows no box for filter 26 alone.
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(FaultTest, SendLogsAcceptedShowsTheInstructionsThenExits)
{
    Device([](ControllerState& s) { s.faultCode = 9; });
    Answer({wxID_YES});
    Tick();
    ASSERT_GE(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[0].message, kSendLogsBox);
    // The next box gives the support contact; upload boxes may follow, hence only a lower bound on
    // the count.
    EXPECT_EQ(Boxes()[1].caption, "Contact support");
    EXPECT_FALSE(frame->IsConnected());
    EXPECT_GE(app().exitRequests, 1);
}

// A failure while acting on a fault must not leave the timer stopped: the next ticks connect again.
TEST_F(FaultTest, FailedDefaultsRestoreWhileConnectedStillRestartsTheTimer)
{
    Connect();
    ClearRecords();
    // The restore-defaults command fails, so code 6 cannot be carried out and the connection
    // drops.
    Controller::instance().inject(CommandInjection::errorReply(kRestoreDefaults, 1, 1, 0));
    Device([](ControllerState& s) { s.faultCode = 6; });
    Tick();
    EXPECT_FALSE(frame->IsConnected());
    // The timer runs again, so a later tick can reconnect.
    EXPECT_TRUE(frame->IsTimerRunning());
    EXPECT_TRUE(WasLogged("Device disconnected"));
    // The failed restore does not end the program.
    EXPECT_EQ(app().exitRequests, 0);

    Controller::instance().clearInjections();
    // Both the injection and the fault are cleared, so the next tick connects.
    Device([](ControllerState& s) { s.faultCode = 0; });
    Tick();
    EXPECT_TRUE(frame->IsConnected());
}

TEST_F(FaultTest, FailedDefaultsRestoreWhileConnectingStillRestartsTheTimer)
{
    // The same failure during the first connection attempt.
    Controller::instance().inject(CommandInjection::errorReply(kRestoreDefaults, 1, 1, 0));
    Device([](ControllerState& s) { s.faultCode = 6; });
    Tick();
    EXPECT_FALSE(frame->IsConnected());
    EXPECT_TRUE(frame->IsTimerRunning());
    EXPECT_EQ(app().exitRequests, 0);
}

TEST_F(FaultTest, FailedFaultCodeReadWhileConnectingDropsTheConnection)
{
    // The fault-code read itself fails while connecting: the connection is dropped without a box.
    Controller::instance().inject(CommandInjection::errorReply(kConfigurationFault, 1, 1, 0));
    Tick();
    EXPECT_FALSE(frame->IsConnected());
    EXPECT_TRUE(frame->IsTimerRunning());
    EXPECT_TRUE(WasLogged("Device disconnected"));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(FaultTest, FailedFaultCodeReadWhileConnectedDropsTheConnection)
{
    Connect();
    Controller::instance().inject(CommandInjection::errorReply(kConfigurationFault, 1, 1, 0));
    Tick();
    EXPECT_FALSE(frame->IsConnected());
    EXPECT_TRUE(frame->IsTimerRunning());
    Controller::instance().clearInjections();
    // With the injection cleared the next tick reconnects.
    Tick();
    EXPECT_TRUE(frame->IsConnected());
}

} // namespace
} // namespace frametest
