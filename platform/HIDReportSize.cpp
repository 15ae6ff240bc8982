/*
 * Works out the byte size of a device's largest input report. hidMaxInputReportSize reads the
 * report descriptor through the HID library's function, found at run time or through the weak
 * link, else from the hidraw node's sysfs file. Both paths go through largestInputReport, which
 * walks the descriptor's items, tracks the global report size, count and id with push and pop, and
 * sums the input bits of each report id.
 */
#include "platform/HIDReportSize.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

// Newer hidapi builds (and the simulated controller) have it; the one this system ships does not.
extern "C" int hid_get_report_descriptor(hid_device_* device, unsigned char* buffer, size_t size)
    __attribute__((weak));

namespace platform {
namespace {

const size_t kMaxDescriptor = 4096;
// Larger "reports" come only from a corrupt descriptor.
const uint64_t kMaxReportBytes = 65535;

struct GlobalState {
    uint64_t reportSize = 0;
    uint64_t reportCount = 0;
    uint64_t reportId = 0;
};

typedef int (*DescriptorFunction)(hid_device_*, unsigned char*, size_t);

DescriptorFunction descriptorFunction()
{
    if (void* symbol = dlsym(RTLD_DEFAULT, "hid_get_report_descriptor"))
        return reinterpret_cast<DescriptorFunction>(symbol);
    // An undefined weak symbol resolves to null here, so the caller's null test also covers
    // libraries without the function.
    return hid_get_report_descriptor;
}

std::vector<unsigned char> sysfsDescriptor(const char* path)
{
    static const char kPrefix[] = "/dev/hidraw";
    if (!path || std::strncmp(path, kPrefix, sizeof kPrefix - 1) != 0)
        return {};
    // Skipping the five characters of "/dev/" leaves the node name, e.g. "hidraw3".
    const std::string node = path + 5; // "hidrawN"
    // A slash would let the name climb out of the sysfs class folder, so such paths are refused.
    if (node.find('/') != std::string::npos)
        return {};
    std::ifstream file("/sys/class/hidraw/" + node + "/device/report_descriptor", std::ios::binary);
    if (!file)
        return {};
    std::vector<unsigned char> bytes;
    char byte;
    // Reading stops at kMaxDescriptor bytes, the same limit as the library buffer.
    while (bytes.size() < kMaxDescriptor && file.get(byte))
        bytes.push_back(static_cast<unsigned char>(byte));
    return bytes;
}

} // namespace

int largestInputReport(const unsigned char* descriptor, size_t length)
{
    if (!descriptor)
        return 0;
    std::map<uint64_t, uint64_t> inputBits; // by report id
    std::vector<GlobalState> stack;
    GlobalState global;

    size_t pos = 0;
    while (pos < length) {
        const unsigned char prefix = descriptor[pos];
        if (prefix == 0xFE) { // long item: size, tag, data
            if (pos + 1 >= length)
                break;
            // A long item is skipped whole: its prefix, size and tag bytes plus the number of data
            // bytes given by its size byte.
            pos += 3 + descriptor[pos + 1];
            continue;
        }
        static const size_t kSizes[] = {0, 1, 2, 4};
        const size_t size = kSizes[prefix & 3];
        // A truncated item ends the walk; bits counted so far still give a result.
        if (pos + 1 + size > length)
            break;
        uint64_t value = 0;
        for (size_t i = 0; i < size; ++i)
            value |= static_cast<uint64_t>(descriptor[pos + 1 + i]) << (8 * i);
        // For example, 0x75 0x08 sets the report size to 8 and 0x95 0x40 sets the count to 64;
        // 0x81 0x02 then adds 8 × 64 = 512 bits.
        const unsigned type = (prefix >> 2) & 3;
        const unsigned tag = prefix >> 4;
        if (type == 1) { // global
            switch (tag) {
            case 0x7: global.reportSize = value; break;
            case 0x8: global.reportId = value; break;
            case 0x9: global.reportCount = value; break;
            case 0xA: stack.push_back(global); break;
            case 0xB:
                // A pop with nothing pushed is ignored and the current state stays.
                if (!stack.empty()) {
                    global = stack.back();
                    stack.pop_back();
                }
                break;
            default: break;
            }
        } else if (type == 0 && tag == 0x8) { // main: Input
            // Input items before any report id are summed under id 0.
            uint64_t& bits = inputBits[global.reportId];
            bits += global.reportSize * global.reportCount;
            // A sum beyond 65535 bytes makes the whole descriptor count as unreadable.
            if (bits > kMaxReportBytes * 8)
                return 0;
        }
        pos += 1 + size;
    }

    uint64_t largest = 0;
    for (const auto& report : inputBits)
        largest = std::max(largest, (report.second + 7) / 8);
    return static_cast<int>(largest);
}

int hidMaxInputReportSize(hid_device_* device, const char* path)
{
    if (DescriptorFunction read = descriptorFunction()) {
        unsigned char buffer[kMaxDescriptor];
        // A null device counts as a failed read and falls through to sysfs.
        const int got = device ? read(device, buffer, sizeof buffer) : -1;
        if (got > 0) {
            const int bytes = largestInputReport(buffer, static_cast<size_t>(got));
            // One byte is added for the report id, so the 512-bit example gives 65.
            if (bytes > 0)
                return bytes + 1;
        }
    }
    const std::vector<unsigned char> descriptor = sysfsDescriptor(path);
    const int bytes = largestInputReport(descriptor.data(), descriptor.size());
    return bytes > 0 ? bytes + 1 : kDefaultHIDReportSize;
}

} // namespace platform
