#pragma once
#include <cstddef>
#include <cstdint>

namespace qorcode {

/// The controller's firmware version record, as the ten bytes of the version reply carry it.
struct DeviceVersions {
    /// Bytes the record takes on the wire.
    static constexpr std::size_t kWireSize = 10;

    uint8_t versionAMajor = 0;  ///< Version A, major number.
    uint16_t versionAMinor = 0; ///< Version A, minor number (gates fault codes and other firmware-dependent steps).
    uint8_t numberB = 0;        ///< Number B.
    uint8_t versionCMajor = 0;  ///< Version C, major number.
    uint16_t versionCMinor = 0; ///< Version C, minor number.
    uint8_t versionDMajor = 0;  ///< Version D, major number.
    uint16_t versionDMinor = 0; ///< Version D, minor number.

    /// Fills every field from kWireSize bytes in wire order (16-bit minors little-endian).
    void fromWire(const uint8_t* bytes);
    /// Writes the record as kWireSize bytes in wire order.
    void toWire(uint8_t* bytes) const;
    /// True when every field equals the other's.
    bool operator==(const DeviceVersions& other) const;
    /// True when any field differs.
    bool operator!=(const DeviceVersions& other) const { return !(*this == other); }
};

} // namespace qorcode
