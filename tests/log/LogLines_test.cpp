// What one log line holds: time of day, level prefix, elapsed milliseconds, message.
#include "tests/log/LogFixture.h"
#include "tests/support/VirtualClock.h"

#include <thread>

#include <wx/datetime.h>
#include <wx/time.h>

namespace {

class LogLines : public LogFixture {
protected:
    /// The records of the closed log, the closing line left out.
    std::vector<std::string> records()
    {
        std::vector<std::string> lines = plainLines(readLog().plain);
        EXPECT_FALSE(lines.empty());
        if (!lines.empty() && lines.back() == "Closing log.")
            lines.pop_back();
        return lines;
    }

    /// Now, read from the clock that stamps the records. time() (behind wxDateTime::Now) may lag it by a
    /// scheduler tick, so a record stamped just after a second boundary could look later than a bound read that way.
    static wxLongLong_t wallMillis() { return wxGetUTCTimeMillis().GetValue(); }

    /// The line without its "<time>: " prefix, which must be the time of day of a moment between `before` and
    /// `after` (both from wallMillis).
    static std::string withoutTime(const std::string& line, wxLongLong_t before, wxLongLong_t after)
    {
        std::string seen;
        for (wxLongLong_t second = before / 1000; second <= after / 1000; ++second) {
            const std::string time = wxDateTime(wxLongLong(second * 1000)).Format("%X").utf8_string();
            const std::string prefix = time + ": ";
            if (line.compare(0, prefix.size(), prefix) == 0)
                return line.substr(prefix.size());
            seen += (seen.empty() ? "" : " / ") + time;
        }
        ADD_FAILURE() << "line does not start with the time of day (" << seen << "): " << line;
        return line;
    }

    testsupport::ScopedVirtualClock clock;
};

struct LevelCase {
    const char* name;
    void (*log)(const char* text);
    const char* expected; // the line after the time of day, or null when the record must not appear
};

const LevelCase levelCases[] = {
    {"error", [](const char* t) { wxLogError("%s", t); }, "Error: 25, record"},
    {"warning", [](const char* t) { wxLogWarning("%s", t); }, "Warning: 25, record"},
    {"message", [](const char* t) { wxLogMessage("%s", t); }, "25, record"},
    {"info", [](const char* t) { wxLogInfo("%s", t); }, "25, record"},
    {"status", [](const char* t) { wxLogStatus("%s", t); }, nullptr},
    {"verbose", [](const char* t) { wxLogVerbose("%s", t); }, nullptr},
    {"debug", [](const char* t) { wxLogDebug("%s", t); }, nullptr},
    {"trace", [](const char* t) { wxLogTrace("vucan", "%s", t); }, nullptr},
};

TEST_F(LogLines, EachLevelGetsItsPrefixOrIsDropped)
{
    wxLog::AddTraceMask("vucan");
    for (const LevelCase& c : levelCases) {
        SCOPED_TRACE(c.name);
        startLog();
        clock.clock().advanceMillis(10);
        wxLogMessage("first");
        const wxLongLong_t before = wallMillis();
        clock.clock().advanceMillis(25);
        c.log("record");
        clock.clock().advanceMillis(5);
        wxLogMessage("last");
        const wxLongLong_t after = wallMillis();
        closeLog();

        const std::vector<std::string> lines = records();
        wxRemoveFile(onlyLogFile());
        if (c.expected) {
            ASSERT_EQ(lines.size(), 3u);
            EXPECT_EQ(withoutTime(lines[1], before, after), c.expected);
            EXPECT_EQ(withoutTime(lines[2], before, after), "5, last");
        } else {
            ASSERT_EQ(lines.size(), 2u) << lines.back();
            // A dropped record does not restart the elapsed count.
            EXPECT_EQ(withoutTime(lines[1], before, after), "30, last");
        }
    }
    wxLog::RemoveTraceMask("vucan");
}

TEST_F(LogLines, ElapsedCountRunsFromCreationAndMayGoBack)
{
    startLog();
    const wxLongLong_t before = wallMillis();
    clock.clock().advanceMillis(40);
    wxLogMessage("first");
    wxLogMessage("same moment");
    clock.clock().advanceMillis(1234);
    wxLogMessage("later");
    clock.clock().advanceMillis(-15);
    wxLogMessage("clock went back");
    const wxLongLong_t after = wallMillis();
    closeLog();

    const std::vector<std::string> lines = records();
    ASSERT_EQ(lines.size(), 4u);
    const char* expected[] = {"40, first", "0, same moment", "1234, later", "-15, clock went back"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(withoutTime(lines[i], before, after), expected[i]);
}

TEST_F(LogLines, ErrorTextStartingWithErrorShowsThePrefixTwice)
{
    startLog();
    const wxLongLong_t before = wallMillis();
    wxLogError("Error: port closed");
    const wxLongLong_t after = wallMillis();
    closeLog();

    const std::vector<std::string> lines = records();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(withoutTime(lines[0], before, after), "Error: 0, Error: port closed");
}

TEST_F(LogLines, TextIsUtf8WithoutByteOrderMark)
{
    startLog();
    wxLogMessage(wxString::FromUTF8("Gr\xC3\xB6\xC3\x9F" "e 5 \xC2\xB0" "C \xE2\x80\x94 ok"));
    closeLog();

    const RawLog log = readLog();
    ASSERT_GE(log.plain.size(), 3u);
    EXPECT_NE(std::string(log.plain.begin(), log.plain.begin() + 3), "\xEF\xBB\xBF");
    const std::vector<std::string> lines = records();
    ASSERT_EQ(lines.size(), 1u);
    const std::string utf8 = "0, Gr\xC3\xB6\xC3\x9F" "e 5 \xC2\xB0" "C \xE2\x80\x94 ok";
    ASSERT_GE(lines[0].size(), utf8.size());
    EXPECT_EQ(lines[0].substr(lines[0].size() - utf8.size()), utf8);
}

TEST_F(LogLines, RecordsGoOnToThePreviousTargetWithTheElapsedCount)
{
    // The toolkit's on-demand target becomes the chain's previous target here; the program gives none.
    startLog();
    clock.clock().advanceMillis(7);
    wxLogWarning("hello");
    closeLog();

    ASSERT_FALSE(capturedRecords().empty());
    EXPECT_EQ(capturedRecords().back().level, wxLOG_Warning);
    EXPECT_EQ(capturedRecords().back().text, "7, hello");
}

TEST_F(LogLines, WorkerThreadRecordsAreWrittenOnTheNextFlush)
{
    startLog();
    const wxLongLong_t before = wallMillis();
    wxLogMessage("main before");
    std::thread worker([] {
        for (int i = 0; i < 3; ++i)
            wxLogMessage("worker %d", i);
    });
    worker.join();
    wxLogMessage("main after");
    wxLog::FlushActive();
    const wxLongLong_t after = wallMillis();
    closeLog();

    const std::vector<std::string> lines = records();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(withoutTime(lines[0], before, after), "0, main before");
    EXPECT_EQ(withoutTime(lines[1], before, after), "0, main after");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(withoutTime(lines[2 + i], before, after), "0, worker " + std::to_string(i));
}

// Records of another thread that are still waiting for a flush when the log is closed land before the closing
// line instead of being lost.
TEST_F(LogLines, WorkerRecordsStillBufferedAtCloseAreKept)
{
    startLog();
    wxLogMessage("main");
    std::thread worker([] { wxLogWarning("worker's last words"); });
    worker.join();
    closeLog();

    size_t zeros = 0;
    const std::vector<std::string> lines = plainLines(readLog().plain, &zeros);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[1].find("Warning: 0, worker's last words"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2], "Closing log.");
}

} // namespace
