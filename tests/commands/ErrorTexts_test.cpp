// The text tables: link errors, EEPROM errors, self-test failures and K-line states.
#include "link/CommandCodes.h"
#include "tests/commands/CommandTestSupport.h"
#include "tests/support/Failures.h"

namespace cmdtest {
namespace {

using qorcode::cmd::kKLineStates;
using qorcode::cmd::kLastEepromError;
using qorcode::cmd::kReadMemoryBlock;

// One code and the text expected for it. Each parameterised table below uses this struct.
struct TextCase {
    int code;
    const char* text; ///< null: nothing
};

// Failures print just the code, not the struct's raw bytes.
void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.code;
}

// Builds names such as code208 for 0xD0. Names must be unique within a suite, which holds because
// each table lists each code once.
std::string caseName(const ::testing::TestParamInfo<TextCase>& info)
{
    return "code" + std::to_string(info.param.code);
}

// ---- link error texts ----

const TextCase kLinkErrors[] = {
    {1, "Invalid link command"},
    {3, "No response from controller. Cycle the ignition and try again."},
    {4, "Receive timeout"},
    {5, "Serial number corrupt"},
    {8, "XMODEM transfer error"},
    {9, "Invalid sync byte received"},
    {12, "Port not opened"},
    {13, "Port busy with initialization"},
    {18, "Self test failed"},
    {19, "EEPROM error"},
    {20, "PRNG failure"},
    {0xD0, "invalid key"},
    {0xD1, "auth error"},
    {0, "Unknown link error"},
    {2, "Unknown link error"},
    {6, "Unknown link error"},
    {7, "Unknown link error"},
    {10, "Unknown link error"},
    {11, "Unknown link error"},
    {14, "Unknown link error"},
    {17, "Unknown link error"},
    {21, "Unknown link error"},
    {0xD2, "Unknown link error"},
    {0xFF, "Unknown link error"},
};

class LinkErrorTextTest : public CommandTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(LinkErrorTextTest, TextOfTheCode)
{
    // getLinkErrorText returns a wide string. Wrapping it in wxString lets it compare with the
    // narrow expected text.
    EXPECT_EQ(wxString(link.getLinkErrorText(static_cast<uint8_t>(GetParam().code))), GetParam().text);
}

TEST_P(LinkErrorTextTest, ErrorReplyCarriesTheTextInKind0)
{
    // Every code, unknown ones included, is injected as an error reply to a memory read. Each must
    // come back as kind 0, with the fixed prefix before the table's text.
    controller().inject(
        vucansim::CommandInjection::errorReply(kReadMemoryBlock, static_cast<uint8_t>(GetParam().code)));
    uint8_t block[32];

    const qorcode::CLinkException e = linkFailure([&] { link.readMemoryBlock(block, 0); });

    EXPECT_EQ(e.getCode(), 0);
    EXPECT_EQ(std::string(e.what()), std::string("Link error received from interface: ") + GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Codes, LinkErrorTextTest, ::testing::ValuesIn(kLinkErrors), caseName);

TEST_F(CommandTest, LinkErrorTextStaysValid)
{
    const wchar_t* first = link.getLinkErrorText(4);
    // The pointer from the first call is checked after a second lookup, so the text for 4 must not
    // sit in a buffer the next call overwrites.
    link.getLinkErrorText(3);
    EXPECT_STREQ(first, L"Receive timeout");
}

// ---- EEPROM error texts ----

const TextCase kEepromErrors[] = {
    {1, "Eeeprom Error: Address Not Found"},
    {2, "Eeeprom Error: Page Expired"},
    {3, nullptr},
    {4, "Eeeprom Error: Page Pack Skipped"},
    {5, "Eeeprom Error: Illegal Address"},
    {6, "Eeeprom Error: Page Corrupt"},
    {7, "Eeeprom Error: Write Error"},
    {8, "Eeeprom Error Low Voltage:"},
    {9, "Eeeprom Error:Pack Write Error"},
    {255, "Eeeprom Error: Unknown Error"},
    {0, nullptr},
    {10, nullptr},
    {200, nullptr},
    {254, nullptr},
};

class EepromTextTest : public CommandTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(EepromTextTest, LoggedAtErrorLevelWithTheCodeReturned)
{
    // The code is set in the controller's state, so getLastEepromError reads it through a normal
    // reply.
    state([](vucansim::ControllerState& s) { s.lastEepromError = static_cast<uint8_t>(GetParam().code); });

    EXPECT_EQ(link.getLastEepromError(), GetParam().code);

    // A code with a text is logged once at error level. A code with none (0, 3, 10, 200, 254) must
    // log nothing at all. The code is returned either way.
    if (GetParam().text)
        EXPECT_EQ(log.at(wxLOG_Error), std::vector<std::string>{GetParam().text});
    else
        EXPECT_TRUE(log.records.empty());
}

INSTANTIATE_TEST_SUITE_P(Codes, EepromTextTest, ::testing::ValuesIn(kEepromErrors), caseName);

TEST_F(CommandTest, EepromQueryErrorReplyIsUnexpectedAndNotRepeated)
{
    controller().inject(vucansim::CommandInjection::errorReply(kLastEepromError, 19));

    // An error reply to this query is not decoded as a link error and gives kind 1 instead. The
    // query is not sent again: only 0xF8 appears.
    EXPECT_EQ(linkFailure([&] { link.getLastEepromError(); }).getCode(), 1);
    EXPECT_EQ(sentCodes(), Bytes{0xF8});
    // The logged reply shows command ff and data 0 13, where hex 13 is the injected 19.
    EXPECT_EQ(log.count("Failed to get last eeprom error.. Response received: Command: ff | Data: 0 13 "), 1);
}

// ---- self-test texts ----

const TextCase kSelfTest[] = {
    {1, "F1 stuck low"},
    {2, "K-line stuck low"},
    {3, "F1 does not read low"},
    {4, "K-line does not read low"},
    {5, "F2 does not pull low"},
    {6, "Board not powered"},
    {7, "Invalid mode"},
    {8, "Test stopped"},
    {9, "Unknown error code"},
    {0x80, "Unknown error code"},
};

class SelfTestTextTest : public CommandTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(SelfTestTextTest, FailureCarriesTheTextWithCodeMinus1)
{
    state([](vucansim::ControllerState& s) { s.selfTestResult = static_cast<uint8_t>(GetParam().code); });

    // selfTestResult set to the case's code makes selfTest throw code -1 with that text. 9 and
    // 0x80 fall to the default text.
    const qorcode::CLinkException e = linkFailure([&] { link.selfTest(); });

    EXPECT_EQ(e.getCode(), -1);
    EXPECT_STREQ(e.what(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Codes, SelfTestTextTest, ::testing::ValuesIn(kSelfTest), caseName);

TEST_F(CommandTest, PassingSelfTestReturns)
{
    // A zero result, the controller's default here, passes without throwing.
    EXPECT_NO_THROW(link.selfTest());
}

// ---- K-line texts ----

const TextCase kKLine[] = {
    {0, "Ok"},
    {1, "Stuck low"},
    {2, "Stuck high"},
    {3, "K-Line bus not powered"},
    {4, "No K-Line present"},
    {5, "Unknown state"},
    {255, "Unknown state"},
};

class KLineTextTest : public CommandTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(KLineTextTest, StateTextThroughTheDiagnosis)
{
    const uint8_t stateCode = static_cast<uint8_t>(GetParam().code);
    // Only the first line gets the case's state. The second stays 0, so it must read "Ok" in every
    // case.
    state([stateCode](vucansim::ControllerState& s) { s.kLineStates = {stateCode, 0}; });
    wxString first, second;

    link.kLineStatesText(link.diagnoseKLine(), first, second);

    EXPECT_EQ(first, GetParam().text);
    EXPECT_EQ(second, "Ok");
}

INSTANTIATE_TEST_SUITE_P(States, KLineTextTest, ::testing::ValuesIn(kKLine), caseName);

TEST_F(CommandTest, KLineDiagnosisLogsEvenWithFrameLoggingOff)
{
    state([](vucansim::ControllerState& s) { s.kLineStates = {0, 3}; });

    // The reply code 0x30 and a message-level line with both states are expected without frame
    // logging being switched on.
    const qorcode::Response reply = link.diagnoseKLine();

    EXPECT_EQ(reply.code, 0x30);
    EXPECT_EQ(log.at(wxLOG_Message), std::vector<std::string>{"K-line 1:0 2:3"});
}

TEST_F(CommandTest, KLineReplyWithThreeBytesFails)
{
    vucansim::Match match;
    match.code = kKLineStates;
    vucansim::ReplyFault fault;
    fault.extraPayload = {0x00};
    // extraPayload adds one byte to the K-line reply, giving the three bytes the test names.
    // diagnoseKLine rejects this with an IOException of code -1.
    sim().injectReply(match, fault);

    const auto e = testsupport::failure<zelutil::IOException>([&] { link.diagnoseKLine(); });
    ASSERT_TRUE(e);
    EXPECT_STREQ(e->what(), "K-line diag failed");
    EXPECT_EQ(e->getCode(), -1);
}

// ---- diagnostic-bus outcome text ----

TEST_F(CommandTest, DiagBusQueryTextFromErrorReplyOrCommunicationsError)
{
    wxString text;
    state([](vucansim::ControllerState& s) { s.diagBusError = 4; });
    // diagBusError 4 yields the link-error text for 4. With 0, the text falls back to the generic
    // "Communications error" instead of a table entry.
    link.diagBusCommand32(text, 1);
    EXPECT_EQ(text, "Receive timeout");

    state([](vucansim::ControllerState& s) { s.diagBusError = 0; });
    link.diagBusCommand32(text, 1);
    EXPECT_EQ(text, "Communications error");
}

} // namespace
} // namespace cmdtest
