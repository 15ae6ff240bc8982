#pragma once
// The command sets against the simulated controller, through the real HID port, on virtual time.
#include "link/CLinkException.h"
#include "tests/support/Bytes.h"
#include "tests/support/CapturingLog.h"
#include "tests/support/ControllerTest.h"
#include "tests/support/Failures.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cmdtest {

using testsupport::Bytes;
using testsupport::bytesOf;
using testsupport::linkFailure;

using RecordingLog = testsupport::CapturingLog;

/// A fresh standard controller (product id 0) behind an opened port with the main window's 500 ms time-out.
class CommandTest : public testsupport::ControllerTest {
protected:
    static constexpr int kReadTimeoutMs = 500;

    CommandTest() : ControllerTest(kReadTimeoutMs, kReadTimeoutMs) {}

    /// The frames the host wrote since SetUp, as bytes.
    static std::vector<Bytes> sentFrames()
    {
        std::vector<Bytes> out;
        for (const auto& f : sim().hostFrames())
            out.push_back(f.bytes);
        return out;
    }
    /// The command codes the host sent since SetUp, in order.
    static Bytes sentCodes()
    {
        Bytes out;
        for (const auto& f : sim().hostFrames())
            out.push_back(f.frame.code);
        return out;
    }
    /// Changes the controller's state in place.
    static void state(const std::function<void(vucansim::ControllerState&)>& change)
    {
        controller().update(change);
    }

    RecordingLog log;
};

} // namespace cmdtest
