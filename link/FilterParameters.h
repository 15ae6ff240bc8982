#pragma once
#include <cstddef>
#include <cstdint>

namespace qorcode {

/// One controller filter record, the unit of the controller's configuration. A value goes on the wire only
/// when its presence flag is non-zero.
struct FilterParameters {
    /// Largest request encoding of one record: number, mask and all five values.
    static constexpr std::size_t kMaxEncodedSize = 13;
    /// Payload bytes a filter reply must hold for its values to be read.
    static constexpr std::size_t kReplySize = 33;

    uint8_t filterNumber = 0; ///< Which filter record.
    uint8_t hasA = 0;         ///< Non-zero: value A is present.
    uint8_t hasB = 0;         ///< Non-zero: value B is present.
    uint8_t hasC = 0;         ///< Non-zero: value C is present.
    uint8_t hasD = 0;         ///< Non-zero: value D is present.
    uint8_t hasE = 0;         ///< Non-zero: value E is present.
    uint8_t valueA = 0;       ///< Value A.
    uint8_t valueB = 0;       ///< Value B.
    int32_t valueC = 0;       ///< Value C.
    int32_t valueD = 0;       ///< Value D.
    uint8_t valueE = 0;       ///< Value E.

    /// The presence mask: bit 0 A, bit 1 B, bit 2 C, bit 3 D, bit 4 E.
    uint8_t presenceMask() const;
    /// Bytes of the request encoding: 2 plus the sizes of the present values.
    std::size_t encodedSize() const;
    /// Writes the request encoding (number, mask, present values A, B, C, D, E; C and D little-endian) to
    /// out, which must have room for encodedSize() bytes; returns the bytes written.
    std::size_t encode(uint8_t* out) const;
    /// Reads values A, B, C, D and E from a filter reply payload of at least kReplySize bytes; the number and
    /// the presence flags stay as they are.
    void decodeReply(const uint8_t* payload);
};

} // namespace qorcode
