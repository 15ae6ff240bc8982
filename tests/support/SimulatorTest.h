#pragma once
// The one fixture of tests against the simulated device behind the hidapi interface.
#include "tests/sim/Simulator.h"
#include "tests/support/VirtualClock.h"

#include <gtest/gtest.h>
#include <string>

namespace testsupport {

/// A freshly reset simulator (standard controller, no injections, empty records) on virtual time; fails the test
/// on any protocol violation the simulator saw, unless the test provokes them on purpose.
class SimulatorTest : public ::testing::Test {
protected:
    void SetUp() override { sim().reset(); }
    void TearDown() override
    {
        if (violationsExpected_)
            return;
        for (const std::string& v : sim().violations())
            ADD_FAILURE() << "protocol violation: " << v;
    }

    /// The test sends malformed requests on purpose: the violations they cause do not fail it.
    void expectViolations() { violationsExpected_ = true; }

    /// The one simulator.
    static vucansim::Simulator& sim() { return vucansim::Simulator::instance(); }
    /// The test's virtual clock, installed for the whole test.
    VirtualClock& clock() { return clock_.clock(); }

private:
    ScopedVirtualClock clock_;
    bool violationsExpected_ = false;
};

} // namespace testsupport
