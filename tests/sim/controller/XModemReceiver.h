#pragma once
// The bootloader's XMODEM receiver as a pure protocol machine: bytes in, answers out.
#include "tests/sim/controller/BootState.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vucansim {

/// Receives 128-byte blocks (CRC-16 or checksum mode), checks block numbers and check values and keeps the
/// image; plays the faults of BootState.
class XModemReceiver {
public:
    /// What a call to take ended with.
    enum class Event { None, Complete, Cancelled, Unplug };

    /// Waiting for the first block in the mode that the start request selects ('C' CRC, NAK checksum).
    explicit XModemReceiver(uint8_t startRequest = 'C');

    /// True when the byte is one the receiver takes while no transfer has begun (SOH, CAN, ACK).
    static bool startsTransferByte(uint8_t byte);
    /// Uses bytes from the front of pending (erasing them) and appends its answers to out; stops at an incomplete
    /// block or after an event. fault and faultAfterBlocks as in BootState.
    Event take(std::vector<uint8_t>& pending, std::vector<uint8_t>& out, BootState::Fault fault,
               unsigned faultAfterBlocks);
    /// True until the first block of a transfer arrives (and again after the transfer ended).
    bool idle() const { return idle_; }
    /// The image of the transfer so far, padding included.
    const std::vector<uint8_t>& image() const { return image_; }
    /// Protocol faults of the sender seen so far.
    const std::vector<std::string>& violations() const { return violations_; }

private:
    Event takeBlock(std::vector<uint8_t>& pending, std::vector<uint8_t>& out, BootState::Fault fault,
                    unsigned faultAfterBlocks);
    void restart();

    bool crcMode_;
    bool idle_ = true;
    uint8_t expected_ = 1;
    unsigned acknowledged_ = 0;
    std::vector<uint8_t> image_;
    std::vector<std::string> violations_;
};

} // namespace vucansim
