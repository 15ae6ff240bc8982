/*
 * Converts a channel's three fuse values to and from twelve bytes, each value four little-endian
 * bytes at offsets 0, 4 and 8.
 */
#include "link/FuseParameters.h"

#include "util/LittleEndian.h"

namespace qorcode {

using zelutil::LittleEndian;

void FuseParameters::fromWire(const uint8_t* bytes)
{
    value1 = LittleEndian::read32(bytes);
    value2 = LittleEndian::read32(bytes + 4);
    value3 = LittleEndian::read32(bytes + 8);
}

void FuseParameters::toWire(uint8_t* bytes) const
{
    LittleEndian::write32(bytes, value1);
    LittleEndian::write32(bytes + 4, value2);
    LittleEndian::write32(bytes + 8, value3);
}

} // namespace qorcode
