// The one simulator fixture: a protocol violation fails the test unless the test expects violations.
#include "tests/support/SimulatorTest.h"

#include <gtest/gtest-spi.h>
#include <string>
#include <vector>

namespace {

class SimulatorFixtureTest : public testsupport::SimulatorTest {
protected:
    /// The messages of the non-fatal failures the fixture's tear-down reports, kept out of this test's result.
    std::vector<std::string> tearDownFailures()
    {
        ::testing::TestPartResultArray results;
        {
            ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
            SimulatorTest::TearDown();
        }
        std::vector<std::string> out;
        for (int i = 0; i < results.size(); ++i) {
            EXPECT_TRUE(results.GetTestPartResult(i).nonfatally_failed());
            out.push_back(results.GetTestPartResult(i).message());
        }
        return out;
    }
};

TEST_F(SimulatorFixtureTest, EachViolationFailsTheTest)
{
    sim().recordViolation("first");
    sim().recordViolation("second");
    EXPECT_EQ(tearDownFailures(),
              (std::vector<std::string>{"Failed\nprotocol violation: first", "Failed\nprotocol violation: second"}));
    sim().clearRecords();
}

TEST_F(SimulatorFixtureTest, ExpectedViolationsDoNotFailTheTest)
{
    expectViolations();
    sim().recordViolation("on purpose");
    EXPECT_TRUE(tearDownFailures().empty());
}

} // namespace
