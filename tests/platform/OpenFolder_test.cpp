#include "platform/OpenFolder.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <signal.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <wx/filename.h>

namespace {

// A temporary folder with a launcher script that writes each argument it gets, NUL-terminated, to "args".
class OpenFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/openfolder-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        launcher_ = dir_ + "/launcher";
        std::ofstream script(launcher_);
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$(dirname \"$0\")/args\"\n";
        script.close();
        ASSERT_EQ(chmod(launcher_.c_str(), 0755), 0);
    }
    void TearDown() override
    {
        wxFileName::Rmdir(wxString::FromUTF8(dir_), wxPATH_RMDIR_RECURSIVE);
    }

    std::vector<std::string> recordedArguments() const
    {
        std::ifstream in(dir_ + "/args", std::ios::binary);
        const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> args;
        std::string::size_type start = 0;
        for (std::string::size_type end; (end = all.find('\0', start)) != std::string::npos; start = end + 1)
            args.push_back(all.substr(start, end - start));
        return args;
    }

    std::string dir_;
    std::string launcher_;
};

using Outcome = platform::OpenFolder::Outcome;

// Waits as long as the launcher runs: no time limit decides these verdicts.
bool untilItEnds()
{
    std::this_thread::yield();
    return true;
}

TEST_F(OpenFolderTest, ArgumentsAreTheProgramAndTheAbsoluteFolder)
{
    const std::string cwd = wxFileName::GetCwd().ToStdString();
    struct Case {
        const char* folder;
        std::string expected;
    };
    const Case cases[] = {
        {"/home/rider/.local/share/vucan", "/home/rider/.local/share/vucan"},
        {"/home/rider/logs/", "/home/rider/logs"},
        {"/tmp/with space/and \"quotes\"", "/tmp/with space/and \"quotes\""},
        {"/tmp/$(touch pwned); `id` & | ; > x", "/tmp/$(touch pwned); `id` & | ; > x"},
        {"logs", cwd + "/logs"},
        // A folder that looks like an option reaches the launcher as a path, never as an option.
        {"--help", cwd + "/--help"},
        {"/", "/"},
    };
    const platform::OpenFolder opener("xdg-open");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(opener.Arguments(wxString::FromUTF8(c.folder)), (std::vector<std::string>{"xdg-open", c.expected}));
    }
}

TEST_F(OpenFolderTest, EmptyFolderStartsNothing)
{
    const platform::OpenFolder opener(launcher_);
    EXPECT_TRUE(opener.Arguments(wxString()).empty());
    EXPECT_EQ(opener.OpenAndWait(wxString(), untilItEnds), Outcome::Failed);
    EXPECT_FALSE(wxFileName::FileExists(wxString::FromUTF8(dir_ + "/args")));
}

TEST_F(OpenFolderTest, LauncherGetsTheFolderAsOneArgumentUnchanged)
{
    const std::string folders[] = {
        dir_,
        dir_ + "/log folder with spaces",
        dir_ + "/quote\"d 'single' $(echo no) `echo no` ;&|<>*?",
        dir_ + "/new\nline",
        dir_ + "/Übersicht",
    };
    const platform::OpenFolder opener(launcher_);
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(opener.OpenAndWait(wxString::FromUTF8(folder), untilItEnds), Outcome::Shown);
        EXPECT_EQ(recordedArguments(), std::vector<std::string>{folder});
    }
}

TEST_F(OpenFolderTest, MissingLauncherIsReportedAsNotStarted)
{
    unsigned pauses = 0;
    const auto counted = [&pauses] {
        ++pauses;
        return false;
    };
    const platform::OpenFolder opener(dir_ + "/no-such-launcher");
    EXPECT_EQ(opener.OpenAndWait(wxString::FromUTF8(dir_), counted), Outcome::Failed);
    const platform::OpenFolder unknown("vucan-no-such-program-in-path");
    EXPECT_EQ(unknown.OpenAndWait(wxString::FromUTF8(dir_), counted), Outcome::Failed);
    EXPECT_EQ(pauses, 0u) << "a launcher that cannot start is known at once";
}

TEST_F(OpenFolderTest, LauncherEndDecidesTheOutcome)
{
    struct Case {
        const char* script;
        Outcome outcome;
    };
    const Case cases[] = {
        {"exit 0", Outcome::Shown},
        {"exit 1", Outcome::Failed},
        {"exit 4", Outcome::Failed},
        {"kill -TERM $$", Outcome::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        std::ofstream(launcher_) << "#!/bin/sh\n" << c.script << "\n";
        EXPECT_EQ(platform::OpenFolder(launcher_).OpenAndWait(wxString::FromUTF8(dir_), untilItEnds), c.outcome);
    }
}

// A launcher that keeps running (a file manager in the foreground, say) is left running once the caller waits no
// longer; the caller learns so and goes on.
TEST_F(OpenFolderTest, WaitEndsWhenTheCallerStopsWaiting)
{
    std::ofstream(launcher_) << "#!/bin/sh\necho $$ > \"$(dirname \"$0\")/pid.new\"\n"
                                "mv \"$(dirname \"$0\")/pid.new\" \"$(dirname \"$0\")/pid\"\nexec sleep 60\n";
    const std::string pidFile = dir_ + "/pid";
    // The caller waits until the launcher is surely running, then no longer.
    const auto untilRunning = [&pidFile] {
        std::this_thread::yield();
        return !wxFileName::FileExists(wxString::FromUTF8(pidFile));
    };
    EXPECT_EQ(platform::OpenFolder(launcher_).OpenAndWait(wxString::FromUTF8(dir_), untilRunning),
              Outcome::StillRunning);
    pid_t pid = 0;
    std::ifstream(pidFile) >> pid;
    ASSERT_GT(pid, 0);
    EXPECT_EQ(kill(pid, 0), 0) << "the launcher was left running";
    kill(pid, SIGKILL);
}

} // namespace
