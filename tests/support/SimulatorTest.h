#pragma once
// A test against the simulated controller behind the hidapi interface.
#include "tests/sim/Simulator.h"
#include "tests/support/VirtualClock.h"

#include <gtest/gtest.h>
#include <string>

namespace testsupport {

/// A freshly reset simulator on virtual time; fails the test on any protocol violation the simulator saw.
class SimulatorTest : public ::testing::Test {
protected:
    void SetUp() override { sim().reset(); }
    void TearDown() override
    {
        for (const std::string& v : sim().violations())
            ADD_FAILURE() << "protocol violation: " << v;
    }

    /// The one simulator.
    static vucansim::Simulator& sim() { return vucansim::Simulator::instance(); }

    /// Virtual time for the whole test.
    ScopedVirtualClock clock_;
};

} // namespace testsupport
