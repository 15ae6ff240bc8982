#pragma once
// The simulated controller as the fuzz targets drive it: it sends only the input reports that the fuzz input
// gives, on virtual time, and checks every output report the host sends.
#include "tests/fuzz/FuzzCheck.h"
#include "tests/sim/Simulator.h"
#include "tests/support/VirtualClock.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace fuzzsupport {

/// USB ids of the fuzzed device: the controller's, or the vendor whose reports use the raw layout.
const uint16_t kFramedVendor = 0x1C40;
const uint16_t kRawVendor = 0x03EB;
const uint16_t kProduct = 0x044A;

/// Report lengths (report-id byte included) for a selector byte: the usual ones, the limits of the framed
/// layout, and lengths beyond them.
inline int reportLengthFor(uint8_t selector)
{
    static const int lengths[] = {64, 65, 2, 3, 4, 5, 8, 9, 17, 33, 128, 255, 259, 260, 300, 1024};
    return lengths[selector % (sizeof lengths / sizeof lengths[0])];
}

/// The data bytes that one input report of n delivered bytes carries to the host, as the report layouts define
/// them: framed, the count byte's worth from offset 4 (never more than arrived); raw, the bytes up to and
/// including the first newline, at most L - 1.
inline std::vector<uint8_t> carriedBytes(const std::vector<uint8_t>& report, int reportLength, bool raw)
{
    const size_t n = std::min(report.size(), static_cast<size_t>(std::max(reportLength, 0)));
    if (raw) {
        if (reportLength < 2)
            return {};
        const size_t limit = std::min(n, static_cast<size_t>(reportLength - 1));
        auto end = std::find(report.begin(), report.begin() + limit, 0x0A);
        return std::vector<uint8_t>(report.begin(), end == report.begin() + limit ? end : end + 1);
    }
    if (n <= 4)
        return {};
    const size_t count = std::min<size_t>(report[1], n - 4);
    return std::vector<uint8_t>(report.begin() + 4, report.begin() + 4 + count);
}

/// Who answers the host: nobody (every reply comes from the fuzz input), nobody but the host's bytes are kept
/// undecoded in hostBytes (for hosts that write arbitrary bytes), or the simulated controller if it is linked in.
enum class Answers { None, RecordBytes, Controller };

/// A reset simulator on virtual time; lives for one fuzz input.
class FuzzDevice {
public:
    /// A device with these ids and report length, answered as said.
    FuzzDevice(uint16_t vendorId, int reportLength, Answers answers)
        : raw_(vendorId == kRawVendor), reportLength_(reportLength)
    {
        sim().reset();
        sim().setIds(vendorId, kProduct);
        sim().setReportLength(reportLength);
        if (answers == Answers::Controller)
            return;
        if (answers == Answers::RecordBytes) {
            sim().setStreamHandler([this](std::vector<uint8_t>& pending) {
                hostBytes.insert(hostBytes.end(), pending.begin(), pending.end());
                pending.clear();
            });
        } else {
            // The built-in answers go: every reply comes from the fuzz input.
            sim().setHandler('S', 0x01, {});
            sim().setHandler('S', 0x02, {});
            sim().setFallbackHandler([](const vucansim::Frame&) { return std::optional<vucansim::Frame>(); });
        }
    }

    ~FuzzDevice() { sim().setStreamHandler({}); }
    FuzzDevice(const FuzzDevice&) = delete;
    FuzzDevice& operator=(const FuzzDevice&) = delete;

    /// Queues one input report exactly as given and notes the bytes it carries.
    void inject(const std::vector<uint8_t>& report)
    {
        if (report.empty())
            return; // a report has at least one byte; the bus has nothing to deliver
        sim().injectInputReport(report);
        const std::vector<uint8_t> bytes = carriedBytes(report, reportLength_, raw_);
        carried.insert(carried.end(), bytes.begin(), bytes.end());
    }

    /// Fails the run when the host sent a report or frame that breaks the wire format.
    void requireWellFormedHost() const
    {
        const std::vector<std::string> violations = sim().violations();
        FUZZ_REQUIRE(violations.empty(), "%s", violations.front().c_str());
    }

    /// Whether the device uses the raw layout.
    bool raw() const { return raw_; }
    /// Its report length.
    int reportLength() const { return reportLength_; }
    /// The USB vendor id a port must look for.
    uint16_t vendorId() const { return raw_ ? kRawVendor : kFramedVendor; }

    /// The one simulator.
    static vucansim::Simulator& sim() { return vucansim::Simulator::instance(); }

    /// Data bytes of every injected report, in order, that the host has not yet taken out (the caller pops).
    std::deque<uint8_t> carried;
    /// The host's bytes, when recorded.
    std::vector<uint8_t> hostBytes;

private:
    testsupport::ScopedVirtualClock clock_;
    bool raw_;
    int reportLength_;
};

} // namespace fuzzsupport
