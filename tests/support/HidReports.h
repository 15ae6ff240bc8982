#pragma once
// The numbered reports that carry the link's bytes over HID, written out field by field.
#include "tests/support/Bytes.h"

#include <cstdint>

namespace testsupport {

/// A framed output or input report of the given length: [01][count][seq][total][data][zero pad].
inline Bytes framedReport(size_t length, uint8_t count, uint8_t seq, uint8_t total, const Bytes& data)
{
    Bytes report = {0x01, count, seq, total};
    report.insert(report.end(), data.begin(), data.end());
    return padded(report, length);
}

} // namespace testsupport
