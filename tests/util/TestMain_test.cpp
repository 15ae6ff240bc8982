// Test entry: a console application object so that event handlers get their pending events processed
// on this thread, and a log target that keeps every record for the tests to inspect.
#include "tests/util/UtilTestSupport.h"
#include "platform/CryptoSetup.h"

#include <chrono>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <thread>
#include <wx/app.h>
#include <wx/init.h>

namespace utiltest {

std::vector<LogRecord>& logRecords()
{
    static std::vector<LogRecord> records;
    return records;
}

void flushLog()
{
    wxLog::FlushActive();
}

bool logged(wxLogLevel level, const std::string& text)
{
    flushLog();
    for (const LogRecord& record : logRecords()) {
        if (record.level == level && record.text == text)
            return true;
    }
    return false;
}

bool pumpUntil(const std::function<bool()>& done)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        wxAppConsole::GetInstance()->ProcessPendingEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    wxAppConsole::GetInstance()->ProcessPendingEvents();
    return true;
}

} // namespace utiltest

namespace {

class TestApp : public wxAppConsole {
public:
    bool OnInit() override { return true; }
};

class WxEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        wxApp::SetInstance(new TestApp);
        static char name[] = "util_tests";
        static char* argv[] = {name, nullptr};
        int argc = 1;
        ASSERT_TRUE(wxEntryStart(argc, argv));
        ASSERT_TRUE(wxAppConsole::GetInstance()->CallOnInit());
        delete wxLog::SetActiveTarget(new testsupport::LogRecorder(utiltest::logRecords()));
        wxLog::SetLogLevel(wxLOG_Info);
        ASSERT_TRUE(platform::initCrypto());
        ASSERT_EQ(CURLE_OK, curl_global_init(CURL_GLOBAL_DEFAULT));
    }

    void TearDown() override
    {
        curl_global_cleanup();
        // Records the worker left behind go to the tests' target, not to the terminal.
        wxLog::FlushActive();
        delete wxLog::SetActiveTarget(nullptr);
        wxEntryCleanup();
    }
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new WxEnvironment);
    return RUN_ALL_TESTS();
}
