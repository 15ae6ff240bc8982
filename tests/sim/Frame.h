#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vucansim {

/// Frame type of a reply that the simulator fills in: 'M' for an 'S' request, the request's own type otherwise.
constexpr uint8_t kReplyType = 0;

/// One decoded link frame: [type][length][code][payload][XOR]. For raw channel frames (types 4 and 10) the code
/// is the first data byte, as the host reads them back.
struct Frame {
    uint8_t type = kReplyType;     ///< frame type ('S', 'T', 'M', a channel id), or kReplyType in a reply
    uint8_t code = 0;              ///< command or response code
    std::vector<uint8_t> payload;  ///< bytes between the code and the checksum
};

/// Answers one request frame; std::nullopt sends no answer at all.
using Handler = std::function<std::optional<Frame>(const Frame& request)>;

/// Takes the host's bytes itself instead of the frame decoder (e.g. an XMODEM receiver); it erases what it used
/// from the front of pending and may answer through Simulator::queueBytes.
using StreamHandler = std::function<void(std::vector<uint8_t>& pending)>;

} // namespace vucansim
