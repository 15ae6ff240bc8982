#pragma once
#include <cstddef>
#include <cstdint>

namespace qorcode {

/// One channel's fuse parameters as the controller reports them; value 2 is the fuse rating in milliamperes.
struct FuseParameters {
    /// Bytes the three values take on the wire (after the channel echo).
    static constexpr std::size_t kWireSize = 12;

    uint32_t value1 = 0; ///< First value, carried but not interpreted.
    uint32_t value2 = 0; ///< The fuse rating in milliamperes.
    uint32_t value3 = 0; ///< Third value, carried but not interpreted.

    /// Fills the three values from kWireSize bytes, each little-endian.
    void fromWire(const uint8_t* bytes);
    /// Writes the three values as kWireSize bytes, each little-endian.
    void toWire(uint8_t* bytes) const;
};

} // namespace qorcode
