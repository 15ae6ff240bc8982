// The controller's two exchanges (re-reading R, resending S) and the reply checks E, G and A.
#include "link/CommandCodes.h"
#include "tests/commands/CommandTestSupport.h"
#include "tests/support/CaseName.h"
#include "tests/support/Failures.h"

namespace cmdtest {
namespace {

using qorcode::CLinkException;
using vucansim::CommandInjection;

using qorcode::cmd::kBootStatus;
using qorcode::cmd::kConfigurationFault;
using qorcode::cmd::kConfigurationRegisters;
using qorcode::cmd::kDisableOutput;
using qorcode::cmd::kFunctionStack;
using qorcode::cmd::kFuseParameters;
using qorcode::cmd::kFuseState;
using qorcode::cmd::kLastEepromError;
using qorcode::cmd::kReadVoltage;
using qorcode::cmd::kReset;
using qorcode::cmd::kResetFuses;
using qorcode::cmd::kSetFilters;
using qorcode::cmd::kThreeWire;
using qorcode::cmd::kUntriggeredFilters;
using qorcode::cmd::kVersions;

// Tests built on ExchangeTest compare elapsed simulated time with multiples of kReadTimeoutMs. A
// read that time-outs advances this clock by exactly one time-out, so expected durations can be
// checked with EXPECT_EQ rather than a range.
class ExchangeTest : public CommandTest {
protected:
    int64_t now() { return clock_.clock().nowMillis(); }
};

// The frame for a getter is sent once and then read up to ten times. With no reply, the call lasts
// exactly ten time-outs, throws kind 3 and logs a single error record, not one record per failed
// read.
TEST_F(ExchangeTest, SilentControllerGetsOneFrameAndTenReadsThenTheFirstTimeout)
{
    controller().inject(CommandInjection::silence(kReadVoltage, 1, 0));
    const int64_t start = now();

    // linkFailure requires the call to throw a CLinkException and hands it back for inspection.
    // The lambda discards getADCInputValue's return value because only the failure matters here.
    const CLinkException e = linkFailure([&] { link.getADCInputValue(0); });

    // Kind 3 goes with the receive time-out text. The endless-stream test and the silent-setter
    // test expect the same kind.
    EXPECT_EQ(e.getCode(), 3);
    EXPECT_STREQ(e.what(), "Timeout while receiving data");
    EXPECT_EQ(sentFrames().size(), 1u);
    // Each read waits the whole port time-out in vain.
    EXPECT_EQ(now() - start, 10 * kReadTimeoutMs);
    // The record names the command by its sent code, 0x12 for the voltage read, as sentCodes shows
    // in the delayed-reply test.
    EXPECT_EQ(log.at(wxLOG_Error), std::vector<std::string>{"Timeout occured (0x12), retrying read"});
    EXPECT_EQ(log.records.size(), 1u);
}

// Each case is a byte pattern that the simulator repeats for as long as the command keeps reading.
struct EndlessCase {
    std::string name;
    Bytes bytes;
    bool verbatim; // one whole input report, sent again and again
};

// ExchangeTest supplies the clock helper, and WithParamInterface supplies GetParam for the three
// stream cases.
class EndlessStreamTest : public ExchangeTest, public ::testing::WithParamInterface<EndlessCase> {};

// A controller that never stops sending still lets every command end: ten reads, each bounded, then the time-out.
TEST_P(EndlessStreamTest, CommandEndsWithTheTimeOutAfterItsTenReads)
{
    sim().setReportIntervalMicros(1000); // a full-speed device sends at most one report a millisecond
    // The stream starts before the command is sent, so each of its reads finds bytes waiting
    // rather than silence.
    sim().streamForever(GetParam().bytes, GetParam().verbatim);
    const int64_t start = now();

    const CLinkException e = linkFailure([&] {
        qorcode::DeviceVersions versions;
        link.getVersions(versions);
    });

    EXPECT_EQ(e.getCode(), 3);
    EXPECT_STREQ(e.what(), "Timeout while receiving data");
    EXPECT_EQ(sentFrames().size(), 1u);
    // The bound is an upper limit rather than an exact value because incoming reports keep a read
    // busy. It allows 2 ms beyond the time-out for each of the ten reads. An exchange that kept
    // reading past its tenth read would exceed it.
    EXPECT_LE(now() - start, 10 * (kReadTimeoutMs + 2));
    // Even with a steady stream, the time-out is logged once for the versions code 0x14.
    EXPECT_EQ(log.count("Timeout occured (0x14), retrying read"), 1);
}

// The cases are one 64-byte report built from four bytes and resent verbatim, a run of zero bytes,
// and a repeated four-byte pattern. CaseName turns each case's name into the test-name suffix.
INSTANTIATE_TEST_SUITE_P(Streams, EndlessStreamTest,
                         ::testing::Values(EndlessCase{"EmptyReports", testsupport::padded({0x01, 0, 1, 1}, 64), true},
                                           EndlessCase{"Zeros", {0x00}, false},
                                           EndlessCase{"BytesOtherThanTheReplyType", {0x53, 0x04, 0x14, 0x43}, false}),
                         testsupport::CaseName());

// A setter that gets no reply is not resent either. It sends one frame, waits the same ten
// time-outs and then fails with kind 3.
TEST_F(ExchangeTest, SilentSetterIsNotResent)
{
    controller().inject(CommandInjection::silence(kResetFuses, 1, 0));
    const int64_t start = now();

    EXPECT_EQ(linkFailure([&] { link.resetFuses(1); }).getCode(), 3);
    EXPECT_EQ(sentFrames().size(), 1u);
    EXPECT_EQ(now() - start, 10 * kReadTimeoutMs);
    EXPECT_EQ(log.count("Timeout occured (0xA0), retrying read"), 1);
}

// A reply held back for three reads arrives on the fourth. The call then returns normally after
// three time-outs, with one error record and one message giving the count.
TEST_F(ExchangeTest, ReplyAfterThreeSilentReadsIsTakenWithoutResending)
{
    state([](vucansim::ControllerState& s) { s.adcMv[0] = 12051; }); // low byte 0x13: an ordinary reading
    vucansim::Match match;
    match.type = 'S';
    match.code = kReadVoltage;
    vucansim::ReplyFault fault;
    // The first three reads of the matched reply see nothing, and the fourth delivers it
    // unchanged.
    fault.delayReads = 3;
    sim().injectReply(match, fault);
    const int64_t start = now();

    EXPECT_EQ(link.getADCInputValue(0), 12051u);

    EXPECT_EQ(sentCodes(), Bytes{0x12});
    EXPECT_EQ(now() - start, 3 * kReadTimeoutMs);
    // ASSERT rather than EXPECT stops the test before records[1] is indexed if fewer than two
    // records exist.
    ASSERT_EQ(log.records.size(), 2u);
    EXPECT_EQ(log.records[0].level, wxLOG_Error);
    EXPECT_EQ(log.records[0].text, "Timeout occured (0x12), retrying read");
    EXPECT_EQ(log.records[1].level, wxLOG_Message);
    EXPECT_EQ(log.records[1].text, "Response received after 3 timeout(s)");
}

// A corrupted checksum is reported by the port as a plain IOException. It escapes at once without
// becoming a link exception, and without re-reading or logging a time-out.
TEST_F(ExchangeTest, FrameErrorsPassAtOnceWithoutRereading)
{
    vucansim::Match match;
    match.code = kVersions;
    vucansim::ReplyFault fault;
    // Flipping the lowest bit of the checksum is enough to make the received frame fail its check.
    fault.checksumXor = 0x01;
    sim().injectReply(match, fault);
    qorcode::DeviceVersions v;

    // plainFailure gives an empty result when no IOException is thrown, so ASSERT_TRUE guards the
    // e->what() that follows.
    const auto e = testsupport::plainFailure<zelutil::IOException>([&] { link.getVersions(v); });
    ASSERT_TRUE(e);
    EXPECT_STREQ(e->what(), "Checksum failed");
    EXPECT_EQ(sentFrames().size(), 1u);
    EXPECT_EQ(log.count("Timeout occured (0x14), retrying read"), 0);
}

// One error reply to a setter leads to exactly one resend. When that resend is acknowledged, the
// call returns normally and logs nothing.
TEST_F(ExchangeTest, SetterResendsOnceAfterAnErrorReplyAndSucceeds)
{
    controller().inject(CommandInjection::errorReply(kResetFuses, 5));

    // The value 0xFE is the code of the acknowledged reply that resetFuses returns.
    EXPECT_EQ(link.resetFuses(2).code, 0xFE);

    // The extra parentheses keep the comma inside the braced list from splitting the macro's
    // arguments.
    EXPECT_EQ(sentCodes(), (Bytes{0xA0, 0xA0}));
    EXPECT_TRUE(log.records.empty());
    // Only the acknowledged resend is applied, so fuse 2 records one reset and not two.
    EXPECT_EQ(controller().state().fuses[2].resets, 1u);
}

// This injection also rejects the resend, so the second error reply ends the call with kind 1.
TEST_F(ExchangeTest, SetterFailsWhenTheResendIsRejectedToo)
{
    controller().inject(CommandInjection::errorReply(kResetFuses, 5, 1, 2));

    const CLinkException e = linkFailure([&] { link.resetFuses(2); });

    EXPECT_EQ(e.getCode(), 1);
    EXPECT_STREQ(e.what(), "Invalid response received from interface");
    EXPECT_EQ(sentCodes(), (Bytes{0xA0, 0xA0}));
    // The log prints the rejected reply: command ff and data bytes 0 and 5.
    EXPECT_EQ(log.at(wxLOG_Error),
              std::vector<std::string>{"Failed to reset fuses. Response received: Command: ff | Data: 0 5 "});
}

// Error data 19 is the one that triggers the EEPROM-error query 0xF8. When both sends are rejected
// this way, the query runs once after each of them and once more in the final step, which produces
// the kind 0 text.
TEST_F(ExchangeTest, PersistentEepromErrorFetchesTheEepromErrorThreeTimes)
{
    controller().inject(CommandInjection::errorReply(kSetFilters, 19, 1, 2));
    qorcode::FilterParameters record;
    record.filterNumber = 3;
    record.hasE = 1;
    record.valueE = 1;

    // The one-record call passes a pointer to a single FilterParameters together with a count of
    // 1.
    const CLinkException e = linkFailure([&] { link.setFilterParameters(1, &record); });

    EXPECT_EQ(e.getCode(), 0);
    EXPECT_STREQ(e.what(), "Link error received from interface: Failed to set filter parameters: EEPROM error");
    // After the first reply, after the resend, and in the EEPROM-error step.
    EXPECT_EQ(sentCodes(), (Bytes{0x4C, 0xF8, 0x4C, 0xF8, 0xF8}));
    // There is one log record per EEPROM query, and nothing else is logged.
    EXPECT_EQ(log.count("Eeeprom Error: Write Error"), 3);
    EXPECT_EQ(log.records.size(), 3u);
}

// After an EEPROM-error reply, the error is fetched once and the command is resent. The
// acknowledged resend makes the call succeed.
TEST_F(ExchangeTest, EepromErrorThenAcknowledgedResendSucceeds)
{
    controller().inject(CommandInjection::errorReply(kThreeWire, 19));

    EXPECT_EQ(link.setThreeWireConfiguration(0, 3, 1).code, 0xFE);

    EXPECT_EQ(sentCodes(), (Bytes{0xAD, 0xF8, 0xAD}));
    EXPECT_EQ(log.count("Eeeprom Error: Write Error"), 1);
}

// A getter does not resend. On error 19 it queries the EEPROM error once and then throws kind 0
// with the command's own text.
TEST_F(ExchangeTest, GetterWithEepromErrorFetchesItOnceAndThrowsKind0)
{
    controller().inject(CommandInjection::errorReply(kFuseState, 19));
    // The value 0xAA is a sentinel: finding it unchanged afterwards shows the output argument is
    // not written on failure.
    uint8_t state = 0xAA;

    const CLinkException e = linkFailure([&] { link.getFuseState(0, state); });

    EXPECT_EQ(e.getCode(), 0);
    EXPECT_STREQ(e.what(), "Link error received from interface: Failed to get fuse state: EEPROM error");
    EXPECT_EQ(sentCodes(), (Bytes{0xA5, 0xF8}));
    EXPECT_EQ(state, 0xAA);
}

// An error other than 19 skips the EEPROM query and is treated as an unexpected reply. The call
// logs it and throws kind 1.
TEST_F(ExchangeTest, GetterWithOtherErrorIsAnUnexpectedReply)
{
    controller().inject(CommandInjection::errorReply(kFuseState, 4));
    uint8_t state = 0;

    const CLinkException e = linkFailure([&] { link.getFuseState(0, state); });

    EXPECT_EQ(e.getCode(), 1);
    EXPECT_EQ(sentCodes(), Bytes{0xA5});
    EXPECT_EQ(log.at(wxLOG_Error),
              std::vector<std::string>{"Failed to get fuse state. Response received: Command: ff | Data: 0 4 "});
}

// checkConfigurationFault does not query the EEPROM even for error 19. The log prints the data in
// hex, so 19 appears as 13.
TEST_F(ExchangeTest, PlainGetterSkipsTheEepromStep)
{
    controller().inject(CommandInjection::errorReply(kConfigurationFault, 19));

    EXPECT_EQ(linkFailure([&] { link.checkConfigurationFault(); }).getCode(), 1);

    EXPECT_EQ(sentCodes(), Bytes{0x92});
    EXPECT_EQ(log.count("Failed to check Configuration Fault.. Response received: Command: ff | Data: 0 13 "), 1);
}

// disableOutput rejects an error reply after the single exchange, without resending.
TEST_F(ExchangeTest, OutputSwitchIsExchangeRWithoutResend)
{
    controller().inject(CommandInjection::errorReply(kDisableOutput, 5));

    EXPECT_EQ(linkFailure([&] { link.disableOutput(1); }).getCode(), 1);

    EXPECT_EQ(sentCodes(), Bytes{0x13});
    EXPECT_EQ(log.count("Failed to disable output. Response received: Command: ff | Data: 0 5 "), 1);
    // The rejected command leaves output 1 enabled in the simulated controller.
    EXPECT_FALSE(controller().state().outputDisabled[1]);
}

// Here the EEPROM query itself gets a foreign reply code 0x42. Its own kind 1 failure is the one
// that reaches the caller, instead of the kind 0 EEPROM text.
TEST_F(ExchangeTest, FailingEepromQueryReplacesTheCommandsOwnFailure)
{
    controller().inject(CommandInjection::errorReply(kFuseState, 19));
    controller().inject(CommandInjection::wrongCode(kLastEepromError, 0x42));
    uint8_t state = 0;

    const CLinkException e = linkFailure([&] { link.getFuseState(0, state); });

    EXPECT_EQ(e.getCode(), 1);
    ASSERT_EQ(log.at(wxLOG_Error).size(), 1u);
    // Only the query's failure is logged, showing code 42 and data 7 in hex.
    EXPECT_EQ(log.at(wxLOG_Error)[0], "Failed to get last eeprom error.. Response received: Command: 42 | Data: 7 ");
}

// A versions reply carrying a different command code throws kind 0 with the command's text and
// writes no log record.
TEST_F(ExchangeTest, VersionsWithAnotherCodeIsKind0WithoutLogging)
{
    controller().inject(CommandInjection::wrongCode(kVersions, 0x15));
    qorcode::DeviceVersions v;

    const CLinkException e = linkFailure([&] { link.getVersions(v); });

    EXPECT_EQ(e.getCode(), 0);
    EXPECT_STREQ(e.what(), "Link error received from interface: Failed to get versions.");
    EXPECT_TRUE(log.records.empty());
}

// The reply is for channel 3 while channel 2 was asked for. That mismatch is reported as kind 0
// with its own text and is not logged.
TEST_F(ExchangeTest, FuseParametersOfAnotherChannelIsKind0WithoutLogging)
{
    controller().inject(CommandInjection::wrongChannel(kFuseParameters, 3));
    qorcode::FuseParameters p;

    const CLinkException e = linkFailure([&] { link.getFuseParameters(2, p); });

    EXPECT_EQ(e.getCode(), 0);
    EXPECT_STREQ(e.what(),
                 "Link error received from interface: Failed to get fuse parameters: Wrong channel received");
    EXPECT_TRUE(log.records.empty());
}

// resetDevice accepts an error reply as success and sends only the reset code 0x01.
TEST_F(ExchangeTest, ResetDeviceTakesAnErrorReplyAsSuccess)
{
    // The reset command is the simulator's own, so the error reply is set there.
    sim().setHandler('S', kReset, [](const vucansim::Frame&) { return vucansim::Simulator::errorReply(5); });
    EXPECT_NO_THROW(link.resetDevice());
    EXPECT_EQ(sentCodes(), Bytes{0x01});
}

// A reply with code 0 makes resetDevice fail with kind 1. The log shows code 0 and data 7.
TEST_F(ExchangeTest, ResetDeviceFailsOnlyOnReplyCodeZero)
{
    sim().setHandler('S', kReset, [](const vucansim::Frame&) { return vucansim::Simulator::reply(0x00, {0x07}); });

    EXPECT_EQ(linkFailure([&] { link.resetDevice(); }).getCode(), 1);
    EXPECT_EQ(log.count("Failed to reset device.. Response received: Command: 0 | Data: 7 "), 1);
}

// ---- filter records ----

std::vector<qorcode::FilterParameters> records(unsigned count, bool everyValue)
{
    // Record i gets filter number i and E value i + 1. Each record encodes to three bytes: number,
    // mask and E. With everyValue it also sets A to D, which makes it thirteen bytes.
    std::vector<qorcode::FilterParameters> out(count);
    for (unsigned i = 0; i < count; ++i) {
        out[i].filterNumber = static_cast<uint8_t>(i);
        out[i].hasE = 1;
        out[i].valueE = static_cast<uint8_t>(i + 1);
        if (everyValue)
            out[i].hasA = out[i].hasB = out[i].hasC = out[i].hasD = 1;
    }
    return out;
}

// The record count is checked before encoding, so nine records throw kind 0 and no report reaches
// the simulator.
TEST_F(ExchangeTest, NineFilterRecordsAreRefusedBeforeAnythingIsSent)
{
    const auto r = records(9, false);
    const CLinkException e = linkFailure([&] { link.setFilterParameters(9, r.data()); });

    EXPECT_EQ(e.getCode(), 0);
    EXPECT_STREQ(e.what(), "Link error received from interface: Too many sets of filter parameters for a single command");
    EXPECT_TRUE(sim().hostReports().empty());
}

// Eight small records need 1 + 8 × 3 = 25 payload bytes, which fits in a single frame.
TEST_F(ExchangeTest, EightSmallRecordsFitTheirArea)
{
    const auto r = records(8, false);
    link.setFilterParameters(8, r.data());

    ASSERT_EQ(sim().hostFrames().size(), 1u);
    EXPECT_EQ(sim().hostFrames()[0].frame.payload.size(), 25u);
    // The last record, number 7, carries E = 8, which shows it reached the controller intact.
    EXPECT_EQ(controller().state().filters[7].e, 8);
}

TEST_F(ExchangeTest, RecordsThatOverflowTheAreaAreRefusedBeforeSending)
{
    // 1 + 5 × 13 = 66 bytes would not fit the controller's 64-byte area; 1 + 4 × 13 = 53 does.
    const auto five = records(5, true);
    // The oversized set is refused before sending, and only after that is the four-record set
    // sent.
    const CLinkException e = linkFailure([&] { link.setFilterParameters(5, five.data()); });
    EXPECT_EQ(e.getCode(), 0);
    EXPECT_TRUE(sim().hostReports().empty());

    const auto four = records(4, true);
    EXPECT_NO_THROW(link.setFilterParameters(4, four.data()));
    ASSERT_EQ(sim().hostFrames().size(), 1u);
    EXPECT_EQ(sim().hostFrames()[0].frame.payload.size(), 53u);
}

// ---- untriggered filters ----

TEST_F(ExchangeTest, UntriggeredFiltersAreCopiedAfterTheCount)
{
    // The simulated list is returned in the same order, after the count.
    state([](vucansim::ControllerState& s) { s.untriggeredFilters = {11, 43}; });
    uint8_t count = 0;
    // The list is zero-filled so that list[2] == 0 proves nothing is written beyond the reported
    // count.
    uint8_t list[64] = {};

    link.getUntriggeredFilters(count, list);

    EXPECT_EQ(count, 2);
    EXPECT_EQ(list[0], 11);
    EXPECT_EQ(list[1], 43);
    EXPECT_EQ(list[2], 0);
}

// The controller holds 70 filters numbered 1 to 70. The call stores 64 of them and logs the full
// count.
TEST_F(ExchangeTest, MoreThan64UntriggeredFiltersKeepTheFirst64AndLogTheRealCount)
{
    state([](vucansim::ControllerState& s) {
        s.untriggeredFilters.clear();
        for (uint8_t i = 1; i <= 70; ++i)
            s.untriggeredFilters.push_back(i);
    });
    uint8_t count = 0;
    // The eight extra zeroed entries act as a guard for writes beyond the caller's 64.
    uint8_t list[64 + 8] = {};

    link.getUntriggeredFilters(count, list);

    EXPECT_EQ(count, 64);
    // Because the filters are numbered from 1, entry 63 holds filter 64.
    EXPECT_EQ(list[63], 64);
    EXPECT_EQ(list[64], 0) << "written past the caller's 64 entries";
    EXPECT_EQ(log.count("Controller reported 70 untriggered filters, keeping the first 64"), 1);
}

// A count that is larger than the payload can supply throws kind 1 before count is written, so
// count keeps its 0.
TEST_F(ExchangeTest, UntriggeredCountAbovePayloadIsAnInvalidResponse)
{
    state([](vucansim::ControllerState& s) { s.untriggeredFilters = {1, 2, 3, 4, 5}; });
    controller().inject(CommandInjection::shortPayload(kUntriggeredFilters, 3)); // count 5, two numbers
    uint8_t count = 0;
    uint8_t list[64] = {};

    EXPECT_EQ(linkFailure([&] { link.getUntriggeredFilters(count, list); }).getCode(), 1);
    EXPECT_EQ(count, 0);
}

// ---- replies shorter than what an operation reads ----

struct ShortCase {
    const char* name;
    uint8_t code;
    uint8_t keep; ///< payload bytes left, one short of what the operation reads
    // Each call runs one operation against the link, with any outputs held in locals of the
    // lambda.
    std::function<void(qorcode::vuCANInterface&)> call;
};

// PrintTo lets gtest print a case by its name rather than by its raw fields.
void PrintTo(const ShortCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each entry pairs a reply code with a payload one byte shorter than its operation reads. For
// example, the filter reply decodes offsets up to 32, so 32 bytes are kept. The adc and voltage
// entries both use the reply code 0x12.
const ShortCase kShortCases[] = {
    {"versions", 0x14, 9, [](qorcode::vuCANInterface& l) { qorcode::DeviceVersions v; l.getVersions(v); }},
    {"datapack", 0x4F, 11, [](qorcode::vuCANInterface& l) { uint8_t d[12]; l.getDatapackInformation(d); }},
    {"adc", 0x12, 4, [](qorcode::vuCANInterface& l) { l.getADCInputValue(0); }},
    {"temperature", 0x1E, 1, [](qorcode::vuCANInterface& l) { int16_t t; l.getTemperature(t); }},
    {"fuseAverage", 0xA4, 4, [](qorcode::vuCANInterface& l) { uint32_t v; l.getFuseAverageCurrent(0, v); }},
    {"fuseState", 0xA5, 1, [](qorcode::vuCANInterface& l) { uint8_t v; l.getFuseState(0, v); }},
    {"fusePeak", 0xA6, 4, [](qorcode::vuCANInterface& l) { uint32_t v; l.getFuseMaxCurrent(0, v); }},
    {"fuseAccumulated", 0xA7, 4, [](qorcode::vuCANInterface& l) { uint32_t v; l.getFuseSlowBlowMaxAccumulated(0, v); }},
    {"fuseParameters", 0xA8, 12, [](qorcode::vuCANInterface& l) { qorcode::FuseParameters p; l.getFuseParameters(0, p); }},
    {"filter", 0x4B, 32, [](qorcode::vuCANInterface& l) { qorcode::FilterParameters f; l.getFilterParameters(1, f); }},
    {"fault", 0x92, 0, [](qorcode::vuCANInterface& l) { l.checkConfigurationFault(); }},
    {"untriggered", 0x91, 0, [](qorcode::vuCANInterface& l) { uint8_t n, list[64]; l.getUntriggeredFilters(n, list); }},
    {"eepromError", 0xF8, 0, [](qorcode::vuCANInterface& l) { l.getLastEepromError(); }},
    {"status", 0x0C, 3, [](qorcode::vuCANInterface& l) { l.getStatus(); }},
    {"voltage", 0x12, 4, [](qorcode::vuCANInterface& l) { l.readVoltage(0); }},
    {"diagBusValue", 0x3C, 1, [](qorcode::vuCANInterface& l) { l.diagBusCommand3C(); }},
    {"serialInfoBlock", 0x09, 8, [](qorcode::vuCANInterface& l) { wxString s; l.getSerialNumber(s); }},
};

class ShortReplyTest : public CommandTest, public ::testing::WithParamInterface<ShortCase> {};

// Whatever the operation, a truncated payload must give kind 1 rather than a read beyond the
// received bytes.
TEST_P(ShortReplyTest, IsAnInvalidResponseNeverAReadPastThePayload)
{
    controller().inject(CommandInjection::shortPayload(GetParam().code, GetParam().keep, 1, 0));

    const CLinkException e = linkFailure([&] { GetParam().call(link); });

    EXPECT_EQ(e.getCode(), 1);
    // getSerialNumber sends one frame before the one whose reply is cut short, so the 0x09 case
    // expects two frames.
    EXPECT_EQ(sentFrames().size(), GetParam().code == 0x09 ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Replies, ShortReplyTest, ::testing::ValuesIn(kShortCases),
                         testsupport::CaseName());

// The handlers answer the three 'T' debug commands with 49, 23 and 0 bytes, each too short. Every
// call throws kind 1, and no "Function Stack:" line is logged from a partial reply.
TEST_F(ExchangeTest, BootloaderDebugRepliesShorterThanReadAreInvalid)
{
    sim().setHandler('T', kFunctionStack,
                     [](const vucansim::Frame&) { return vucansim::Simulator::reply(kFunctionStack, Bytes(49, 1)); });
    sim().setHandler('T', kConfigurationRegisters, [](const vucansim::Frame&) {
        return vucansim::Simulator::reply(kConfigurationRegisters, Bytes(23, 1));
    });
    sim().setHandler('T', kBootStatus,
                     [](const vucansim::Frame&) { return vucansim::Simulator::reply(kBootStatus, {}); });

    EXPECT_EQ(linkFailure([&] { link.getFunctionStack(); }).getCode(), 1);
    EXPECT_EQ(linkFailure([&] { link.getConfigurationRegisters(); }).getCode(), 1);
    EXPECT_EQ(linkFailure([&] { link.getBootloaderStatus(); }).getCode(), 1);
    EXPECT_EQ(log.count("Function Stack:"), 0);
}

} // namespace
} // namespace cmdtest
