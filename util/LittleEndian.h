#pragma once
#include <cstdint>

namespace zelutil {

/// 32-bit numbers in byte arrays, lowest byte first: the controller's byte order.
class LittleEndian {
public:
    /// The number held by the four bytes at `bytes`.
    static uint32_t read32(const uint8_t* bytes);
    /// Stores `value` in the four bytes at `bytes`.
    static void write32(uint8_t* bytes, uint32_t value);
};

} // namespace zelutil
