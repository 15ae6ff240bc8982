/*
 * Receives XMODEM from a byte queue: take scans the front of pending, handing each SOH to
 * takeBlock and handling EOT, CAN and ACK itself, with answers appended to out. takeBlock waits
 * for a full block, checks the number complement and check value, then stores new data or
 * re-acknowledges a repeat. idle_, expected_, acknowledged_ and image_ carry the transfer across
 * calls, and restart resets them. The fault arguments make it NAK, cancel or report an unplug at a
 * chosen count of acknowledged blocks.
 */
#include "tests/sim/controller/XModemReceiver.h"

#include <cstdio>

namespace vucansim {

namespace {

constexpr uint8_t kSOH = 0x01;
constexpr uint8_t kEOT = 0x04;
constexpr uint8_t kACK = 0x06;
constexpr uint8_t kNAK = 0x15;
constexpr uint8_t kCAN = 0x18;
// A block is 3 header bytes (SOH, number, complement), 128 data bytes and a 1-byte sum or 2-byte
// CRC: 132 or 133 bytes.
constexpr size_t kData = 128;
constexpr size_t kHeader = 3;

// Bit by bit, so that it shares nothing with the sender's table.
uint16_t crc16(const uint8_t* data, size_t length)
{
    // Polynomial 0x1021, initial value 0, most significant bit first.
    uint16_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
        crc ^= static_cast<uint16_t>(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

} // namespace

// Only a NAK start request selects the one-byte checksum; any other byte, 'C' included, selects
// CRC.
XModemReceiver::XModemReceiver(uint8_t startRequest) : crcMode_(startRequest != kNAK) {}

bool XModemReceiver::startsTransferByte(uint8_t byte)
{
    return byte == kSOH || byte == kCAN || byte == kACK;
}

void XModemReceiver::restart()
{
    idle_ = true;
    expected_ = 1;
    acknowledged_ = 0;
    image_.clear();
}

XModemReceiver::Event XModemReceiver::take(std::vector<uint8_t>& pending, std::vector<uint8_t>& out,
                                           BootState::Fault fault, unsigned faultAfterBlocks)
{
    while (!pending.empty()) {
        const uint8_t first = pending.front();
        if (first == kSOH) {
            const size_t before = pending.size();
            const Event event = takeBlock(pending, out, fault, faultAfterBlocks);
            // No event and no bytes used means the block is still incomplete; returning keeps its
            // bytes queued for the next call.
            if (event != Event::None || pending.size() == before)
                return event;
            continue;
        }
        pending.erase(pending.begin());
        // An EOT while idle is dropped without an answer.
        if (first == kEOT && !idle_) {
            // Fires only when the block count matches, e.g. faultAfterBlocks 4 after four
            // acknowledged blocks.
            if (fault == BootState::Fault::Unplug && acknowledged_ == faultAfterBlocks)
                return Event::Unplug;
            // Each EOT is NAKed, so the transfer never completes and the sender must keep
            // repeating it.
            if (fault == BootState::Fault::NoEotAck) {
                out.push_back(kNAK);
                continue;
            }
            out.push_back(kACK);
            idle_ = true;
            return Event::Complete;
        }
        if (first == kCAN) {
            // The sender gives up (three CAN); what it sent so far is void.
            if (!idle_)
                restart();
            continue;
        }
        if (first == kACK)
            continue; // the sender's answer to our cancel
        // Any other byte is noted and dropped, so a stray byte never stalls the loop.
        char text[64];
        std::snprintf(text, sizeof text, "xmodem: unexpected byte 0x%02X from the sender", first);
        violations_.push_back(text);
    }
    return Event::None;
}

XModemReceiver::Event XModemReceiver::takeBlock(std::vector<uint8_t>& pending, std::vector<uint8_t>& out,
                                                BootState::Fault fault, unsigned faultAfterBlocks)
{
    const size_t size = kHeader + kData + (crcMode_ ? 2 : 1);
    if (pending.size() < size)
        return Event::None;
    // Copied out before the erase so the indices below stay valid.
    const std::vector<uint8_t> block(pending.begin(), pending.begin() + size);
    pending.erase(pending.begin(), pending.begin() + size);
    // The first block of a transfer discards the image of any earlier one.
    if (idle_) {
        image_.clear();
        idle_ = false;
    }

    const uint8_t* data = block.data() + kHeader;
    bool checked;
    if (crcMode_) {
        // The CRC arrives high byte first.
        checked = crc16(data, kData) == (block[kHeader + kData] << 8 | block[kHeader + kData + 1]);
    } else {
        uint8_t sum = 0;
        for (size_t i = 0; i < kData; ++i)
            sum = static_cast<uint8_t>(sum + data[i]);
        checked = sum == block[kHeader + kData];
    }
    // Number plus complement must be 255, e.g. 3 and 0xFC; a bad block is NAKed and nothing else
    // changes, so the sender can resend it.
    if (block[1] + block[2] != 255 || !checked) {
        violations_.push_back("xmodem: block with a wrong complement or check value");
        out.push_back(kNAK);
        return Event::None;
    }

    // Taken before this block counts, so faultAfterBlocks 2 strikes on the third new block.
    const bool hitsFault = acknowledged_ == faultAfterBlocks;
    if (fault == BootState::Fault::NakEveryBlock) {
        out.push_back(kNAK);
        return Event::None;
    }
    if (fault == BootState::Fault::Cancel && hitsFault) {
        out.push_back(kCAN);
        out.push_back(kCAN);
        restart();
        return Event::Cancelled;
    }
    if (fault == BootState::Fault::Unplug && hitsFault)
        return Event::Unplug;

    // expected_ is one byte, so numbering wraps from 255 to 0 as the block number does.
    if (block[1] == expected_) {
        image_.insert(image_.end(), data, data + kData);
        ++expected_;
        ++acknowledged_;
    } else if (block[1] != static_cast<uint8_t>(expected_ - 1)) {
        // Neither the next block nor a repeat of the last: the transfer cannot go on.
        char text[64];
        std::snprintf(text, sizeof text, "xmodem: block %u where %u was due", block[1], expected_);
        violations_.push_back(text);
        out.push_back(kCAN);
        out.push_back(kCAN);
        restart();
        return Event::Cancelled;
    }
    // Also reached for a repeat of the last block, which is ACKed again without storing its data
    // twice.
    out.push_back(kACK);
    return Event::None;
}

} // namespace vucansim
