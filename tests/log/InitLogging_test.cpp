// Creating the log: folder, file name, header failures, and the toolkit's log state afterwards.
#include "app/wxLogWxStream.h"
#include "tests/log/LogFixture.h"

#include <fstream>
#include <iterator>
#include <sys/stat.h>

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <wx/datetime.h>

namespace {

// Fixture helpers for the log-start tests; each test calls startLog (or InitLoggingFor with its
// own key bytes) and then inspects the toolkit's log state and the files in dataDir().
class InitLoggingTest : public LogFixture {
protected:
    static std::string today() { return wxDateTime::Today().Format("%Y-%m-%d").utf8_string(); }
    static std::string contentsOf(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        // Reads the whole file as raw bytes; a file that cannot be opened yields an empty string.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    /// After a failure: no file, no target, logging off, only info and above would pass.
    void expectRunWithoutLog()
    {
        EXPECT_FALSE(wxLog::IsEnabled());
        // The level is still expected to be Info even though logging is off, so the failure paths
        // reset the level as well as disabling logging.
        EXPECT_EQ(wxLog::GetLogLevel(), wxLOG_Info);
        EXPECT_EQ(wxLog::GetActiveTarget(), nullptr) << "the toolkit must not make a target on demand";
    }
};

TEST_F(InitLoggingTest, InstallsTheTargetAndSwitchesLoggingOnAtInfoLevel)
{
    // Logging is switched off first so that the IsEnabled check below proves startLog turns it on
    // rather than finding it already on.
    wxLog::EnableLogging(false);
    startLog();
    EXPECT_NE(dynamic_cast<wxLogWxStream*>(wxLog::GetActiveTarget()), nullptr);
    EXPECT_TRUE(wxLog::IsEnabled());
    EXPECT_EQ(wxLog::GetLogLevel(), wxLOG_Info);
}

TEST_F(InitLoggingTest, DeletesTheTargetThatWasActive)
{
    // Sets the flag it was given when destroyed; wxLog::SetActiveTarget hands back the old target
    // without deleting it, so the flag is true only if startLog deletes it itself.
    struct Watched : wxLog {
        explicit Watched(bool& deleted) : deleted(deleted) {}
        ~Watched() override { deleted = true; }
        bool& deleted;
    };
    bool deleted = false;
    wxLog::SetActiveTarget(new Watched(deleted));
    startLog();
    EXPECT_TRUE(deleted);
}

TEST_F(InitLoggingTest, LaterRunsOfTheSameDayCountUpAndLeaveEarlierFilesAlone)
{
    ASSERT_TRUE(wxMkdir(dataDir()));
    const std::string first = dataDir() + "/vuCANconfig-" + today() + ".log";
    std::ofstream(first) << "an earlier run";

    // Each run is closed before the next so the second run sees the first run's suffixed file and
    // counts past it.
    for (int run = 0; run < 2; ++run) {
        startLog();
        wxLogMessage("run %d", run);
        closeLog();
    }

    // The names are listed in byte order, where '-' sorts before '.', so the pre-existing plain
    // name comes last; the two runs took suffixes 1 and 2 because the plain name was already used.
    const std::vector<std::string> expected = {"vuCANconfig-" + today() + "-1.log", "vuCANconfig-" + today() + "-2.log",
                                               "vuCANconfig-" + today() + ".log"};
    EXPECT_EQ(logFiles(), expected);
    EXPECT_EQ(contentsOf(first), "an earlier run");
}

TEST_F(InitLoggingTest, FirstRunOfTheDayTakesThePlainName)
{
    startLog();
    closeLog();
    EXPECT_EQ(logFiles(), std::vector<std::string>{"vuCANconfig-" + today() + ".log"});
}

TEST_F(InitLoggingTest, CreatesTheDataFolderWithTheProcessUmask)
{
    // With umask 027, a directory created with mode 0777 ends up 0777 & ~027 = 0750; the old mask
    // is restored before any assertion can return early.
    const mode_t old = umask(027);
    startLog();
    umask(old);
    struct stat info {};
    ASSERT_EQ(stat(dataDir().c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0750u);
}

TEST_F(InitLoggingTest, FolderThatCannotBeMadeLeavesTheRunWithoutLog)
{
    // Only the last component is created: a missing parent makes the folder impossible.
    setenv("HOME", (home + "/missing/home").c_str(), 1);
    startLog();

    // The error reaches the toolkit's on-demand target, which is where capturedRecords collects
    // it.
    ASSERT_EQ(capturedRecords().size(), 1u);
    EXPECT_EQ(capturedRecords()[0].level, wxLOG_Error);
    EXPECT_EQ(capturedRecords()[0].text, "Failed to create data directory!");
    EXPECT_EQ(dynamic_cast<wxLogWxStream*>(wxLog::GetActiveTarget()), nullptr);
    EXPECT_FALSE(wxDirExists(home + "/missing"));
}

TEST_F(InitLoggingTest, FileThatCannotBeOpenedSwitchesLoggingOffSilently)
{
    ASSERT_TRUE(wxMkdir(dataDir()));
    ASSERT_TRUE(wxMkdir(dataDir() + "/vuCANconfig-" + today() + ".log")); // a folder is no file: the name is free
    startLog();

    expectRunWithoutLog();
    EXPECT_TRUE(capturedRecords().empty());
    // Expecting exactly one entry checks that the failed open left nothing else in the folder.
    EXPECT_EQ(logFiles().size(), 1u);
}

TEST_F(InitLoggingTest, KeyThatDoesNotParseLeavesNoFileAndNoLog)
{
    const unsigned char broken[] = {0x30, 0x82, 0x01, 0x22, 0x00, 0x01};
    InitLoggingFor(broken, sizeof broken);

    expectRunWithoutLog();
    EXPECT_TRUE(logFiles().empty());
}

TEST_F(InitLoggingTest, KeyThatIsNotRsaLeavesNoFileAndNoLog)
{
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> ec(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    ASSERT_TRUE(ec);
    unsigned char* der = nullptr;
    const int length = i2d_PUBKEY(ec.get(), &der);
    ASSERT_GT(length, 0);
    InitLoggingFor(der, static_cast<size_t>(length));
    OPENSSL_free(der);

    expectRunWithoutLog();
    EXPECT_TRUE(logFiles().empty());
}

TEST_F(InitLoggingTest, FailingRandomGeneratorLeavesNoFileAndNoLog)
{
    // A random generator that cannot start stays broken for the process, so this runs in a fresh child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exit code 2 or 3 means the random generator could not be broken, so the check never ran; 0
    // means the run was left without a log and 1 means it was not. std::_Exit ends the child
    // without running destructors or atexit handlers.
    auto attempt = [this] {
        if (RAND_set_DRBG_type(nullptr, "NO-SUCH-DRBG", nullptr, nullptr, nullptr) != 1)
            std::_Exit(2);
        unsigned char probe[4];
        if (RAND_bytes(probe, sizeof probe) == 1)
            std::_Exit(3);
        startLog();
        const bool withoutLog = !wxLog::IsEnabled() && wxLog::GetLogLevel() == wxLOG_Info &&
                                wxLog::GetActiveTarget() == nullptr && logFiles().empty();
        std::_Exit(withoutLog ? 0 : 1);
    };
    EXPECT_EXIT(attempt(), ::testing::ExitedWithCode(0), "");
}

TEST_F(InitLoggingTest, WritesItsBodyInAFreshProcess)
{
    // In a fresh child nothing else has loaded OpenSSL's legacy provider, which Blowfish needs.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto attempt = [this] {
        startLog();
        const bool installed = dynamic_cast<wxLogWxStream*>(wxLog::GetActiveTarget()) != nullptr;
        wxLogMessage("a record");
        closeLog();
        const std::vector<std::string> names = logFiles();
        // A size above the 272-byte header shows that encrypted body bytes, and not only the
        // header, reached the file.
        const bool written = names.size() == 1 && wxFileName::GetSize(dataDir() + "/" + names[0]) > 272;
        std::_Exit(installed && written ? 0 : 1);
    };
    EXPECT_EXIT(attempt(), ::testing::ExitedWithCode(0), "");
}

TEST_F(InitLoggingTest, BuiltInKeyIsTheConfiguredRsa2048Key)
{
    std::ifstream in(VUCAN_LOG_PUBLIC_KEY_FILE, std::ios::binary);
    const std::vector<unsigned char> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The key compiled into the program must match the configured key file byte for byte before it
    // is parsed.
    const std::vector<unsigned char> builtIn(LogPublicKeyData(), LogPublicKeyData() + LogPublicKeySize());
    EXPECT_EQ(builtIn, file);
    ASSERT_EQ(builtIn.size(), 294u);

    const unsigned char* der = builtIn.data();
    // The length passed is the asserted 294 bytes; d2i_PUBKEY advances der, which is why a copy of
    // the data pointer is used.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(d2i_PUBKEY(nullptr, &der, 294), &EVP_PKEY_free);
    ASSERT_TRUE(key);
    EXPECT_EQ(EVP_PKEY_get_base_id(key.get()), EVP_PKEY_RSA);
    EXPECT_EQ(EVP_PKEY_get_bits(key.get()), 2048);
    // EVP_PKEY_get_bn_param allocates the exponent as a BIGNUM, so it is freed after reading its
    // value of 65537.
    BIGNUM* e = nullptr;
    ASSERT_EQ(EVP_PKEY_get_bn_param(key.get(), "e", &e), 1);
    EXPECT_EQ(BN_get_word(e), 65537u);
    BN_free(e);
}

} // namespace
