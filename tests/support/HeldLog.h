#pragma once
// The log target of a whole test run: records that no test captured are held, and printed only for a test that
// failed, so a green run shows nothing that looks like an error.
#include "tests/support/CapturingLog.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <vector>
#include <wx/log.h>

namespace testsupport {

/// Prints the log records held during a test after it, only when it failed.
class HeldLog : public ::testing::EmptyTestEventListener {
public:
    /// Makes a recorder the run's log target (the toolkit owns and deletes it) and tells a HeldLog (owned by the
    /// test framework) of every test.
    static void install()
    {
        delete wxLog::SetActiveTarget(new LogRecorder(held(), LogEncoding::Latin1));
        ::testing::UnitTest::GetInstance()->listeners().Append(new HeldLog);
    }

    void OnTestStart(const ::testing::TestInfo&) override { held().clear(); }
    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        wxLog::FlushActive();
        if (test.result() && test.result()->Failed()) {
            for (const LoggedRecord& r : held())
                std::fprintf(stderr, "  log: %s%s\n", r.level <= wxLOG_Error ? "Error: " : "", r.text.c_str());
        }
        held().clear();
    }

private:
    static std::vector<LoggedRecord>& held()
    {
        static std::vector<LoggedRecord> records;
        return records;
    }
};

} // namespace testsupport
