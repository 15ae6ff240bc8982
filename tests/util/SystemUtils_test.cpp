/*
 * Tests zelutil's system helpers: formatString around buffer sizes and failing conversions,
 * currentMillis and sleepMicroseconds with a virtual and a real clock, localUTCOffset in zones set
 * through TZ, and copyFileIfNewer against modification times. The real-clock zone check reruns
 * this binary in a child process per zone, with the expected offset in an environment variable.
 * CopyFileTest gives each test a fresh temporary folder and an empty list of log records.
 */
#include "tests/support/VirtualClock.h"
#include "tests/util/UtilTestSupport.h"
#include "util/SystemUtils.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>
#include <wx/filename.h>

TEST(FormatStringTest, FormatsAroundTheFirstBufferSize)
{
    // Lengths on both sides of 256 and far above it check that long output comes out whole.
    for (size_t length : {size_t(0), size_t(1), size_t(255), size_t(256), size_t(257), size_t(5000)}) {
        SCOPED_TRACE(length);
        const std::string filler(length, 'x');
        EXPECT_EQ(filler, zelutil::formatString("%s", filler.c_str()));
    }
    EXPECT_EQ("w:0A 1F -3 2.50 name", zelutil::formatString("w:%02X %X %d %.2f %s", 10, 31, -3, 2.5, "name"));
    const std::string big(300, 'y');
    // Two 300-character arguments, two "|" and "42" give 604 characters, all of which must come
    // out after any retry.
    EXPECT_EQ(big + "|" + big + "|42", zelutil::formatString("%s|%s|%d", big.c_str(), big.c_str(), 42));
}

// A conversion that vsnprintf can never do (a wide character outside every encoding) fails on every attempt:
// the retries end with an empty text instead of doubling the buffer without end.
TEST(FormatStringTest, PersistentFormatErrorEndsWithEmptyText)
{
    const wchar_t unencodable[] = {static_cast<wchar_t>(-1), 0};
    EXPECT_EQ("", zelutil::formatString("%ls", unencodable));
    EXPECT_EQ("", zelutil::formatString(nullptr));
}

TEST(ClockUtilsTest, MillisAndSleepGoThroughTheInstalledClock)
{
    // With the virtual clock installed a sleep advances it instead of waiting: 200000 microseconds
    // reads as 200 ms, and advanceMillis(7000) brings the total to 7200.
    testsupport::ScopedVirtualClock clock;
    const int64_t start = zelutil::currentMillis();
    zelutil::sleepMicroseconds(200000);
    EXPECT_EQ(200, zelutil::currentMillis() - start);
    clock.clock().advanceMillis(7000);
    EXPECT_EQ(7200, zelutil::currentMillis() - start);
}

namespace {

// Sets TZ for the scope and restores it.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone)
    {
        const char* old = std::getenv("TZ");
        hadOld = old != nullptr;
        if (hadOld)
            previous = old;
        // The last argument 1 replaces any TZ already set; tzset makes the C library reread it.
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (hadOld)
            setenv("TZ", previous.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool hadOld = false;
    std::string previous;
};

} // namespace

TEST(ClockUtilsTest, LocalUtcOffsetIncludesDaylightSaving)
{
    {
        ScopedTimeZone zone("UTC0");
        EXPECT_EQ(0u, zelutil::localUTCOffset());
    }
    {
        // One hour east in standard time, two in daylight saving, which this rule keeps on all year but a week.
        ScopedTimeZone zone("XST-1XDT-2,J1,J365");
        const time_t now = std::time(nullptr);
        struct tm local {};
        localtime_r(&now, &local);
        // The expected value follows tm_isdst at this moment: 7200 seconds in the rule's daylight
        // period, 3600 in the remaining week.
        EXPECT_EQ(local.tm_isdst > 0 ? 7200u : 3600u, zelutil::localUTCOffset());
    }
    {
        ScopedTimeZone zone("XST5"); // five hours west: two's complement
        // Five hours west is -5 × 3600 = -18000 seconds, returned in the unsigned type.
        EXPECT_EQ(static_cast<uint32_t>(-18000), zelutil::localUTCOffset());
    }
}

namespace {

int64_t utcMillis()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Runs this one test again in a fresh process (the toolkit reads the time zone once per process) with TZ set;
// gives its exit status, and its output in `output`.
int runInZone(const char* zone, int64_t offsetMillis, std::string& output)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        // The child's stdout and stderr go into the pipe, so the parent can show the child's test
        // output on failure.
        dup2(pipeEnds[1], 1);
        dup2(pipeEnds[1], 2);
        close(pipeEnds[0]);
        setenv("TZ", zone, 1);
        // This variable both marks the run as the child and gives it the expected offset in
        // milliseconds.
        setenv("VUCAN_CLOCK_OFFSET_MS", std::to_string(offsetMillis).c_str(), 1);
        // /proc/self/exe reruns this same binary, filtered to the one test; exit status 127 means
        // the exec failed.
        execl("/proc/self/exe", "util_tests", "--gtest_filter=ClockUtilsTest.RealClockCountsLocalStandardTime",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeEnds[1]);
    char buffer[512];
    ssize_t got = 0;
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<size_t>(got));
    close(pipeEnds[0]);
    int status = 0;
    // Reading to end of file before waiting keeps a child with much output from blocking on a full
    // pipe; after a failed fork the result is -1.
    if (child < 0 || waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// With no clock installed, the milliseconds are local standard time (not UTC) and a sleep really waits.
TEST(ClockUtilsTest, RealClockCountsLocalStandardTime)
{
    if (const char* offset = std::getenv("VUCAN_CLOCK_OFFSET_MS")) {
        // The run in a zone of its own.
        const int64_t before = utcMillis();
        const int64_t local = zelutil::currentMillis();
        const int64_t after = utcMillis();
        // Local time must lie between the UTC readings taken around it, shifted by the zone's
        // offset: for XST-5 that is 18000000 ms ahead.
        EXPECT_GE(local, before + std::atoll(offset));
        EXPECT_LE(local, after + std::atoll(offset));
        return;
    }
    // TZ offsets have the opposite sign: XST-5 is five hours ahead of UTC, XST7 seven behind.
    const struct {
        const char* zone;
        int64_t offsetMillis;
    } zones[] = {
        {"UTC0", 0},
        {"XST-5", 5 * 3600 * 1000},
        {"XST7", -7 * 3600 * 1000},
        {"XST-1XDT-2,J1,J365", 3600 * 1000}, // daylight saving nearly all year: still the standard offset
    };
    for (const auto& z : zones) {
        std::string output;
        EXPECT_EQ(0, runInZone(z.zone, z.offsetMillis, output)) << z.zone << "\n" << output;
    }
}

TEST(ClockUtilsTest, RealSleepWaits)
{
    const auto start = std::chrono::steady_clock::now();
    zelutil::sleepMicroseconds(20000);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20)) << "a sleep never ends early";
}

namespace {

class CopyFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // CreateTempFileName makes a file with a unique name; it is removed and a folder of that
        // name made in its place.
        folder = wxFileName::CreateTempFileName("utilcopy");
        wxRemoveFile(folder);
        ASSERT_TRUE(wxFileName::Mkdir(folder));
        source = folder + "/source.bin";
        target = folder + "/target.bin";
        // Flushing first moves records still buffered from earlier tests into the list before it
        // is cleared.
        utiltest::flushLog();
        utiltest::logRecords().clear();
    }
    void TearDown() override { wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE); }

    static void put(const wxString& path, const std::string& text, time_t modified)
    {
        std::ofstream(path.fn_str(), std::ios::binary) << text;
        // Access and modification times are both set to modified, giving the copy a known time to
        // compare.
        struct utimbuf times {modified, modified};
        ASSERT_EQ(0, utime(path.fn_str(), &times));
    }
    static std::string get(const wxString& path)
    {
        std::ifstream in(path.fn_str(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    wxString folder;
    wxString source;
    wxString target;
};

} // namespace

TEST_F(CopyFileTest, CopiesOnlyWhenTargetIsMissingOrOlder)
{
    struct Case {
        const char* name;
        bool targetExists;
        time_t targetTime;
        const char* expected;
    };
    // Only a strictly older or missing target is replaced: equal or newer times keep "old".
    const time_t sourceTime = 1700000000;
    const Case cases[] = {
        {"target missing", false, 0, "new"},
        {"target older", true, sourceTime - 1, "new"},
        {"same time", true, sourceTime, "old"},
        {"target newer", true, sourceTime + 60, "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed each round, so the previous case's target cannot remain for "target missing".
        std::remove(target.fn_str());
        put(source, "new", sourceTime);
        if (c.targetExists)
            put(target, "old", c.targetTime);
        zelutil::copyFileIfNewer(source.wc_str(), target.wc_str());
        EXPECT_EQ(c.expected, get(target));
        utiltest::flushLog();
        EXPECT_TRUE(utiltest::logRecords().empty());
    }
}

TEST_F(CopyFileTest, MissingSourceIsLoggedAndTargetUntouched)
{
    put(target, "keep", 1700000000);
    zelutil::copyFileIfNewer(source.wc_str(), target.wc_str());
    EXPECT_EQ("keep", get(target));
    EXPECT_TRUE(utiltest::logged(wxLOG_Message, ("File " + source + " does not exist").utf8_string()));
    zelutil::copyFileIfNewer(nullptr, target.wc_str());
    // With a null source the message carries an empty name, hence the two spaces.
    EXPECT_TRUE(utiltest::logged(wxLOG_Message, "File  does not exist"));
}

TEST_F(CopyFileTest, FailedCopyLogsOneRecord)
{
    put(source, "data", 1700000000);
    const wxString unreachable = folder + "/no/such/folder/target.bin";
    zelutil::copyFileIfNewer(source.wc_str(), unreachable.wc_str());
    utiltest::flushLog();
    ASSERT_EQ(1u, utiltest::logRecords().size());
    EXPECT_EQ(wxLOG_Message, utiltest::logRecords()[0].level);
    EXPECT_EQ("Failed to copy file", utiltest::logRecords()[0].text);
}
