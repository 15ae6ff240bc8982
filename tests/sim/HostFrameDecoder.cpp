/*
 * Splits the host's byte stream into checked frames and reports every byte or frame it cannot
 * accept. feed appends each chunk to pending_, walks it from the front and cuts whole frames, each
 * carrying its bytes, its type, code and payload, and the caller's time. A tail too short for a
 * header or a full frame stays in pending_ for the next chunk; clear drops it. Bytes that cannot
 * be a frame start are skipped one at a time, so scanning resyncs on the next acceptable type
 * byte.
 */
#include "tests/sim/HostFrameDecoder.h"

#include <cstdio>

namespace vucansim {
namespace {

constexpr uint8_t kWideLengthType = 10;

// Formats one byte for violation texts, such as "0xFF"; eight chars hold that and its terminator.
std::string hex(uint8_t b)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", b);
    return text;
}

} // namespace

std::vector<HostFrame> HostFrameDecoder::feed(const std::vector<uint8_t>& bytes, bool oneFramePerChunk,
                                              const TypeFilter& accepts, std::vector<std::string>& violations,
                                              int64_t nowMillis)
{
    std::vector<HostFrame> frames;
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    size_t pos = 0;
    while (pos < pending_.size()) {
        const uint8_t type = pending_[pos];
        // A byte the filter rejects cannot start a frame, so it is reported and skipped alone, and
        // the next byte is tried as a frame start.
        if (!accepts(type)) {
            violations.push_back("byte " + hex(type) + " in the host's stream starts no frame");
            ++pos;
            continue;
        }
        // The length covers the whole frame. Type 10 has a two-byte length, low byte first, so
        // [0A][06][00][code][p][x] is 6 bytes long.
        const size_t header = type == kWideLengthType ? 3 : 2;
        if (pending_.size() - pos < header)
            break;
        size_t length = pending_[pos + 1];
        if (header == 3)
            length |= static_cast<size_t>(pending_[pos + 2]) << 8;
        // Type, length, code and checksum are the least a frame can hold, so a 2-byte header needs
        // at least 4 bytes. A shorter length is taken as a false start and skipped by one byte.
        if (length < header + 2) {
            violations.push_back("frame of type " + hex(type) + " with length " + std::to_string(length) +
                                 ", below the minimum of " + std::to_string(header + 2));
            ++pos;
            continue;
        }
        if (pending_.size() - pos < length)
            break;

        // The checksum byte makes the XOR of all the frame's bytes zero, so any nonzero result is
        // a bad frame.
        uint8_t check = 0;
        for (size_t i = 0; i < length; ++i)
            check ^= pending_[pos + i];
        if (check != 0) {
            violations.push_back("frame of type " + hex(type) + " code " + hex(pending_[pos + header]) +
                                 " has a wrong checksum (XOR of the frame " + hex(check) + ")");
        } else {
            HostFrame f;
            f.bytes.assign(pending_.begin() + pos, pending_.begin() + pos + length);
            f.frame.type = type;
            f.frame.code = pending_[pos + header];
            f.frame.payload.assign(f.bytes.begin() + header + 1, f.bytes.end() - 1);
            f.atMillis = nowMillis;
            frames.push_back(std::move(f));
        }
        // A frame with a bad checksum still uses up its full length.
        pos += length;
        if (oneFramePerChunk) {
            // After any frame, good or bad, the rest of pending_ is dropped, including bytes left
            // over from earlier chunks.
            pos = pending_.size();
            break;
        }
    }
    // Only the consumed prefix goes; what remains is an incomplete frame.
    pending_.erase(pending_.begin(), pending_.begin() + pos);
    return frames;
}

void HostFrameDecoder::clear()
{
    pending_.clear();
}

} // namespace vucansim
