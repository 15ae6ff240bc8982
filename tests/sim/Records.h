#pragma once
#include "tests/sim/Frame.h"

#include <cstdint>
#include <vector>

namespace vucansim {

/// One hid_write call as the host made it.
struct HostReport {
    std::vector<uint8_t> bytes;  ///< exactly what the host passed
    int result = 0;              ///< what hid_write returned
    int64_t atMillis = 0;        ///< clock time of the call
};

/// One frame decoded from the host's byte stream.
struct HostFrame {
    Frame frame;                 ///< type, code and payload
    std::vector<uint8_t> bytes;  ///< the frame's bytes, header and checksum included
    int64_t atMillis = 0;        ///< clock time at which the frame was complete
};

} // namespace vucansim
