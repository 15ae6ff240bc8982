// HID report descriptors from a hostile device: the parser that sizes the reports must stay inside the bytes,
// give a size that a report can have, and agree with a plain reading of the descriptor's items.
#include "platform/HIDReportSize.h"
#include "tests/fuzz/FuzzCheck.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace {

// The largest input report in bytes, read item by item as the HID class definition lays them out: short items
// carry 0, 1, 2 or 4 data bytes, long items (prefix 0xFE) are skipped; globals Report Size (0x74), Report ID
// (0x84), Report Count (0x94), Push (0xA4) and Pop (0xB4) shape each Input (0x80) main item. A descriptor that
// declares a report above 65535 bytes is not believed (0).
int plainReading(const uint8_t* d, size_t n)
{
    struct Globals {
        uint64_t size = 0, count = 0, id = 0;
    };
    Globals g;
    std::vector<Globals> pushed;
    std::map<uint64_t, uint64_t> bits;
    for (size_t i = 0; i < n;) {
        if (d[i] == 0xFE) {
            if (i + 1 >= n)
                break;
            i += 3 + d[i + 1];
            continue;
        }
        const size_t dataBytes = (d[i] & 3) == 3 ? 4 : (d[i] & 3);
        if (i + 1 + dataBytes > n)
            break;
        uint64_t value = 0;
        for (size_t k = dataBytes; k > 0; --k)
            value = value << 8 | d[i + k];
        switch (d[i] & 0xFC) {
        case 0x74: g.size = value; break;
        case 0x84: g.id = value; break;
        case 0x94: g.count = value; break;
        case 0xA4: pushed.push_back(g); break;
        case 0xB4:
            if (!pushed.empty()) {
                g = pushed.back();
                pushed.pop_back();
            }
            break;
        case 0x80:
            bits[g.id] += g.size * g.count;
            if (bits[g.id] > 65535u * 8)
                return 0;
            break;
        default: break;
        }
        i += 1 + dataBytes;
    }
    uint64_t largest = 0;
    for (const auto& report : bits)
        largest = std::max(largest, (report.second + 7) / 8);
    return static_cast<int>(largest);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the input's size, so that any read past the descriptor is caught.
    const std::vector<uint8_t> descriptor(data, data + size);
    const int bytes = platform::largestInputReport(descriptor.data(), descriptor.size());
    FUZZ_REQUIRE(bytes >= 0 && bytes <= 65535, "report of %d bytes", bytes);
    const int expected = plainReading(descriptor.data(), descriptor.size());
    FUZZ_REQUIRE(bytes == expected, "parser says %d bytes, the items say %d", bytes, expected);
    return 0;
}
