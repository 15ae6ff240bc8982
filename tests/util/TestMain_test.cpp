// Test entry: a console application object so that event handlers get their pending events processed
// on this thread, and a log target that keeps every record for the tests to inspect.
#include "tests/support/ConsoleToolkit.h"
#include "tests/util/UtilTestSupport.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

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

// The toolkit session, and a log target that keeps every record for the tests.
class WxEnvironment : public testsupport::ConsoleToolkitEnvironment {
public:
    WxEnvironment() : ConsoleToolkitEnvironment("util_tests") {}

    void SetUp() override
    {
        ConsoleToolkitEnvironment::SetUp();
        delete wxLog::SetActiveTarget(new testsupport::LogRecorder(utiltest::logRecords()));
        wxLog::SetLogLevel(wxLOG_Info);
    }

    void TearDown() override
    {
        // Records the worker left behind go to the tests' target, not to the terminal.
        wxLog::FlushActive();
        delete wxLog::SetActiveTarget(nullptr);
        ConsoleToolkitEnvironment::TearDown();
    }
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new WxEnvironment);
    return RUN_ALL_TESTS();
}
