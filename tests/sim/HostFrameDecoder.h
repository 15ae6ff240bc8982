#pragma once
#include "tests/sim/Records.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vucansim {

/// Cuts the host's byte stream into frames: [type][L][code][payload][XOR], with a two-byte length (low byte
/// first) for type 10. Bytes that start no frame and frames with a bad length or checksum are violations.
class HostFrameDecoder {
public:
    /// Tells whether a byte may start a frame.
    using TypeFilter = std::function<bool(uint8_t)>;

    /// Appends bytes and returns the frames they complete. With oneFramePerChunk the rest of the chunk after a
    /// completed frame is padding and is dropped (raw layout reports carry no count).
    std::vector<HostFrame> feed(const std::vector<uint8_t>& bytes, bool oneFramePerChunk, const TypeFilter& accepts,
                                std::vector<std::string>& violations, int64_t nowMillis);
    /// Drops a partial frame.
    void clear();
    /// Bytes of a frame not yet complete.
    size_t pending() const { return pending_.size(); }

private:
    std::vector<uint8_t> pending_;
};

} // namespace vucansim
