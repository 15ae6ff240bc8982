#pragma once
// A byte port in front of another that keeps every byte its reads hand out, so a target can see exactly what
// the link took from the stream.
#include "util/MPort.h"

#include <cstdint>
#include <vector>

namespace fuzzsupport {

/// Forwards to the inner port (not owned) and records the bytes of every successful read.
class RecordingPort : public zelutil::MPort {
public:
    /// In front of inner.
    explicit RecordingPort(zelutil::MPort& inner) : inner_(inner) {}

    const char* getPortType() override { return inner_.getPortType(); }
    void setTimeouts(int readTimeout, int writeTimeout) override { inner_.setTimeouts(readTimeout, writeTimeout); }
    int32_t getReadTimeout() const override { return inner_.getReadTimeout(); }
    void Open() override { inner_.Open(); }
    void Close() override { inner_.Close(); }
    int Read(unsigned char* buffer, unsigned int length) override
    {
        const int got = inner_.Read(buffer, length);
        if (got > 0)
            taken.insert(taken.end(), buffer, buffer + got);
        return got;
    }
    int Write(const unsigned char* data, int length) override { return inner_.Write(data, length); }

    /// Every byte that reads handed out, in order.
    std::vector<uint8_t> taken;

private:
    zelutil::MPort& inner_;
};

} // namespace fuzzsupport
