#pragma once
// Test side of the wire: talks to the simulated controller through the hidapi C API with hand-built frames and
// reports, so nothing of the program's own framing is involved.

#include <hidapi/hidapi.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vucansim::testing {

using Bytes = std::vector<uint8_t>;

/// [type][payload + 4][code][payload][XOR of all bytes before it].
inline Bytes frameBytes(uint8_t type, uint8_t code, const Bytes& payload = {})
{
    Bytes f;
    f.reserve(payload.size() + 4);
    f.push_back(type);
    f.push_back(static_cast<uint8_t>(payload.size() + 4));
    f.push_back(code);
    f.insert(f.end(), payload.begin(), payload.end());
    uint8_t x = 0;
    for (uint8_t b : f)
        x ^= b;
    f.push_back(x);
    return f;
}

/// A reply frame as the controller must send it.
inline Bytes replyBytes(uint8_t code, const Bytes& payload = {})
{
    return frameBytes('M', code, payload);
}

/// One open handle on the simulated controller with 64-byte reports.
class TestHost {
public:
    static constexpr size_t kReport = 64;
    static constexpr int kReadTimeoutMs = 500;

    TestHost()
    {
        hid_init();
        hid_device_info* list = hid_enumerate(0x1C40, 0x044A);
        if (!list || !list->path)
            throw std::runtime_error("simulated controller not listed");
        device_ = hid_open_path(list->path);
        hid_free_enumeration(list);
        if (!device_)
            throw std::runtime_error("simulated controller does not open");
    }
    ~TestHost()
    {
        if (device_)
            hid_close(device_);
        hid_exit();
    }
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    /// Sends bytes as output reports [01][count][seq][total][data][zero pad].
    void send(const Bytes& bytes)
    {
        const size_t chunk = kReport - 4;
        const size_t total = (bytes.size() + chunk - 1) / chunk;
        for (size_t i = 0; i < total; ++i) {
            const size_t n = std::min(chunk, bytes.size() - i * chunk);
            Bytes report(kReport, 0);
            report[0] = 0x01;
            report[1] = static_cast<uint8_t>(n);
            report[2] = static_cast<uint8_t>(i + 1);
            report[3] = static_cast<uint8_t>(total);
            std::copy(bytes.begin() + static_cast<long>(i * chunk), bytes.begin() + static_cast<long>(i * chunk + n),
                      report.begin() + 4);
            if (hid_write(device_, report.data(), report.size()) != static_cast<int>(kReport))
                throw std::runtime_error("hid_write failed");
        }
    }

    /// One whole reply frame, or nothing when a read waits its time-out in vain.
    std::optional<Bytes> receive()
    {
        while (true) {
            if (pending_.size() >= 2 && pending_.size() >= pending_[1] && pending_[1] != 0) {
                Bytes frame(pending_.begin(), pending_.begin() + pending_[1]);
                pending_.erase(pending_.begin(), pending_.begin() + pending_[1]);
                return frame;
            }
            Bytes report(kReport, 0);
            const int n = hid_read_timeout(device_, report.data(), report.size(), kReadTimeoutMs);
            if (n <= 0)
                return std::nullopt;
            const size_t count = std::min<size_t>(report[1], static_cast<size_t>(n) - 4);
            pending_.insert(pending_.end(), report.begin() + 4, report.begin() + 4 + static_cast<long>(count));
        }
    }

    /// Sends one request frame and returns the reply frame's bytes.
    std::optional<Bytes> exchange(uint8_t type, uint8_t code, const Bytes& payload = {})
    {
        send(frameBytes(type, code, payload));
        return receive();
    }

    /// 'S' request; the reply must come.
    Bytes request(uint8_t code, const Bytes& payload = {})
    {
        auto reply = exchange('S', code, payload);
        if (!reply)
            throw std::runtime_error("no reply to command " + std::to_string(code));
        return *reply;
    }

private:
    hid_device* device_ = nullptr;
    Bytes pending_;
};

} // namespace vucansim::testing
