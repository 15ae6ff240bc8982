#pragma once

#include "app/InitLogging.h"
#include "tests/log/CapturedRecords.h"
#include "tests/log/RawLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/log.h>

/// Each test gets its own home folder (so its own user data folder) and a toolkit log state as after start-up.
class LogFixture : public ::testing::Test {
protected:
    static constexpr const char* appName = "vucan-log-test";

    void SetUp() override
    {
        char pattern[] = "/tmp/vucan-log-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        if (const char* old = std::getenv("HOME"))
            savedHome = old;
        setenv("HOME", home.c_str(), 1);
        wxTheApp->SetAppName(appName);

        delete wxLog::SetActiveTarget(nullptr);
        wxLog::EnableLogging(true);
        wxLog::DoCreateOnDemand();
        wxLog::SetLogLevel(wxLOG_Max);
        capturedRecords().clear();
        capturedBoxes().clear();
    }

    void TearDown() override
    {
        delete wxLog::SetActiveTarget(nullptr);
        wxLog::EnableLogging(true);
        setenv("HOME", savedHome.c_str(), 1);
        wxFileName::Rmdir(home, wxPATH_RMDIR_RECURSIVE);
    }

    /// The user data folder that the log goes to.
    std::string dataDir() const { return home + "/." + appName; }

    /// Starts the log as the program does; with a build whose built-in key is not the test key, with the test
    /// key's public half so that the tests can still read the file.
    void startLog()
    {
        const std::vector<unsigned char> testKey = publicDerOf(VUCAN_TEST_LOG_PRIVATE_KEY);
        const std::vector<unsigned char> builtIn(LogPublicKeyData(), LogPublicKeyData() + LogPublicKeySize());
        if (builtIn == testKey)
            InitLogging();
        else
            InitLoggingFor(testKey.data(), testKey.size());
    }

    /// Ends the log as the application's clean-up does.
    static void closeLog() { delete wxLog::SetActiveTarget(nullptr); }

    /// The names of the files in the data folder, sorted.
    std::vector<std::string> logFiles() const
    {
        std::vector<std::string> names;
        wxDir dir(dataDir());
        wxString name;
        for (bool more = dir.IsOpened() && dir.GetFirst(&name); more; more = dir.GetNext(&name))
            names.push_back(name.utf8_string());
        std::sort(names.begin(), names.end());
        return names;
    }

    /// The path of the one log file of this test.
    std::string onlyLogFile() const
    {
        const std::vector<std::string> names = logFiles();
        EXPECT_EQ(names.size(), 1u);
        return names.empty() ? std::string() : dataDir() + "/" + names.front();
    }

    /// The one log file read with the tests' own decryption.
    RawLog readLog() const { return RawLog::open(onlyLogFile(), VUCAN_TEST_LOG_PRIVATE_KEY); }

    std::string home;
    std::string savedHome;
};
