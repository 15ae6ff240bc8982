// A log file that cannot be written: one box, then logging stays off.
#include "app/wxLogWxStream.h"
#include "platform/Catalogs.h"
#include "platform/CryptoSetup.h"
#include "tests/log/LogFixture.h"
#include "tests/support/VirtualClock.h"
#include "util/Cipher.h"
#include "util/EncryptOutputStream.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <wx/msgdlg.h>
#include <wx/translation.h>
#include <wx/wfstream.h>

namespace {

struct FailureCase {
    const char* name;
    // The function returns a descriptor, or a negative value if opening fails; the test asserts it
    // is not negative. The home folder is passed so that a file can be created inside the test's
    // own folder.
    int (*open)(const std::string& home); // a descriptor whose writes fail
    int error;
    const char* text;
};

// Both entries hold the exact English box text expected for that kind of write failure.
const FailureCase failureCases[] = {
    {"disk full", [](const std::string&) { return ::open("/dev/full", O_WRONLY); }, 28,
     "The disk is full. Some application functions have been disabled. Please free up some disk space and restart "
     "vuCAN to restore normal behaviour."},
    {"other error",
     [](const std::string& home) {
         // The file is created, closed and reopened read-only, so any write to the returned
         // descriptor fails.
         const std::string path = home + "/read-only";
         ::close(::open(path.c_str(), O_CREAT | O_WRONLY, 0644));
         return ::open(path.c_str(), O_RDONLY);
     },
     9,
     "System error occurred while writing to disk (error code 9). Some application functions have been disabled. "
     "Please consult the vuCAN support team to find a solution to this problem."},
};

class LogWriteFailure : public LogFixture {
protected:
    void TearDown() override
    {
        LogFixture::TearDown();
        // Translations are reset after the base teardown, so later tests see untranslated texts
        // again.
        wxTranslations::Set(nullptr);
    }
};

TEST_F(LogWriteFailure, ShowsOneBoxAndLogsNothingMore)
{
    // Crypto must be set up before a Blowfish cipher is built by hand here.
    ASSERT_TRUE(platform::initCrypto());
    // The key and IV contents do not matter, because no output ever reaches the disk to be read.
    const unsigned char key[56] = {1, 2, 3};
    const unsigned char iv[8] = {4, 5, 6};
    for (const FailureCase& c : failureCases) {
        SCOPED_TRACE(c.name);
        capturedBoxes().clear();
        wxLog::EnableLogging(true);
        // Unlike the fixture's state, no on-demand target may be created here.
        wxLog::DontCreateOnDemand();
        const int fd = c.open(home);
        ASSERT_GE(fd, 0);
        auto* file = new wxFileOutputStream(fd);
        auto* cipher = new EncryptOutputStream(*file, Cipher(EVP_bf_cbc()), key, iv);
        // The pointer is dropped. closeLog later deletes the active target, and the test relies on
        // that being this object.
        new wxLogWxStream(cipher, file);

        // The line is long enough to make whole cipher blocks, so a write reaches the broken
        // descriptor at once and the box appears before the next assertion.
        wxLogMessage("a line long enough to fill whole cipher blocks");
        ASSERT_EQ(capturedBoxes().size(), 1u);
        EXPECT_EQ(capturedBoxes()[0].message, c.text);
        EXPECT_EQ(capturedBoxes()[0].caption, "Warning");
        EXPECT_TRUE(capturedBoxes()[0].style & wxICON_ERROR);
        // The failure itself turns logging off.
        EXPECT_FALSE(wxLog::IsEnabled());

        wxLogError("more after the failure");
        // Even with logging switched on again, no second box appears.
        wxLog::EnableLogging(true); // even with logging back on, the broken file gets nothing more
        wxLogError("and more");
        closeLog();
        EXPECT_EQ(capturedBoxes().size(), 1u);
    }
}

// The box's text and caption go through the catalog, and so does the level prefix of the lines.
TEST_F(LogWriteFailure, BoxAndLevelPrefixAreTranslated)
{
    auto* translations = new wxTranslations;
    translations->SetLanguage("de");
    wxTranslations::Set(translations);
    // The catalogs must load with an empty result before the translated texts can be checked.
    ASSERT_TRUE(platform::Catalogs::Load(*translations).empty());

    {
        testsupport::ScopedVirtualClock clock;
        startLog();
        wxLogWarning("low battery");
        closeLog();
        const std::vector<std::string> lines = plainLines(readLog().plain);
        ASSERT_EQ(lines.size(), 2u);
        // Under the "de" catalog the level prefix is translated, and the elapsed count and message
        // follow it.
        EXPECT_NE(lines[0].find(": Warnung: 0, low battery"), std::string::npos) << lines[0];
        EXPECT_EQ(lines[1], "Closing log.");
    }

    ASSERT_TRUE(platform::initCrypto());
    const unsigned char key[56] = {1};
    const unsigned char iv[8] = {2};
    wxLog::EnableLogging(true);
    wxLog::DontCreateOnDemand();
    // Writes to /dev/full fail as a full disk, this time with translations active.
    auto* file = new wxFileOutputStream(::open("/dev/full", O_WRONLY));
    new wxLogWxStream(new EncryptOutputStream(*file, Cipher(EVP_bf_cbc()), key, iv), file);
    wxLogMessage("a line long enough to fill whole cipher blocks");
    closeLog();

    ASSERT_EQ(capturedBoxes().size(), 1u);
    EXPECT_EQ(capturedBoxes()[0].caption, "Warnung");
    // rfind with position 0 acts as a starts-with check on the translated box text.
    EXPECT_EQ(capturedBoxes()[0].message.rfind("Der Datenträger ist voll.", 0), 0u) << capturedBoxes()[0].message;
}

// A system error of something else than the log file is an ordinary error record: written, no box, logging on.
TEST_F(LogWriteFailure, OtherSystemErrorsAreOrdinaryRecords)
{
    testsupport::ScopedVirtualClock clock;
    startLog();
    // errno is set just before the call, because wxLogSysError reports the last system error in
    // its text.
    errno = ENOENT;
    wxLogSysError("Cannot read %s", "settings.ini");
    wxLogMessage("still logging");
    // Logging is still on, since this error is not about the log file.
    EXPECT_TRUE(wxLog::IsEnabled());
    closeLog();

    EXPECT_TRUE(capturedBoxes().empty());
    const std::vector<std::string> lines = plainLines(readLog().plain);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find(": Error: 0, Cannot read settings.ini (error 2: "), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(": 0, still logging"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2], "Closing log.");
}

} // namespace
