// A log file that cannot be written: one box, then logging stays off.
#include "app/wxLogWxStream.h"
#include "platform/CryptoSetup.h"
#include "tests/log/LogFixture.h"
#include "util/Cipher.h"
#include "util/EncryptOutputStream.h"

#include <fcntl.h>
#include <unistd.h>

#include <wx/msgdlg.h>
#include <wx/wfstream.h>

namespace {

struct FailureCase {
    const char* name;
    int (*open)(const std::string& home); // a descriptor whose writes fail
    int error;
    const char* text;
};

const FailureCase failureCases[] = {
    {"disk full", [](const std::string&) { return ::open("/dev/full", O_WRONLY); }, 28,
     "The disk is full. Some application functions have been disabled. Please free up some disk space and restart "
     "vuCAN to restore normal behaviour."},
    {"other error",
     [](const std::string& home) {
         const std::string path = home + "/read-only";
         ::close(::open(path.c_str(), O_CREAT | O_WRONLY, 0644));
         return ::open(path.c_str(), O_RDONLY);
     },
     9,
     "System error occurred while writing to disk (error code 9). Some application functions have been disabled. "
     "Please consult the vuCAN support team to find a solution to this problem."},
};

class LogWriteFailure : public LogFixture {};

TEST_F(LogWriteFailure, ShowsOneBoxAndLogsNothingMore)
{
    ASSERT_TRUE(platform::initCrypto());
    const unsigned char key[56] = {1, 2, 3};
    const unsigned char iv[8] = {4, 5, 6};
    for (const FailureCase& c : failureCases) {
        SCOPED_TRACE(c.name);
        capturedBoxes().clear();
        wxLog::EnableLogging(true);
        wxLog::DontCreateOnDemand();
        const int fd = c.open(home);
        ASSERT_GE(fd, 0);
        auto* file = new wxFileOutputStream(fd);
        auto* cipher = new EncryptOutputStream(*file, Cipher(EVP_bf_cbc()), key, iv);
        new wxLogWxStream(cipher, file);

        wxLogMessage("a line long enough to fill whole cipher blocks");
        ASSERT_EQ(capturedBoxes().size(), 1u);
        EXPECT_EQ(capturedBoxes()[0].message, c.text);
        EXPECT_EQ(capturedBoxes()[0].caption, "Warning");
        EXPECT_TRUE(capturedBoxes()[0].style & wxICON_ERROR);
        EXPECT_FALSE(wxLog::IsEnabled());

        wxLogError("more after the failure");
        wxLog::EnableLogging(true); // even with logging back on, the broken file gets nothing more
        wxLogError("and more");
        closeLog();
        EXPECT_EQ(capturedBoxes().size(), 1u);
    }
}

} // namespace
