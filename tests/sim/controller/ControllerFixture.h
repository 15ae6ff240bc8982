#pragma once
#include "tests/sim/Simulator.h"
#include "tests/sim/controller/Controller.h"
#include "tests/sim/controller/TestHost.h"
#include "tests/support/VirtualClock.h"

#include <gtest/gtest.h>

#include <memory>

namespace vucansim::testing {

/// A freshly reset simulator with the standard controller, one open handle and the virtual clock.
class ControllerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Simulator::instance().reset();
        host_ = std::make_unique<TestHost>();
    }
    void TearDown() override
    {
        host_.reset();
        if (checkViolations_) {
            const auto violations = Simulator::instance().violations();
            EXPECT_TRUE(violations.empty()) << "first violation: " << (violations.empty() ? "" : violations.front());
        }
    }

    /// The test sends malformed requests on purpose.
    void expectViolations() { checkViolations_ = false; }

    Controller& controller() { return Controller::instance(); }
    TestHost& host() { return *host_; }

    testsupport::ScopedVirtualClock clock_;

private:
    std::unique_ptr<TestHost> host_;
    bool checkViolations_ = true;
};

} // namespace vucansim::testing
