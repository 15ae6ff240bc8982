#pragma once
// Helpers shared by the link tests: a log target that keeps records, a minimal concrete link, a scripted byte
// port for port kinds that do not exist here, and a fixture around the simulated controller.
#include "link/CHIDPort.h"
#include "link/LinkProtocol.h"
#include "tests/sim/Simulator.h"
#include "tests/support/VirtualClock.h"

#include <deque>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>
#include <wx/log.h>

namespace linktest {

using Bytes = std::vector<uint8_t>;

/// Keeps every log record (level and text) instead of printing it.
class CapturingLog : public wxLog {
public:
    CapturingLog() : previous_(wxLog::SetActiveTarget(this)) {}
    ~CapturingLog() override { wxLog::SetActiveTarget(previous_); }

    struct Record {
        wxLogLevel level;
        std::string text;
    };
    std::vector<Record> records;

    /// The texts of all records, in order.
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const Record& r : records)
            out.push_back(r.text);
        return out;
    }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        records.push_back({level, msg.ToStdString(wxConvISO8859_1)});
    }

private:
    wxLog* previous_;
};

/// The link with the interface-level operations stubbed: only what the base class itself does is real.
class TestLink : public qorcode::LinkProtocol {
public:
    struct ChannelCall {
        ByteQueue* queue;
        int channel;
        unsigned count;
        bool waitForAll;
    };
    std::vector<ChannelCall> channelCalls;

    int getInterfaceType() const override { return 0; }
    const wchar_t* getLinkErrorText(uint8_t) override { return L"Unknown link error"; }
    qorcode::Response getSerialNumber(wxString&) override { return qorcode::Response(); }
    void reserved10() override {}
    bool reserved12() override { return true; }
    bool isErrorResponse(const qorcode::Response& r) const override { return r.code == 0xFF; }
    bool isAckResponse(const qorcode::Response& r) const override { return r.code == 0xFE; }
    qorcode::Response sendDiagBusData(const unsigned char*, size_t) override { return {}; }
    qorcode::Response diagBusCommand33(uint32_t, uint8_t, uint8_t, uint8_t) override { return {}; }
    qorcode::Response diagBusCommand32(wxString&, uint8_t) override { return {}; }
    qorcode::Response diagBusCommand31(const unsigned char*, size_t, uint8_t, uint8_t, uint8_t, uint8_t) override
    {
        return {};
    }
    qorcode::Response diagBusCommand35(const unsigned char*, size_t) override { return {}; }
    qorcode::Response diagBusCommand3A(bool) override { return {}; }
    qorcode::Response diagBusCommand3B() override { return {}; }
    uint16_t diagBusCommand3C() override { return 0; }
    void readInfoRecord(zelutil::CBuffer&) override {}
    void writeInfoRecord(const zelutil::CBuffer&) override {}
    void writeEncryptedData(const zelutil::CBuffer&) override {}
    void readEncryptedData(zelutil::CBuffer&) override {}
    int reserved33() override { return 1; }
    void reserved34() override {}
    void readEncryptedValues(int32_t*, int32_t*) override {}
    void writeEncryptedValue(int32_t) override {}
    void writeMemoryBlocks(const zelutil::CBuffer&, int) override {}
    unsigned readChannel(ByteQueue& queue, int channel, char*, unsigned count, bool waitForAll) override
    {
        channelCalls.push_back({&queue, channel, count, waitForAll});
        return count;
    }
    void readMemoryBlocks(zelutil::CBuffer&, int, int) override {}

    ByteQueue* queueOf(int channel) { return channel == 1 ? &channel1Queue : &channel2Queue; }
    void setCommandCount(int32_t count) { commandCount = count; }
    void setCachedSerial(const zelutil::CBuffer& serial) { cachedSerial = serial; }
};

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

/// A fresh simulated controller on virtual time; fails the test on any protocol violation it saw.
class SimTest : public ::testing::Test {
protected:
    void SetUp() override { sim().reset(); }
    void TearDown() override
    {
        for (const std::string& v : sim().violations())
            ADD_FAILURE() << "protocol violation: " << v;
    }

    static vucansim::Simulator& sim() { return vucansim::Simulator::instance(); }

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

    testsupport::ScopedVirtualClock clock_;
};

/// Bytes of a buffer.
inline Bytes bytesOf(const zelutil::CBuffer& buffer)
{
    return Bytes(buffer.getData(), buffer.getData() + buffer.getLength());
}

/// A report of length bytes: the given bytes, then zeros.
inline Bytes padded(Bytes bytes, size_t length)
{
    bytes.resize(length, 0);
    return bytes;
}

} // namespace linktest
