/*
 * Builds the controller's reply frames, all of type kReplyType: ack and error are data() calls
 * with fixed codes, and error always carries [00][link error]. The same class packs values low
 * byte first into reply payloads and reads 32-bit little-endian fields out of requests.
 */
#include "tests/sim/controller/Reply.h"

#include <utility>

namespace vucansim {

Frame Reply::ack()
{
    return data(kAck, {});
}

Frame Reply::error(uint8_t linkError)
{
    return data(kError, {0x00, linkError});
}

Frame Reply::data(uint8_t code, std::vector<uint8_t> payload)
{
    Frame f;
    f.type = kReplyType;
    f.code = code;
    f.payload = std::move(payload);
    return f;
}

void Reply::putLe16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Reply::putLe32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint32_t Reply::le32(const std::vector<uint8_t>& in, size_t offset)
{
    uint32_t v = 0;
    // Reads from the highest byte down, shifting each earlier byte up; for example 10 27 00 00
    // gives 0x2710 = 10000.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | in[offset + static_cast<size_t>(i)];
    return v;
}

} // namespace vucansim
