/*
 * Converts between 32-bit values and four bytes, lowest byte first; for example 0x01020304 is
 * stored as 04 03 02 01.
 */
#include "util/LittleEndian.h"

namespace zelutil {

uint32_t LittleEndian::read32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

void LittleEndian::write32(uint8_t* bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace zelutil
