#include "link/FuseParameters.h"

namespace qorcode {
namespace {

uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void putLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace

void FuseParameters::fromWire(const uint8_t* bytes)
{
    value1 = le32(bytes);
    value2 = le32(bytes + 4);
    value3 = le32(bytes + 8);
}

void FuseParameters::toWire(uint8_t* bytes) const
{
    putLe32(bytes, value1);
    putLe32(bytes + 4, value2);
    putLe32(bytes + 8, value3);
}

} // namespace qorcode
