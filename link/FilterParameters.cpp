/*
 * Builds the request encoding of a filter record and reads a filter reply's values back at fixed
 * payload offsets. In the request, only the values whose flags are set follow the number and the
 * presence mask. encodedSize and encode count the same bytes, so a buffer sized by encodedSize
 * holds exactly what encode writes.
 */
#include "link/FilterParameters.h"

#include "util/LittleEndian.h"

namespace qorcode {

using zelutil::LittleEndian;

uint8_t FilterParameters::presenceMask() const
{
    return static_cast<uint8_t>((hasA ? 0x01 : 0) | (hasB ? 0x02 : 0) | (hasC ? 0x04 : 0) | (hasD ? 0x08 : 0)
                                | (hasE ? 0x10 : 0));
}

std::size_t FilterParameters::encodedSize() const
{
    // With hasA and hasC set, the request takes 2 + 1 + 4 = 7 bytes and presenceMask gives 0x05.
    return 2 + (hasA ? 1 : 0) + (hasB ? 1 : 0) + (hasC ? 4 : 0) + (hasD ? 4 : 0) + (hasE ? 1 : 0);
}

std::size_t FilterParameters::encode(uint8_t* out) const
{
    std::size_t n = 0;
    out[n++] = filterNumber;
    out[n++] = presenceMask();
    if (hasA)
        out[n++] = valueA;
    if (hasB)
        out[n++] = valueB;
    if (hasC) {
        LittleEndian::write32(out + n, static_cast<uint32_t>(valueC));
        n += 4;
    }
    if (hasD) {
        LittleEndian::write32(out + n, static_cast<uint32_t>(valueD));
        n += 4;
    }
    if (hasE)
        out[n++] = valueE;
    return n;
}

void FilterParameters::decodeReply(const uint8_t* payload)
{
    // The reply carries E before C and D, unlike the request.
    valueA = payload[22];
    valueB = payload[23];
    valueE = payload[24];
    valueC = static_cast<int32_t>(LittleEndian::read32(payload + 25));
    valueD = static_cast<int32_t>(LittleEndian::read32(payload + 29));
}

} // namespace qorcode
