#pragma once
// A concrete link for tests and benchmarks of what the link base class does on its own.
#include "link/CommandCodes.h"
#include "link/LinkProtocol.h"

#include <vector>

namespace testsupport {

/// The link with the interface-level operations stubbed: only what the base class itself does is real. Channel
/// reads are recorded and report every byte asked for.
class StubLink : public qorcode::LinkProtocol {
public:
    /// One call of readChannel, as the base class made it.
    struct ChannelCall {
        ByteQueue* queue;
        int channel;
        unsigned count;
        bool waitForAll;
    };
    /// Every readChannel call so far, in order.
    std::vector<ChannelCall> channelCalls;

    int getInterfaceType() const override { return 0; }
    const wchar_t* getLinkErrorText(uint8_t) override { return L"Unknown link error"; }
    qorcode::Response getSerialNumber(wxString&) override { return qorcode::Response(); }
    void reserved10() override {}
    bool reserved12() override { return true; }
    bool isErrorResponse(const qorcode::Response& r) const override { return r.code == qorcode::cmd::kErrorReply; }
    bool isAckResponse(const qorcode::Response& r) const override { return r.code == qorcode::cmd::kAckReply; }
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

    /// The base class's queue of channel 1 or 2.
    ByteQueue* queueOf(int channel) { return channel == 1 ? &channel1Queue : &channel2Queue; }
    /// Sets the base class's command counter.
    void setCommandCount(int32_t count) { commandCount = count; }
    /// Sets the serial number the base class holds as already read.
    void setCachedSerial(const zelutil::CBuffer& serial) { cachedSerial = serial; }
};

} // namespace testsupport
