#pragma once
#include "tests/sim/Frame.h"

#include <cstdint>
#include <vector>

namespace vucansim {

/// The controller's reply frames and the little-endian fields they carry.
class Reply {
public:
    static constexpr uint8_t kAck = 0xFE;
    static constexpr uint8_t kError = 0xFF;
    static constexpr uint8_t kInvalidCommand = 1; ///< link error for a request the controller cannot take

    /// Acknowledgement FE without payload.
    static Frame ack();
    /// Error reply FF [00][link error].
    static Frame error(uint8_t linkError);
    /// Error reply for a malformed request.
    static Frame invalid() { return error(kInvalidCommand); }
    /// A reply with its own code and payload.
    static Frame data(uint8_t code, std::vector<uint8_t> payload);

    /// Appends a 16-bit value, low byte first.
    static void putLe16(std::vector<uint8_t>& out, uint16_t value);
    /// Appends a 32-bit value, low byte first.
    static void putLe32(std::vector<uint8_t>& out, uint32_t value);
    /// Reads a 32-bit little-endian value at the offset (the caller checks the length).
    static uint32_t le32(const std::vector<uint8_t>& in, size_t offset);
};

} // namespace vucansim
