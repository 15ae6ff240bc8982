// Each controller operation with its exchange (R or S), its reply check (E then A, E then G, or plain G) and its
// failure text, driven through the same three faulty replies: the EEPROM error, another link error, and a reply
// that carries a foreign code.
#include "link/CommandCodes.h"
#include "tests/commands/CommandTestSupport.h"
#include "tests/support/CaseName.h"
#include "tests/support/Failures.h"

namespace cmdtest {
namespace {

using qorcode::CLinkException;
using qorcode::vuCANInterface;

using qorcode::cmd::kBootStatus;
using qorcode::cmd::kConfigurationFault;
using qorcode::cmd::kConfigurationRegisters;
using qorcode::cmd::kDatapackInfo;
using qorcode::cmd::kDisableOutput;
using qorcode::cmd::kFunctionStack;
using qorcode::cmd::kFuseAccumulated;
using qorcode::cmd::kFuseAverage;
using qorcode::cmd::kFuseParameters;
using qorcode::cmd::kFusePeak;
using qorcode::cmd::kFuseState;
using qorcode::cmd::kGetFilter;
using qorcode::cmd::kLastEepromError;
using qorcode::cmd::kReadVoltage;
using qorcode::cmd::kResetFilters;
using qorcode::cmd::kResetFuses;
using qorcode::cmd::kRestoreDefaults;
using qorcode::cmd::kSetFilters;
using qorcode::cmd::kSetFuseLower;
using qorcode::cmd::kSetFuseMaxCurrent;
using qorcode::cmd::kSetFuseUpper;
using qorcode::cmd::kSetVehicle;
using qorcode::cmd::kStatus;
using qorcode::cmd::kTemperature;
using qorcode::cmd::kThreeWire;
using qorcode::cmd::kUntriggeredFilters;
using qorcode::cmd::kVersions;

// Selects the reply sequence a case expects; each test switches on it to predict the codes sent,
// the exception kind and the error log. Only SetterResent sends its request a second time after an
// error reply, and only PlainGetter skips the 0xF8 EEPROM-error query.
enum class Check {
    SetterResent, ///< exchange S, E, then A
    Setter,       ///< exchange R, E, then A
    Getter,       ///< exchange R, E, then G
    PlainGetter,  ///< exchange R, G without the EEPROM step
};

// One row of the parameterised table. type is the frame type character ('S' or 'T') and code the
// command code; together they pick which requests answerWith faults, and code is also the first
// byte expected from sentCodes(). text is the operation's failure text, which the expected
// exception message and log line embed.
struct OperationCase {
    const char* name;
    uint8_t type;
    uint8_t code;
    Check check;
    const char* text;
    // Runs the operation on the fixture's link; output arguments are locals because every test
    // only looks at the exception the call throws.
    std::function<void(vuCANInterface&)> call;
};

// Lets GoogleTest print a parameter by its name alone in failure output instead of dumping the
// struct, which holds a std::function.
void PrintTo(const OperationCase& c, std::ostream* os)
{
    *os << c.name;
}

// A single filter record, number 12, with only E present and set to 1, so setFilterParameters has
// exactly one value to send.
qorcode::FilterParameters oneFilter()
{
    qorcode::FilterParameters f;
    f.filterNumber = 12;
    f.hasE = 1;
    f.valueE = 1;
    return f;
}

// The 'T' rows are bootloader frames, which answerWith answers through a handler rather than a
// reply fault; every other row uses 'S'.
const OperationCase kOperations[] = {
    {"resetFuses", 'S', kResetFuses, Check::SetterResent, "Failed to reset fuses",
     [](vuCANInterface& l) { l.resetFuses(1); }},
    {"setFuseMaxCurrent", 'S', kSetFuseMaxCurrent, Check::SetterResent, "Failed to set fuse maximum current",
     [](vuCANInterface& l) { l.setFuseMaxCurrent(1, 50); }},
    {"setFuseSlowBlowLowerThreshold", 'S', kSetFuseLower, Check::SetterResent,
     "Failed to set fuse slow blow lower threshold",
     [](vuCANInterface& l) { l.setFuseSlowBlowLowerThreshold(1, 10); }},
    {"setFuseSlowBlowUpperThreshold", 'S', kSetFuseUpper, Check::SetterResent,
     "Failed to set fuse slow blow upper threshold",
     [](vuCANInterface& l) { l.setFuseSlowBlowUpperThreshold(1, 8000000); }},
    {"setFilterParameters", 'S', kSetFilters, Check::SetterResent, "Failed to set filter parameters",
     [](vuCANInterface& l) {
         // setFilterParameters takes a record count and a pointer, so the single record lives in a
         // local for the call.
         const qorcode::FilterParameters f = oneFilter();
         l.setFilterParameters(1, &f);
     }},
    {"resetFilters", 'S', kResetFilters, Check::SetterResent, "Failed to reset filters",
     [](vuCANInterface& l) { l.resetFilters(); }},
    {"restoreDefaults", 'S', kRestoreDefaults, Check::SetterResent, "Failed to restore defaults",
     [](vuCANInterface& l) { l.restoreDefaults(); }},
    {"setThreeWireConfiguration", 'S', kThreeWire, Check::SetterResent, "Failed to set 3-wire configuration.",
     [](vuCANInterface& l) { l.setThreeWireConfiguration(0, 3, 1); }},
    {"setVehicleAndDatapack", 'S', kSetVehicle, Check::Setter, "Failed to set vehicle and datapack selections",
     [](vuCANInterface& l) { l.setVehicleAndDatapack(1, 2); }},
    {"disableOutput", 'S', kDisableOutput, Check::Setter, "Failed to disable output",
     [](vuCANInterface& l) { l.disableOutput(2); }},
    {"getDatapackInformation", 'S', kDatapackInfo, Check::Getter, "Failed to get datapack information",
     [](vuCANInterface& l) {
         uint8_t d[12];
         l.getDatapackInformation(d);
     }},
    {"getADCInputValue", 'S', kReadVoltage, Check::Getter, "Failed to get ADC input values",
     [](vuCANInterface& l) { l.getADCInputValue(7); }},
    {"getFuseAverageCurrent", 'S', kFuseAverage, Check::Getter, "Failed to get fuse average current",
     [](vuCANInterface& l) {
         uint32_t v;
         l.getFuseAverageCurrent(0, v);
     }},
    {"getFuseState", 'S', kFuseState, Check::Getter, "Failed to get fuse state",
     [](vuCANInterface& l) {
         uint8_t v;
         l.getFuseState(0, v);
     }},
    {"getFuseMaxCurrent", 'S', kFusePeak, Check::Getter, "Failed to get fuse max current",
     [](vuCANInterface& l) {
         uint32_t v;
         l.getFuseMaxCurrent(0, v);
     }},
    {"getFuseSlowBlowMaxAccumulated", 'S', kFuseAccumulated, Check::Getter,
     "Failed to get fuse slow blow maximum accumulated value",
     [](vuCANInterface& l) {
         uint32_t v;
         l.getFuseSlowBlowMaxAccumulated(0, v);
     }},
    {"getFuseParameters", 'S', kFuseParameters, Check::Getter, "Failed to get fuse parameters",
     [](vuCANInterface& l) {
         qorcode::FuseParameters p;
         l.getFuseParameters(0, p);
     }},
    {"getFilterParameters", 'S', kGetFilter, Check::Getter, "Failed to get filter parameters.",
     [](vuCANInterface& l) {
         qorcode::FilterParameters f;
         l.getFilterParameters(12, f);
     }},
    {"getTemperature", 'S', kTemperature, Check::PlainGetter, "Failed to get Temperature",
     [](vuCANInterface& l) {
         int16_t t;
         l.getTemperature(t);
     }},
    {"checkConfigurationFault", 'S', kConfigurationFault, Check::PlainGetter, "Failed to check Configuration Fault.",
     [](vuCANInterface& l) { l.checkConfigurationFault(); }},
    {"getUntriggeredFilters", 'S', kUntriggeredFilters, Check::PlainGetter,
     "Failed to get list of untriggered filters.",
     [](vuCANInterface& l) {
         uint8_t n, list[64];
         l.getUntriggeredFilters(n, list);
     }},
    {"getLastEepromError", 'S', kLastEepromError, Check::PlainGetter, "Failed to get last eeprom error.",
     [](vuCANInterface& l) { l.getLastEepromError(); }},
    {"getStatus", 'S', kStatus, Check::PlainGetter, "Failed to get status.", [](vuCANInterface& l) { l.getStatus(); }},
    {"getBootloaderStatus", 'T', kBootStatus, Check::PlainGetter, "Failed to get bootloader status.",
     [](vuCANInterface& l) { l.getBootloaderStatus(); }},
    {"getFunctionStack", 'T', kFunctionStack, Check::PlainGetter, "Failed to get function stack.",
     [](vuCANInterface& l) { l.getFunctionStack(); }},
    {"getConfigurationRegisters", 'T', kConfigurationRegisters, Check::PlainGetter,
     "Failed to get configuration registers.",
     [](vuCANInterface& l) { l.getConfigurationRegisters(); }},
};

// Each OperationCase runs through the three tests below; CommandTest supplies link, sim(),
// state(), the captured log and sentCodes().
class OperationCheckTest : public CommandTest, public ::testing::WithParamInterface<OperationCase> {
protected:
    /// Every request of the operation's code gets this reply (a whole one for the bootloader frames, which the
    /// controller leaves unanswered, else the controller's own reply with its code replaced).
    void answerWith(const vucansim::ReplyFault& fault, const vucansim::Frame& bootloaderReply)
    {
        const OperationCase& op = GetParam();
        // Bootloader frames get bootloaderReply from a handler and no fault, so the early return
        // keeps the injection below for 'S' frames only.
        if (op.type == 'T') {
            sim().setHandler('T', op.code, [bootloaderReply](const vucansim::Frame&) { return bootloaderReply; });
            return;
        }
        // kForever keeps the fault active for the resend as well, so a SetterResent case sees the
        // same faulty reply twice; the 0xF8 EEPROM query has another code and is answered
        // normally.
        vucansim::Match match;
        match.type = op.type;
        match.code = op.code;
        match.times = vucansim::kForever;
        sim().injectReply(match, fault);
    }

    /// The unexpected-reply record: "<text>. Response received: Command: <code> | Data: <bytes>".
    std::string failureLine(const std::string& replyAndData) const
    {
        // For an error reply 19 the expected data reads "0 13 " because each byte is printed in
        // hex without padding and with a trailing space, and 19 is 0x13.
        return std::string(GetParam().text) + ". Response received: Command: " + replyAndData;
    }
};

TEST_P(OperationCheckTest, EepromErrorReply)
{
    const OperationCase& op = GetParam();
    // Error code 19 is the one the link answers with a 0xF8 query, as ErrorReplyCheckers shows;
    // PlainGetter operations do not make that query.
    vucansim::ReplyFault fault;
    fault.linkError = 19;
    answerWith(fault, vucansim::Simulator::errorReply(19));
    // Gives the 0xF8 query a value to report, from which the link builds the logged EEPROM
    // message.
    state([](vucansim::ControllerState& s) { s.lastEepromError = 5; });

    const CLinkException e = linkFailure([&] { op.call(link); });

    // Kind 0 failures wrap the operation text between the link-error prefix and the EEPROM suffix.
    const std::string eepromFailure =
        std::string("Link error received from interface: ") + op.text + ": EEPROM error";
    switch (op.check) {
    case Check::SetterResent:
        // Fetched after the first reply, after the resend and in the EEPROM step.
        EXPECT_EQ(sentCodes(), (Bytes{op.code, 0xF8, op.code, 0xF8, 0xF8}));
        EXPECT_EQ(e.getCode(), 0);
        EXPECT_EQ(std::string(e.what()), eepromFailure);
        // One error log line per 0xF8 query: three here, matching the three 0xF8 codes sent,
        // against one for Setter and Getter.
        EXPECT_EQ(log.at(wxLOG_Error), std::vector<std::string>(3, "Eeeprom Error: Illegal Address"));
        break;
    case Check::Setter:
    case Check::Getter:
        // No resend for these checks, so a single EEPROM query follows the one request.
        EXPECT_EQ(sentCodes(), (Bytes{op.code, 0xF8}));
        EXPECT_EQ(e.getCode(), 0);
        EXPECT_EQ(std::string(e.what()), eepromFailure);
        EXPECT_EQ(log.at(wxLOG_Error), std::vector<std::string>{"Eeeprom Error: Illegal Address"});
        break;
    case Check::PlainGetter:
        // Without the EEPROM step, error 19 is handled like any other error reply: kind 1, a
        // generic message, and a failure line carrying the code as hex 13.
        EXPECT_EQ(sentCodes(), Bytes{op.code});
        EXPECT_EQ(e.getCode(), 1);
        EXPECT_STREQ(e.what(), "Invalid response received from interface");
        EXPECT_EQ(log.at(wxLOG_Error), std::vector<std::string>{failureLine("ff | Data: 0 13 ")});
        break;
    }
}

TEST_P(OperationCheckTest, OtherErrorReply)
{
    const OperationCase& op = GetParam();
    vucansim::ReplyFault fault;
    // Error 5 is not the EEPROM code, so no check makes a 0xF8 query here.
    fault.linkError = 5;
    answerWith(fault, vucansim::Simulator::errorReply(5));

    const CLinkException e = linkFailure([&] { op.call(link); });

    EXPECT_EQ(e.getCode(), 1);
    EXPECT_STREQ(e.what(), "Invalid response received from interface");
    // SetterResent sends the request once more after the error reply before giving up; the other
    // checks fail on the first reply.
    if (op.check == Check::SetterResent)
        EXPECT_EQ(sentCodes(), (Bytes{op.code, op.code}));
    else
        EXPECT_EQ(sentCodes(), Bytes{op.code});
    // 5 is 0x05, printed as "5" since data bytes carry no leading zero.
    EXPECT_EQ(log.at(wxLOG_Error), std::vector<std::string>{failureLine("ff | Data: 0 5 ")});
}

TEST_P(OperationCheckTest, ReplyWithAForeignCodeIsNotResent)
{
    const OperationCase& op = GetParam();
    vucansim::ReplyFault fault;
    // The simulator answers with the controller's own reply under code 0x42, so the data differs
    // per operation; 'T' frames get a fixed two-byte reply under 0x42.
    fault.code = 0x42;
    answerWith(fault, vucansim::Simulator::reply(0x42, {0x01, 0x0A}));

    const CLinkException e = linkFailure([&] { op.call(link); });

    EXPECT_EQ(e.getCode(), 1);
    // A foreign code is not an error reply, so even SetterResent cases send the request only once.
    EXPECT_EQ(sentCodes(), Bytes{op.code});
    const std::vector<std::string> errors = log.at(wxLOG_Error);
    ASSERT_EQ(errors.size(), 1u);
    // rfind at position 0 can only match at the start, so this checks the prefix up to "Data: "
    // and leaves the operation-dependent data bytes unchecked.
    EXPECT_EQ(errors[0].rfind(failureLine("42 | Data: "), 0), 0u) << errors[0];
}

// Each row of kOperations becomes three tests, named by CaseName.
INSTANTIATE_TEST_SUITE_P(Operations, OperationCheckTest, ::testing::ValuesIn(kOperations),
                         testsupport::CaseName());

TEST_F(CommandTest, VersionsErrorReplyIsKind0WithoutTheEepromStep)
{
    // Error 19 on getVersions gives kind 0, yet only 0x14 goes out and nothing is logged: unlike
    // the Setter and Getter checks, getVersions neither queries 0xF8 nor logs the reply.
    controller().inject(vucansim::CommandInjection::errorReply(kVersions, 19));
    qorcode::DeviceVersions v;

    const CLinkException e = linkFailure([&] { link.getVersions(v); });

    EXPECT_EQ(e.getCode(), 0);
    EXPECT_STREQ(e.what(), "Link error received from interface: Failed to get versions.");
    EXPECT_EQ(sentCodes(), Bytes{0x14});
    EXPECT_TRUE(log.records.empty());
}

TEST_F(CommandTest, FrameErrorOnAReReadEndsTheExchangeAtOnce)
{
    vucansim::Match match;
    match.code = kReadVoltage;
    vucansim::ReplyFault fault;
    // Two reads time out before the frame arrives, and flipping the low checksum bit makes that
    // frame fail its check.
    fault.delayReads = 2;
    fault.checksumXor = 0x01;
    sim().injectReply(match, fault);
    // Measured on the test clock, so elapsed time counts the reads: two timeouts make exactly 2 *
    // kReadTimeoutMs, and a third read would add another.
    const int64_t start = clock_.clock().nowMillis();

    const auto e = testsupport::plainFailure<zelutil::IOException>([&] { link.getADCInputValue(0); });
    ASSERT_TRUE(e);
    EXPECT_STREQ(e->what(), "Checksum failed");
    EXPECT_EQ(sentCodes(), Bytes{0x12});
    EXPECT_EQ(clock_.clock().nowMillis() - start, 2 * kReadTimeoutMs) << "no read after the bad frame";
    // 0x12 is the getADCInputValue code, which the retry line names.
    EXPECT_EQ(log.at(wxLOG_Error), std::vector<std::string>{"Timeout occured (0x12), retrying read"});
    EXPECT_EQ(log.count("Response received after 2 timeout(s)"), 0);
}

TEST_F(CommandTest, InterfaceTypeOfTheInterfaceClass)
{
    // A default-constructed C3PinInterface reports type 2 and its class name.
    qorcode::C3PinInterface plain;
    EXPECT_EQ(plain.getInterfaceType(), 2);
    EXPECT_STREQ(plain.getClassName(), "3PinInterface");
}

} // namespace
} // namespace cmdtest
