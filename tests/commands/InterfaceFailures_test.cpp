// How the interface's own commands fail: an error reply becomes kind 0 with the link error text (or without
// it), a foreign reply kind 1 or the command's fixed text; nothing is resent at this level.
#include "link/CommandCodes.h"
#include "tests/commands/CommandTestSupport.h"
#include "tests/support/CaseName.h"
#include "tests/support/Failures.h"

namespace cmdtest {
namespace {

using qorcode::vuCANInterface;
using vucansim::CommandInjection;

using qorcode::cmd::kDiagBus32;
using qorcode::cmd::kDiagBus33;
using qorcode::cmd::kDiagBus35;
using qorcode::cmd::kDiagBus36;
using qorcode::cmd::kDiagBus3C;
using qorcode::cmd::kDiagBus3E;
using qorcode::cmd::kReadEncryptedValues;
using qorcode::cmd::kReadInfoBlock;
using qorcode::cmd::kReadVoltage;
using qorcode::cmd::kReset;
using qorcode::cmd::kSelfTest;
using qorcode::cmd::kSerialNumber;
using qorcode::cmd::kStatusByte;
using qorcode::cmd::kWriteEncryptedValue;

// Each case pairs one injected fault and one call with the exception kind and exact message that
// must result.
struct FailureCase {
    const char* name;
    CommandInjection fault;
    std::function<void(vuCANInterface&)> call;
    int code;         ///< the link exception's code
    const char* what; ///< its message
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

// This text follows error data 4 for most commands in the table below.
const char kReceiveTimeout[] = "Link error received from interface: Receive timeout";

// Error replies give kind 0, whose text follows the error data: 4 gives Receive timeout, 0xD1
// gives auth error, and 5 on the info block gives Serial number corrupt. Foreign codes give kind
// 1, except for the status byte, which gives kind 0 with the bare prefix.
const FailureCase kFailures[] = {
    {"statusByteForeignCodeIsKind0WithoutText", CommandInjection::wrongCode(kStatusByte, 0x04),
     [](vuCANInterface& l) {
         uint8_t b;
         l.getStatusByte(&b);
     },
     0, "Link error received from interface"},
    {"serialErrorReply", CommandInjection::errorReply(kSerialNumber, 4),
     [](vuCANInterface& l) {
         wxString s;
         l.getSerialNumber(s);
     },
     0, kReceiveTimeout},
    {"serialForeignCode", CommandInjection::wrongCode(kSerialNumber, 0x05),
     [](vuCANInterface& l) {
         wxString s;
         l.getSerialNumber(s);
     },
     1, "Invalid response received from interface"},
    {"serialInfoBlockErrorReply", CommandInjection::errorReply(kReadInfoBlock, 5),
     [](vuCANInterface& l) {
         wxString s;
         l.getSerialNumber(s);
     },
     0, "Link error received from interface: Serial number corrupt"},
    {"infoBlockErrorReply", CommandInjection::errorReply(kReadInfoBlock, 4),
     [](vuCANInterface& l) {
         zelutil::CBuffer out;
         l.readInfoBlock(0, out);
     },
     0, kReceiveTimeout},
    {"voltageErrorReply", CommandInjection::errorReply(kReadVoltage, 4), [](vuCANInterface& l) { l.readVoltage(0); },
     0, kReceiveTimeout},
    {"encryptedValuesErrorReply", CommandInjection::errorReply(kReadEncryptedValues, 0xD1),
     [](vuCANInterface& l) {
         int32_t a, b;
         l.readEncryptedValues(&a, &b);
     },
     0, "Link error received from interface: auth error"},
    {"diagBus33ErrorReply", CommandInjection::errorReply(kDiagBus33, 4),
     [](vuCANInterface& l) { l.diagBusCommand33(1, 2, 3, 4); }, 0, kReceiveTimeout},
    {"diagBus35ErrorReply", CommandInjection::errorReply(kDiagBus35, 4),
     [](vuCANInterface& l) {
         const uint8_t d = 1;
         l.diagBusCommand35(&d, 1);
     },
     0, kReceiveTimeout},
    {"diagBusDataErrorReply", CommandInjection::errorReply(kDiagBus35, 4),
     [](vuCANInterface& l) {
         const uint8_t d = 1;
         l.sendDiagBusData(&d, 1);
     },
     0, kReceiveTimeout},
    {"diagBus36ErrorReply", CommandInjection::errorReply(kDiagBus36, 4),
     [](vuCANInterface& l) { l.diagBusCommand36(); }, 0, kReceiveTimeout},
    {"diagBus3CErrorReply", CommandInjection::errorReply(kDiagBus3C, 4),
     [](vuCANInterface& l) { l.diagBusCommand3C(); }, 0, kReceiveTimeout},
    {"diagBus3CForeignCode", CommandInjection::wrongCode(kDiagBus3C, 0x3D),
     [](vuCANInterface& l) { l.diagBusCommand3C(); }, 1, "Invalid response received from interface"},
    {"diagBus3EErrorReply", CommandInjection::errorReply(kDiagBus3E, 4),
     [](vuCANInterface& l) { l.diagBusCommand3E(1, 2); }, 0, kReceiveTimeout},
    {"diagBus32ErrorReplyWithoutItsCode", CommandInjection::shortPayload(kDiagBus32, 1),
     [](vuCANInterface& l) {
         wxString t;
         l.diagBusCommand32(t, 1);
     },
     1, "Invalid response received from interface"},
};

class InterfaceFailureTest : public CommandTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(InterfaceFailureTest, FailsWithItsKindAndText)
{
    controller().inject(GetParam().fault);
    // Frames already sent before the call are counted first, so the check below sees only this
    // call's frames.
    const size_t before = sentFrames().size();

    const qorcode::CLinkException e = linkFailure([&] { GetParam().call(link); });

    EXPECT_EQ(e.getCode(), GetParam().code);
    EXPECT_STREQ(e.what(), GetParam().what);
    // The faulted command is requested exactly once, which shows the failure is not retried at
    // this level.
    EXPECT_EQ(controller().requests('S', GetParam().fault.code), 1u) << "not resent";
    EXPECT_GT(sentFrames().size(), before);
}

INSTANTIATE_TEST_SUITE_P(Commands, InterfaceFailureTest, ::testing::ValuesIn(kFailures),
                         testsupport::CaseName());

// An error reply to resetInterface throws kind -1 with a fixed text after the single reset frame.
TEST_F(CommandTest, InterfaceResetNotAcknowledgedFailsWithItsText)
{
    sim().setHandler('S', kReset, [](const vucansim::Frame&) { return vucansim::Simulator::errorReply(4); });

    const qorcode::CLinkException e = linkFailure([&] { link.resetInterface(); });

    EXPECT_EQ(e.getCode(), -1);
    EXPECT_STREQ(e.what(), "Failed to reset interface");
    EXPECT_EQ(sentCodes(), Bytes{0x01});
}

// This reply is not treated as an acknowledgement. It surfaces as a plain IOException with code
// -1, not as a link exception.
TEST_F(CommandTest, EncryptedValueNotAcknowledgedIsAPortFailure)
{
    controller().inject(CommandInjection::wrongCode(kWriteEncryptedValue, kWriteEncryptedValue));
    const auto e = testsupport::plainFailure<zelutil::IOException>([&] { link.writeEncryptedValue(3); });
    ASSERT_TRUE(e);
    EXPECT_STREQ(e->what(), "Failed to read from interface");
    EXPECT_EQ(e->getCode(), -1);
}

// Self-test result 3 is given with a two-byte payload. Reading the missing reason byte trips the
// buffer's range check, which throws a plain zelutil::Exception with code -1.
TEST_F(CommandTest, FailedSelfTestWithoutItsReasonByteIsTheBufferIndexError)
{
    state([](vucansim::ControllerState& s) { s.selfTestResult = 3; });
    controller().inject(CommandInjection::shortPayload(kSelfTest, 2));
    const auto e = testsupport::plainFailure<zelutil::Exception>([&] { link.selfTest(); });
    ASSERT_TRUE(e);
    EXPECT_STREQ(e->what(), "buffer index out of range");
    EXPECT_EQ(e->getCode(), -1);
}

} // namespace
} // namespace cmdtest
