// The firmware-version check's verdicts and what the connection does with each.
#include "tests/frame/FrameFixture.h"

#include "link/CommandCodes.h"
#include "tests/support/CaseName.h"
#include "update/ui/CUpdater.h"
#include "util/Exception.h"

#include <wx/msgdlg.h>

namespace frametest {
namespace {

using vucansim::ControllerState;

using qorcode::cmd::kConfigurationFault;
using qorcode::cmd::kRestoreDefaults;
using qorcode::cmd::kSetFilters;

/// A version record and the verdict the check must give for it (-1: current).
struct VersionCase {
    // Fields follow the record's "B - C.c - A.a - D.d" layout: aMajor/aMinor and dMajor/dMinor are
    // the A and D parts, while the test keeps B at 3 and C at 0.28.
    const char* name;
    uint32_t product;
    uint8_t aMajor;
    uint16_t aMinor;
    uint8_t dMajor;
    uint16_t dMinor;
    // The exception code the check throws, or -1 when it returns without throwing.
    int code;
};

// Lets the test framework print a case by its name instead of its raw bytes.
void PrintTo(const VersionCase& c, std::ostream* os)
{
    *os << c.name;
}

class FirmwareCheckTest : public FrameTest, public ::testing::WithParamInterface<VersionCase> {};

// Each case sets the product and the version record, runs one tick so the controller is
// identified, then calls the check directly and catches the code it throws.
TEST_P(FirmwareCheckTest, GivesTheVerdictOfTheTables)
{
    const VersionCase& c = GetParam();
    UseProduct(c.product);
    SetVersions(3, 0, 28, c.aMajor, c.aMinor, c.dMajor, c.dMinor);
    // Identify without the check's consequences: answer every box with No and look at the verdict itself.
    Tick();
    // Stays -1 only when the check returns without throwing, which is what the current rows
    // expect.
    int code = -1;
    try {
        frame->CheckFirmwareVersion();
    } catch (const zelutil::Exception& e) {
        code = e.getCode();
    }
    EXPECT_EQ(code, c.code);
}

// The rows sit on either side of each product's accepted versions. For product 4, D 1.8 is
// current, 1.7 gives 0, and 1.9 or 2.8 give 1. For product 0, D 0.20 is current, 0.19 gives 0 and
// 0.21 gives 1. A 0.36 in the same major is still current, but A 1.0 gives 0. Product 5 accepts D
// 1.9, and product 3 gives 0 for D 0.20.
INSTANTIATE_TEST_SUITE_P(
    Tables, FirmwareCheckTest,
    ::testing::Values(VersionCase{"current_row0", 0, 0, 35, 0, 20, -1}, VersionCase{"current_row4", 4, 0, 35, 1, 8, -1},
                      VersionCase{"product4_D1_7", 4, 0, 35, 1, 7, 0}, VersionCase{"product4_D1_9", 4, 0, 35, 1, 9, 1},
                      VersionCase{"product4_D2_8", 4, 0, 35, 2, 8, 1}, VersionCase{"product4_A0_34", 4, 0, 34, 1, 8, 0},
                      VersionCase{"product0_A1_0", 0, 1, 0, 0, 20, 0}, VersionCase{"product0_D0_21", 0, 0, 35, 0, 21, 1},
                      VersionCase{"product0_D0_19", 0, 0, 35, 0, 19, 0},
                      VersionCase{"product0_A0_36_newer_A", 0, 0, 36, 0, 20, -1},
                      VersionCase{"product5_row5", 5, 0, 35, 1, 9, -1}, VersionCase{"product3_D0_20", 3, 0, 35, 0, 20, 0}),
    testsupport::CaseName());

class FirmwareTest : public FrameTest {};

// A 0.34 is one below the 0.35 in the Required line, so a Yes/No box offers the update. The
// scripted No makes the window disconnect, hide and ask the application to exit.
TEST_F(FirmwareTest, CompulsoryUpdateTextAndDeclineExits)
{
    SetVersions(3, 0, 28, 0, 34, 0, 20);
    Answer({wxID_NO});
    Tick();
    ASSERT_EQ(Boxes().size(), 1u);
    const std::string expected =
        "A firmware update is available for your device\n\nIn order to get the best performance out of your vuCAN, it "
        "is essential that the firmware of your vuCAN be updated.\n\nIf you choose not to update at this time, the "
        "application will exit.\n\nDetected: 3 - 0.28 - 0.34 - 0.20\n\nRequired: 3 - 0.28 - 0.35 - 0.20\n\nSerial: "
        "VU1 123 456\n\nWould you like to update your device now?";
    EXPECT_EQ(Boxes()[0].message, expected);
    EXPECT_EQ(Boxes()[0].caption, " ");
    EXPECT_TRUE(Boxes()[0].style & wxYES_NO);
    EXPECT_TRUE(Boxes()[0].style & wxICON_INFORMATION);
    EXPECT_FALSE(Boxes()[0].timerRunning);
    // The box text is also logged at error level, so the line carries the prefix that Logged adds.
    EXPECT_TRUE(WasLogged("Error: " + expected));
    EXPECT_FALSE(frame->IsConnected());
    EXPECT_FALSE(frame->IsShown());
    // At least one exit request, since TestApp::Exit only counts and the flow carries on after it.
    EXPECT_GE(app().exitRequests, 1);
}

// C 0.29 and D 0.21 are above the required 0.28 and 0.20. The box has no Yes/No, so the answerer
// confirms it with OK and no answers are scripted.
TEST_F(FirmwareTest, ToolTooOldTextAndExit)
{
    SetVersions(7, 0, 29, 0, 35, 0, 21);
    Tick();
    ASSERT_EQ(Boxes().size(), 1u);
    const std::string expected =
        "Incompatible firmware detected\n\nYour vuCAN device needs a new version of this configuration tool. Please "
        "download it from the vuCAN web site: www.qorventora.com/vucan\n\nDetected: 7 - 0.29 - 0.35 - "
        "0.21\n\nRequired: 7 - 0.28 - 0.35 - 0.20\n\nSerial: VU1 123 456\n\nThe application will exit now.";
    EXPECT_EQ(Boxes()[0].message, expected);
    EXPECT_TRUE(Boxes()[0].style & wxICON_ERROR);
    EXPECT_FALSE(Boxes()[0].style & wxYES_NO);
    EXPECT_EQ(Boxes()[0].caption, " ");
    EXPECT_FALSE(Boxes()[0].timerRunning);
    EXPECT_FALSE(frame->IsConnected());
    EXPECT_GE(app().exitRequests, 1);
}

// Yes hands over to the updater: its dialog exists and its job runs. Meanwhile the window is
// disabled, disconnected, its timer is stopped, a restore is pending, and no exit is requested.
TEST_F(FirmwareTest, AcceptedUpdateHandsTheControllerToTheUpdateClient)
{
    SetVersions(3, 0, 28, 0, 34, 0, 20);
    Answer({wxID_YES});
    Tick();
    ASSERT_EQ(Boxes().size(), 1u);
    ASSERT_NE(frame->GetUpdater()->GetDialog(), nullptr);
    EXPECT_TRUE(frame->GetUpdater()->IsJobActive());
    EXPECT_FALSE(frame->IsEnabled());
    EXPECT_FALSE(frame->IsConnected());
    EXPECT_FALSE(frame->IsTimerRunning());
    EXPECT_TRUE(frame->IsRestorePending());
    EXPECT_EQ(app().exitRequests, 0);
    // The configuration at the moment of acceptance is kept as the previous one, to be written
    // back after the update.
    EXPECT_EQ(frame->connectedDevice.GetPreviousConfiguration(), frame->connectedDevice.GetCurrentConfiguration());
}

// The write-back compares with the versions of the moment the update was accepted, so an identification that was
// cut short after the update cannot hide the change.
TEST_F(FirmwareTest, SavedConfigurationIsWrittenBackAfterAnUpdateEvenWhenTheFirstIdentificationIsCutShort)
{
    SetVersions(3, 0, 28, 0, 34, 0, 20);
    Answer({wxID_YES});
    Tick();
    ASSERT_TRUE(frame->IsRestorePending());

    // The controller comes back with new firmware; the first identification fails at the fault code.
    SetVersions(3, 0, 28, 0, 35, 0, 20);
    // An error reply to the fault-code command makes the identification after the update fail
    // there, leaving the restore pending.
    vucansim::Controller::instance().inject(vucansim::CommandInjection::errorReply(kConfigurationFault, 1, 1, 0));
    Tick();
    ASSERT_FALSE(frame->IsConnected());
    EXPECT_TRUE(frame->IsRestorePending());
    // Without clearing, the next identification would fail in the same place.
    vucansim::Controller::instance().clearInjections();

    ClearRecords();
    // The baseline is taken after the failed tick, so the comparison below counts only the
    // write-back's filter writes.
    const unsigned writesBefore = Requests(kSetFilters);
    Tick();
    EXPECT_TRUE(frame->IsConnected());
    EXPECT_TRUE(WasLogged("Restoring previous configuration."));
    EXPECT_GT(Requests(kSetFilters), writesBefore);
    EXPECT_FALSE(frame->IsRestorePending());
}

TEST_F(FirmwareTest, UnchangedVersionsAfterAnUpdateWriteNothingBack)
{
    SetVersions(3, 0, 28, 0, 34, 0, 20);
    // Yes to the first offer, No to the second one, made after reconnecting with the unchanged
    // firmware.
    Answer({wxID_YES, wxID_NO});
    Tick();
    ASSERT_TRUE(frame->IsRestorePending());
    ClearRecords();
    Tick(); // same old firmware: offered again, declined
    EXPECT_FALSE(WasLogged("Restoring previous configuration."));
    // The pending restore is dropped, not carried on to a later connection.
    EXPECT_FALSE(frame->IsRestorePending());
}

TEST_F(FirmwareTest, FailedWriteBackRestoresDefaultsAndConnectsAgain)
{
    SetVersions(3, 0, 28, 0, 34, 0, 20);
    Answer({wxID_YES});
    Tick();
    SetVersions(3, 0, 28, 0, 35, 0, 20);
    // Both the filter write and the fallback to defaults are refused, so the write-back cannot
    // succeed.
    vucansim::Controller::instance().inject(vucansim::CommandInjection::errorReply(kSetFilters, 1, 1, 0));
    vucansim::Controller::instance().inject(vucansim::CommandInjection::errorReply(kRestoreDefaults, 1, 1, 0));
    ClearRecords();
    Tick();
    EXPECT_FALSE(frame->IsConnected());
    // The timer is running again so a later tick can reconnect, though it was stopped while the
    // box was up.
    EXPECT_TRUE(frame->IsTimerRunning());
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].message, "Unable to restore previous settings after update. Please reconfigure your "
                                  "settings manually.");
    EXPECT_EQ(Boxes()[0].caption, "Error");
    EXPECT_FALSE(Boxes()[0].timerRunning);
    EXPECT_TRUE(WasLogged("Error: Error restoring configuration after update. Restoring defaults."));

    // With the injections gone, the next tick connects normally.
    vucansim::Controller::instance().clearInjections();
    Tick();
    EXPECT_TRUE(frame->IsConnected());
}

} // namespace
} // namespace frametest
