#pragma once
// Helpers shared by the link tests: a log target that keeps raw texts, a scripted byte port for port kinds that do
// not exist here, and a fixture around the simulated controller.
#include "link/CHIDPort.h"
#include "link/CXModem.h"
#include "link/LinkProtocol.h"
#include "tests/support/Bytes.h"
#include "tests/support/CapturingLog.h"
#include "tests/support/Failures.h"
#include "tests/support/SimulatorTest.h"
#include "tests/support/StubLink.h"
#include "util/IOException.h"

#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace linktest {

using testsupport::Bytes;
using testsupport::bytesOf;
using testsupport::padded;

/// Keeps every log record; texts one byte a character, as the link's byte dumps are written.
class Latin1Log : public testsupport::CapturingLog {
public:
    Latin1Log() : testsupport::CapturingLog(testsupport::LogEncoding::Latin1) {}
};

using testsupport::StubLink;
using testsupport::messageOf;

/// A byte port of any kind name that answers from a script: bytes queued after the n-th write become readable.
/// Reads are all-or-nothing, like the HID port's.
class ScriptedPort : public zelutil::MPort {
public:
    explicit ScriptedPort(const char* type) : type_(type) {}

    std::vector<Bytes> writes;
    std::map<int, Bytes> replyAfterWrite; ///< write number (1 = first) -> bytes that become readable
    std::deque<uint8_t> input;
    int writeResult = -2; ///< -2: the full length
    int reads = 0;

    const char* getPortType() override { return type_; }
    void setTimeouts(int, int) override {}
    void Open() override {}
    void Close() override {}
    int Read(unsigned char* buffer, unsigned int length) override
    {
        ++reads;
        if (input.size() < length || length == 0)
            return 0;
        for (unsigned i = 0; i < length; ++i) {
            buffer[i] = input.front();
            input.pop_front();
        }
        return static_cast<int>(length);
    }
    int Write(const unsigned char* data, int length) override
    {
        writes.emplace_back(data, data + length);
        auto reply = replyAfterWrite.find(static_cast<int>(writes.size()));
        if (reply != replyAfterWrite.end())
            input.insert(input.end(), reply->second.begin(), reply->second.end());
        return writeResult == -2 ? length : writeResult;
    }

private:
    const char* type_;
};

/// The simulator test with helpers for tests of the port and the frames.
class LinkSimulatorTest : public testsupport::SimulatorTest {
protected:
    void SetUp() override
    {
        testsupport::SimulatorTest::SetUp();
        qorcode::CXModem::forgetAbandonedTransfer(); // an earlier test's, not this device's
    }

    /// Swallows the host's bytes, for tests of the port that send no link frames.
    void ignoreHostBytes()
    {
        sim().setStreamHandler([](std::vector<uint8_t>& pending) { pending.clear(); });
    }

    /// A port set to the controller's ids.
    static void setControllerIds(qor::CHIDPort& port)
    {
        port.vendorId = 0x1C40;
        port.productId = 0x044A;
    }
};

} // namespace linktest
