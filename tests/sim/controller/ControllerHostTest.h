#pragma once
// The simulated controller on its own, driven through a test host's open handle.
#include "tests/sim/controller/Controller.h"
#include "tests/sim/controller/TestHost.h"
#include "tests/support/SimulatorTest.h"

#include <memory>

namespace vucansim::testing {

/// The simulator test with one open handle on the standard controller.
class ControllerHostTest : public testsupport::SimulatorTest {
protected:
    void SetUp() override
    {
        SimulatorTest::SetUp();
        host_ = std::make_unique<TestHost>();
    }
    void TearDown() override
    {
        host_.reset();
        SimulatorTest::TearDown();
    }

    static Controller& controller() { return Controller::instance(); }
    TestHost& host() { return *host_; }

private:
    std::unique_ptr<TestHost> host_;
};

} // namespace vucansim::testing
