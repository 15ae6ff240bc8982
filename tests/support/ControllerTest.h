#pragma once
// The simulated controller behind the real HID port and command set, as the program talks to it.
#include "link/CHIDPort.h"
#include "link/vuCANInterface.h"
#include "tests/sim/controller/Controller.h"
#include "tests/support/Bytes.h"
#include "tests/support/SimulatorTest.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace testsupport {

/// The standard controller (the simulator's reset attaches it without injections) behind an opened port and the
/// command set; the simulator's records start empty.
class ControllerTest : public SimulatorTest {
protected:
    /// The port's time-outs in milliseconds, as CHIDPort::setTimeouts takes them.
    ControllerTest(int readTimeoutMs, int writeTimeoutMs)
        : readTimeoutMs_(readTimeoutMs), writeTimeoutMs_(writeTimeoutMs)
    {
    }

    void SetUp() override
    {
        SimulatorTest::SetUp();
        port = qorcode::vuCANInterface::createPort();
        port->setTimeouts(readTimeoutMs_, writeTimeoutMs_);
        port->Open();
        link.setPort(port.get());
        sim().clearRecords();
    }

    void TearDown() override
    {
        port->Close();
        SimulatorTest::TearDown();
    }

    /// The one simulated controller.
    static vucansim::Controller& controller() { return vucansim::Controller::instance(); }

    /// Puts the factory state of a product in the controller.
    static void useProduct(uint32_t productId)
    {
        controller().setState(vucansim::ControllerState::forProduct(productId));
    }

    /// The commands received since the last clear as (code, payload) pairs, for whole-sequence comparisons.
    static std::vector<std::pair<uint8_t, Bytes>> sequence()
    {
        std::vector<std::pair<uint8_t, Bytes>> out;
        for (const vucansim::HostFrame& f : sim().hostFrames())
            out.emplace_back(f.frame.code, f.frame.payload);
        return out;
    }

    /// The port to the controller, set to its ids; made afresh for each test, after the simulator's reset.
    std::unique_ptr<qor::CHIDPort> port;
    /// The command set on that port.
    qorcode::vuCANInterface link;

private:
    int readTimeoutMs_;
    int writeTimeoutMs_;
};

} // namespace testsupport
