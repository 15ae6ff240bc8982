/*
 * Converts the controller's version record between its ten-byte wire form and the struct, and
 * compares two records field by field. fromWire and toWire use the same fixed offsets: bytes 0, 3,
 * 4 and 7 are single-byte numbers, and offsets 1, 5 and 8 start two-byte minors. A record written
 * with toWire and read back with fromWire therefore compares equal.
 */
#include "link/DeviceVersions.h"

namespace qorcode {
namespace {

// Byte p[0] is the low half and p[1] the high half, so 0x34 followed by 0x12 gives 0x1234.
uint16_t le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Inverse of le16: 0x1234 is stored as 0x34 and then 0x12.
void putLe16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

} // namespace

void DeviceVersions::fromWire(const uint8_t* bytes)
{
    versionAMajor = bytes[0];
    versionAMinor = le16(bytes + 1);
    numberB = bytes[3];
    versionCMajor = bytes[4];
    versionCMinor = le16(bytes + 5);
    versionDMajor = bytes[7];
    versionDMinor = le16(bytes + 8);
}

void DeviceVersions::toWire(uint8_t* bytes) const
{
    bytes[0] = versionAMajor;
    putLe16(bytes + 1, versionAMinor);
    bytes[3] = numberB;
    bytes[4] = versionCMajor;
    putLe16(bytes + 5, versionCMinor);
    bytes[7] = versionDMajor;
    putLe16(bytes + 8, versionDMinor);
}

bool DeviceVersions::operator==(const DeviceVersions& o) const
{
    return versionAMajor == o.versionAMajor && versionAMinor == o.versionAMinor && numberB == o.numberB
        && versionCMajor == o.versionCMajor && versionCMinor == o.versionCMinor && versionDMajor == o.versionDMajor
        && versionDMinor == o.versionDMinor;
}

} // namespace qorcode
