#pragma once
// Sends a memory image to an XMODEM receiver over any byte port.
#include "util/CZELObject.h"
#include "util/MPort.h"

#include <cstdint>

namespace zelutil {
class MIONotifier;
}

namespace qorcode {

/// XMODEM sender with 128-byte blocks, in checksum or CRC-16 mode as the receiver asks; synchronous.
class CXModem : public zelutil::CZELObject {
public:
    /// Start of a block.
    static constexpr uint8_t kSOH = 0x01;
    /// End of transmission.
    static constexpr uint8_t kEOT = 0x04;
    /// Acknowledgement.
    static constexpr uint8_t kACK = 0x06;
    /// Negative acknowledgement; also the start request of checksum mode.
    static constexpr uint8_t kNAK = 0x15;
    /// Cancel.
    static constexpr uint8_t kCAN = 0x18;
    /// First filler byte after the end of the image.
    static constexpr uint8_t kPad = 0x1A;
    /// Image bytes in one block.
    static constexpr int kBlockData = 128;

    /// Results of send other than the acknowledged position.
    enum Result {
        Cancelled = -1,     ///< the receiver sent two CAN in a row
        NoStart = -2,       ///< no start request within 16 reads
        BlockFailed = -4,   ///< a block could not be written whole or went 25 tries without ACK
        EndFailed = -5      ///< EOT never acknowledged, or an unexpected reply with stopOnGarbage set
    };

    /// No notifier, position 0, stopOnGarbage off.
    CXModem();
    /// Nothing beyond the base.
    ~CXModem() override;

    /// Tells this notifier of every byte written and read (null: none); not owned.
    void setNotifier(zelutil::MIONotifier* ioNotifier) { notifier = ioNotifier; }

    /// Sends the image; returns the acknowledged bytes (whole blocks) or a negative Result. Port exceptions pass
    /// through; getPosition then tells how far the receiver acknowledged.
    int32_t send(zelutil::MPort* port, const uint8_t* data, int32_t length, bool flushAfter);
    /// Image bytes acknowledged so far in the current or last send.
    int32_t getPosition() const { return position; }

    /// Writes one byte and reports it, whatever the write returned.
    void sendByte(zelutil::MPort* port, uint8_t byte);
    /// One byte read as a signed value (bytes 0x80 and above come back negative); -1 when none arrived.
    int receiveByte(zelutil::MPort* port);
    /// Reads and discards bytes until a read gives none, for 10 s at the most.
    void flushInput(zelutil::MPort* port);

    /// True while a transfer of this process may have left the controller's receiver waiting for blocks: it ended
    /// neither with an acknowledged end of transmission nor with a cancel (say, the plug was pulled). Any later
    /// byte 0x04, such as the length of a short link frame, would then end it as if the image were complete.
    static bool transferAbandoned();
    /// Cancels such a receiver the way send aborts (CAN three times) through a port just opened to the
    /// controller, before anything else reaches it; nothing when no transfer was abandoned. Port failures pass
    /// through and leave the transfer abandoned.
    static void cancelAbandonedTransfer(zelutil::MPort* port);
    /// Forgets an abandoned transfer without cancelling it (a different controller is on the other end).
    static void forgetAbandonedTransfer();

    /// CRC-16/XMODEM of the bytes (0 for a length of 0 or less).
    static uint16_t crc16(const uint8_t* data, int32_t length);
    /// Continues a CRC-16/XMODEM over further bytes (the start value for a length of 0 or less).
    static uint16_t crc16Update(const uint8_t* data, int32_t length, uint16_t crc);

private:
    void abort(zelutil::MPort* port);

    int32_t position;
    zelutil::MIONotifier* notifier;

public:
    /// When set, an unexpected reply to a block ends the transfer with EndFailed at once.
    bool stopOnGarbage;
};

} // namespace qorcode
