// Which texts of the command sets go through the message catalog and which are used as written: a catalog that
// "translates" every one of them shows the difference.
#include "link/CommandCodes.h"
#include "tests/commands/CommandTestSupport.h"
#include "tests/support/Failures.h"
#include "tests/support/MemoryCatalog.h"

#include <wx/translation.h>

namespace cmdtest {
namespace {

using testsupport::CatalogEntries;

using qorcode::cmd::kBlinkCodeStatus;
using qorcode::cmd::kFuseState;
using qorcode::cmd::kKLineStates;
using qorcode::cmd::kReadEncryptedValues;
using qorcode::cmd::kReset;
using qorcode::cmd::kResetFuses;
using qorcode::cmd::kVersions;

/// Every text gets the translation "DE:<text>", those that must stay as written included.
const char* const kTexts[] = {
    // looked up
    "Receive timeout", "Unknown link error", "Failed to reset fuses", "Failed to get fuse state",
    "Failed to read from interface", "Communications error", "Ok", "K-Line bus not powered",
    "Failed to get versions.",
    // used as written
    "Port not opened", "EEPROM error", "auth error", "Board not powered", "Eeeprom Error: Write Error",
    "Failed to reset interface", "Failed to get blink code status", "K-line diag failed",
};

// Installs a catalog mapping each of kTexts to "DE:" plus the text, so any looked-up text shows
// the prefix and any text used as written does not.
class TranslatedTest : public CommandTest {
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        CatalogEntries entries;
        for (const char* text : kTexts)
            entries.push_back({text, std::string("DE:") + text});
        ASSERT_TRUE(testsupport::useGermanCatalog(entries));
    }
    void TearDown() override
    {
        // Removes the catalog before the base teardown, so no later test runs with it.
        wxTranslations::Set(nullptr);
        CommandTest::TearDown();
    }
};

TEST_F(TranslatedTest, LinkErrorTextsMarkedForTheCatalogAreLookedUp)
{
    // Link errors 4 and 2 are looked up; 12, 19 and 0xD1 come back unchanged, although the catalog
    // holds their texts.
    EXPECT_EQ(wxString(link.getLinkErrorText(4)), "DE:Receive timeout");
    EXPECT_EQ(wxString(link.getLinkErrorText(2)), "DE:Unknown link error");
    EXPECT_EQ(wxString(link.getLinkErrorText(12)), "Port not opened");
    EXPECT_EQ(wxString(link.getLinkErrorText(19)), "EEPROM error");
    EXPECT_EQ(wxString(link.getLinkErrorText(0xD1)), "auth error");
}

TEST_F(TranslatedTest, OperationTextIsLookedUpTheEepromTextsAreNot)
{
    // Link error 19 on a fuse reset: the exception joins the looked-up operation text with the
    // EEPROM text as written.
    controller().inject(vucansim::CommandInjection::errorReply(kResetFuses, 19, 1, 0));

    const qorcode::CLinkException e = linkFailure([&] { link.resetFuses(0); });

    EXPECT_EQ(std::string(e.what()),
              "Link error received from interface: DE:Failed to reset fuses: EEPROM error");
    // The detail text goes to the log unchanged.
    EXPECT_EQ(log.count("Eeeprom Error: Write Error"), 3);
}

TEST_F(TranslatedTest, UnexpectedReplyIsLoggedWithTheLookedUpText)
{
    controller().inject(vucansim::CommandInjection::errorReply(kFuseState, 4));
    uint8_t state = 0;

    linkFailure([&] { link.getFuseState(0, state); });

    // The logged line starts with the looked-up operation text and appends the reply as received.
    EXPECT_EQ(log.count("DE:Failed to get fuse state. Response received: Command: ff | Data: 0 4 "), 1);
}

TEST_F(TranslatedTest, VersionsFailureCarriesTheLookedUpText)
{
    // A reply code other than the versions command's makes getVersions fail with its looked-up
    // text.
    controller().inject(vucansim::CommandInjection::wrongCode(kVersions, 0x15));
    qorcode::DeviceVersions v;
    EXPECT_STREQ(linkFailure([&] { link.getVersions(v); }).what(),
                 "Link error received from interface: DE:Failed to get versions.");
}

TEST_F(TranslatedTest, InterfaceTexts)
{
    wxString text;
    link.diagBusCommand32(text, 1); // the controller answers with link error 4
    EXPECT_EQ(text, "DE:Receive timeout");
    // With no diagnostic-bus error, the text becomes the looked-up communications error instead of
    // link error 4's text.
    state([](vucansim::ControllerState& s) { s.diagBusError = 0; });
    link.diagBusCommand32(text, 1);
    EXPECT_EQ(text, "DE:Communications error");

    wxString first, second;
    // K-line states 0 and 3 give the looked-up Ok and not-powered texts.
    state([](vucansim::ControllerState& s) { s.kLineStates = {0, 3}; });
    link.kLineStatesText(link.diagnoseKLine(), first, second);
    EXPECT_EQ(first, "DE:Ok");
    EXPECT_EQ(second, "DE:K-Line bus not powered");

    // A short payload makes readEncryptedValues throw with the looked-up read-failure text.
    controller().inject(vucansim::CommandInjection::shortPayload(kReadEncryptedValues, 10));
    int32_t a, b;
    const auto e = testsupport::failure<zelutil::IOException>([&] { link.readEncryptedValues(&a, &b); });
    ASSERT_TRUE(e);
    EXPECT_STREQ(e->what(), "DE:Failed to read from interface");
}

TEST_F(TranslatedTest, FixedTextsStayAsWritten)
{
    // Self-test result 6 fails with its text as written.
    state([](vucansim::ControllerState& s) { s.selfTestResult = 6; });
    EXPECT_STREQ(linkFailure([&] { link.selfTest(); }).what(), "Board not powered");

    controller().inject(vucansim::CommandInjection::wrongCode(kBlinkCodeStatus, 0x40));
    EXPECT_STREQ(linkFailure([&] { link.getBlinkCodeStatus(); }).what(), "Failed to get blink code status");

    // 'S' is 0x53. The reset fails with link error 4, yet the exception carries the fixed reset
    // text rather than the looked-up Receive timeout.
    sim().setHandler('S', kReset, [](const vucansim::Frame&) { return vucansim::Simulator::errorReply(4); });
    EXPECT_STREQ(linkFailure([&] { link.resetInterface(); }).what(), "Failed to reset interface");

    // A short K-line reply gives the fixed diagnostic text unchanged.
    controller().inject(vucansim::CommandInjection::shortPayload(kKLineStates, 1));
    const auto e = testsupport::failure<zelutil::IOException>([&] { link.diagnoseKLine(); });
    ASSERT_TRUE(e);
    EXPECT_STREQ(e->what(), "K-line diag failed");
}

} // namespace
} // namespace cmdtest
