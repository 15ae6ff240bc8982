/*
 * Simulates the controller's fuse commands, one fuse per channel in ControllerState's fuses array.
 * Each handler checks the request's payload length and channel byte, then either changes that fuse
 * and answers with the acknowledgement, or reads it back as a data reply under the request's own
 * code with the channel echoed and values packed low byte first. A request of the wrong length or
 * with a channel past kChannels gets the invalid-command error and changes nothing. entries() maps
 * type 'S' with codes A0 to A8 onto these handlers.
 */
#include "tests/sim/controller/FuseCommands.h"

#include "tests/sim/controller/Reply.h"

namespace vucansim {

namespace {

using Fuse = ControllerState::Fuse;

// A request that starts with a channel byte and has exactly `size` bytes; null when it is malformed.
Fuse* channelFuse(ControllerState& s, const Frame& req, size_t size)
{
    // The length is tested first, so payload[0] is read only once the payload has the expected
    // size; a channel at or past kChannels gives null instead of an index past the fuses array.
    if (req.payload.size() != size || req.payload[0] >= ControllerState::kChannels)
        return nullptr;
    return &s.fuses[req.payload[0]];
}

// Builds the five-byte reply [channel][value LE32]; for example channel 1 with 1500 mA gives 01 DC
// 05 00 00.
std::optional<Frame> valueReply(const Frame& req, uint8_t channel, uint32_t value)
{
    std::vector<uint8_t> p{channel};
    Reply::putLe32(p, value);
    return Reply::data(req.code, p);
}

// Clears the trip state, the peak and the slow-blow sum but keeps max current, rating and upper
// threshold; resets counts each accepted reset.
std::optional<Frame> resetFuse(ControllerState& s, const Frame& req)
{
    Fuse* f = channelFuse(s, req, 1);
    if (!f)
        return Reply::invalid();
    f->state = 0;
    f->peakMa = 0;
    f->slowBlowAccumulated = 0;
    ++f->resets;
    return Reply::ack();
}

std::optional<Frame> setMaxCurrent(ControllerState& s, const Frame& req)
{
    Fuse* f = channelFuse(s, req, 2);
    if (!f)
        return Reply::invalid();
    // The byte is stored as it stands, with no unit conversion, unlike the lower threshold.
    f->maxCurrent = req.payload[1];
    return Reply::ack();
}

// The lower threshold arrives in whole amperes and is kept in milliamperes: it is the rating the tool reads back.
std::optional<Frame> setLowerThreshold(ControllerState& s, const Frame& req)
{
    Fuse* f = channelFuse(s, req, 2);
    if (!f)
        return Reply::invalid();
    // For example payload 00 07 sets channel 0's ratingMa to 7000, the second value that the A8
    // parameter query returns; 255 A, the largest a byte holds, is 255000.
    f->ratingMa = req.payload[1] * 1000u;
    return Reply::ack();
}

std::optional<Frame> setUpperThreshold(ControllerState& s, const Frame& req)
{
    Fuse* f = channelFuse(s, req, 5);
    if (!f)
        return Reply::invalid();
    // The five-byte length check guarantees that bytes 1 to 4 exist for the little-endian read.
    f->upperThreshold = Reply::le32(req.payload, 1);
    return Reply::ack();
}

std::optional<Frame> averageCurrent(ControllerState& s, const Frame& req)
{
    Fuse* f = channelFuse(s, req, 1);
    return f ? valueReply(req, req.payload[0], f->averageMa) : Reply::invalid();
}

std::optional<Frame> fuseState(ControllerState& s, const Frame& req)
{
    Fuse* f = channelFuse(s, req, 1);
    if (!f)
        return Reply::invalid();
    // The state is a single byte, so this reply is [channel][state] rather than a 32-bit value.
    return Reply::data(req.code, {req.payload[0], f->state});
}

std::optional<Frame> peakCurrent(ControllerState& s, const Frame& req)
{
    Fuse* f = channelFuse(s, req, 1);
    return f ? valueReply(req, req.payload[0], f->peakMa) : Reply::invalid();
}

// The tool sends this query without a channel byte; channel 0 is meant then.
std::optional<Frame> slowBlowAccumulated(ControllerState& s, const Frame& req)
{
    // Accepts either an empty payload or a single valid channel byte; two or more bytes are
    // refused.
    if (req.payload.size() > 1 || (req.payload.size() == 1 && req.payload[0] >= ControllerState::kChannels))
        return Reply::invalid();
    const uint8_t channel = req.payload.empty() ? 0 : req.payload[0];
    return valueReply(req, channel, s.fuses[channel].slowBlowAccumulated);
}

std::optional<Frame> parameters(ControllerState& s, const Frame& req)
{
    Fuse* f = channelFuse(s, req, 1);
    if (!f)
        return Reply::invalid();
    // Reply is 13 bytes: [channel][maxCurrent LE32][ratingMa LE32][upperThreshold LE32].
    std::vector<uint8_t> p{req.payload[0]};
    Reply::putLe32(p, f->maxCurrent);
    Reply::putLe32(p, f->ratingMa);
    Reply::putLe32(p, f->upperThreshold);
    return Reply::data(req.code, p);
}

} // namespace

const std::vector<CommandEntry>& FuseCommands::entries()
{
    // A function-local static, built on the first call and shared by every later call.
    static const std::vector<CommandEntry> table{
        {'S', 0xA0, &resetFuse},
        {'S', 0xA1, &setMaxCurrent},
        {'S', 0xA2, &setLowerThreshold},
        {'S', 0xA3, &setUpperThreshold},
        {'S', 0xA4, &averageCurrent},
        {'S', 0xA5, &fuseState},
        {'S', 0xA6, &peakCurrent},
        {'S', 0xA7, &slowBlowAccumulated},
        {'S', 0xA8, &parameters},
    };
    return table;
}

} // namespace vucansim
