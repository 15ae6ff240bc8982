// XMODEM sender and the CRC-16 it uses.
#include "link/CXModem.h"

#include "util/IOException.h"
#include "util/MIONotifier.h"
#include "util/SystemUtils.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <wx/log.h>

namespace qorcode {
namespace {

// Each start attempt is one receiveByte, so waiting for the receiver lasts up to 16 port read
// time-outs.
const int kStartAttempts = 16;
// A receiver that keeps asking to start would keep the flush going for ever; a purge never needs this long.
const int64_t kFlushLimitMillis = 10000;
// A block is written at most this many times before the transfer is aborted.
const int kBlockTries = 25;
const int kEotTries = 10;
const int kHeader = 3; // SOH, block number, its complement

std::array<uint16_t, 256> makeCrcTable()
{
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        // Entries follow the polynomial 0x1021, most significant bit first.
        uint16_t crc = static_cast<uint16_t>(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
        table[i] = crc;
    }
    return table;
}

const std::array<uint16_t, 256>& crcTable()
{
    // The table is built once, on first use.
    static const std::array<uint16_t, 256> table = makeCrcTable();
    return table;
}

// The program talks to one controller, through the main window or an update job, one after the other: a transfer
// one of them abandons is the next one's to cancel.
std::atomic<bool> abandoned{false};

} // namespace

bool CXModem::transferAbandoned()
{
    return abandoned;
}

void CXModem::cancelAbandonedTransfer(zelutil::MPort* port)
{
    if (!abandoned)
        return;
    const uint8_t cancel[] = {kCAN, kCAN, kCAN};
    // A short write throws with the flag still set, so the next open tries again.
    if (port->Write(cancel, sizeof cancel) != static_cast<int>(sizeof cancel))
        throw zelutil::IOException("Write error", -1);
    abandoned = false;
}

void CXModem::forgetAbandonedTransfer()
{
    abandoned = false;
}

void CXModem::abort(zelutil::MPort* port)
{
    // Write results are ignored here; the flag is cleared as soon as the three cancels are sent.
    for (int i = 0; i < 3; ++i)
        sendByte(port, kCAN);
    abandoned = false;
    flushInput(port);
}

CXModem::CXModem() : position(0), notifier(nullptr), stopOnGarbage(false) {}

CXModem::~CXModem() = default;

uint16_t CXModem::crc16(const uint8_t* data, int32_t length)
{
    return crc16Update(data, length, 0);
}

uint16_t CXModem::crc16Update(const uint8_t* data, int32_t length, uint16_t crc)
{
    const auto& table = crcTable();
    for (int32_t i = 0; i < length; ++i)
        crc = static_cast<uint16_t>((crc << 8) ^ table[((crc >> 8) ^ data[i]) & 0xFF]);
    return crc;
}

void CXModem::sendByte(zelutil::MPort* port, uint8_t byte)
{
    port->Write(&byte, 1);
    if (notifier)
        notifier->byteTxed();
}

int CXModem::receiveByte(zelutil::MPort* port)
{
    unsigned char byte = 0;
    if (port->Read(&byte, 1) != 1)
        return -1;
    if (notifier)
        notifier->byteRxed();
    return static_cast<signed char>(byte);
}

void CXModem::flushInput(zelutil::MPort* port)
{
    const int64_t start = zelutil::currentMillis();
    // Draining stops at the first read that brings nothing (one port time-out) or after 10 s.
    while (receiveByte(port) >= 0 && zelutil::currentMillis() - start < kFlushLimitMillis) {
    }
}

int32_t CXModem::send(zelutil::MPort* port, const uint8_t* data, int32_t length, bool flushAfter)
{
    position = 0;
    // Until the receiver acknowledges the end or a cancel went out, it may be left waiting for blocks.
    abandoned = true;

    bool crcMode = false;
    bool started = false;
    for (int attempt = 0; attempt < kStartAttempts && !started; ++attempt) {
        const int c = receiveByte(port);
        // NAK asks for checksum mode, while 'C', 'D' or 'F' start CRC-16 mode.
        if (c == kNAK || c == 'C' || c == 'D' || c == 'F') {
            crcMode = c != kNAK;
            started = true;
        } else if (c == kCAN && receiveByte(port) == kCAN) {
            abandoned = false;
            sendByte(port, kACK);
            flushInput(port);
            return Cancelled;
        }
    }
    if (!started) {
        abort(port);
        return NoStart;
    }

    uint8_t block[kHeader + kBlockData + 2];
    // A block is 133 bytes in CRC mode and 132 in checksum mode.
    const int blockSize = kHeader + kBlockData + (crcMode ? 2 : 1);
    uint8_t number = 1;
    for (;;) {
        const int32_t remaining = length - position;
        // A remaining count of 0 still sends one block of filler. So a 128-byte image goes out as
        // two blocks, and position ends at 256 before the loop stops.
        if (remaining < 0)
            break;
        const int32_t take = std::min<int32_t>(remaining, kBlockData);
        uint8_t* body = block + kHeader;
        block[0] = kSOH;
        block[1] = number;
        // Number 1 gives 254; after 255, the number wraps to 0 with complement 255.
        block[2] = static_cast<uint8_t>(255 - number);
        if (take > 0)
            std::memcpy(body, data + position, static_cast<size_t>(take));
        if (take < kBlockData) {
            body[take] = kPad;
            std::fill(body + take + 1, body + kBlockData, 0);
        }
        if (crcMode) {
            const uint16_t crc = crc16(body, kBlockData);
            // The CRC goes high byte first.
            block[kHeader + kBlockData] = static_cast<uint8_t>(crc >> 8);
            block[kHeader + kBlockData + 1] = static_cast<uint8_t>(crc & 0xFF);
        } else {
            uint8_t sum = 0;
            for (int i = 0; i < kBlockData; ++i)
                sum = static_cast<uint8_t>(sum + body[i]);
            block[kHeader + kBlockData] = sum;
        }

        bool acknowledged = false;
        for (int tries = 0; tries < kBlockTries && !acknowledged; ++tries) {
            // A short write returns at once without a cancel, and the transfer stays marked
            // abandoned.
            if (port->Write(block, blockSize) != blockSize)
                return BlockFailed;
            if (notifier) {
                for (int i = 0; i < blockSize; ++i)
                    notifier->byteTxed();
            }
            int reply = receiveByte(port);
            // A second read gives a slow receiver one more port time-out before the block is sent
            // again.
            if (reply < 0)
                reply = receiveByte(port);
            if (reply < 0)
                continue;
            if (reply == kACK) {
                acknowledged = true;
            } else if (reply == kNAK) {
                wxLogMessage("Xfer received NAK");
            } else if (reply == kCAN) {
                wxLogMessage("Xfer received CAN");
                // A single CAN followed by any other byte consumes both, and the block is sent
                // again.
                if (receiveByte(port) == kCAN) {
                    abandoned = false;
                    sendByte(port, kACK);
                    flushInput(port);
                    return Cancelled;
                }
            } else {
                wxLogMessage("Xfer received garbage: %x (%c)", reply, reply);
                if (stopOnGarbage)
                    return EndFailed;
            }
        }
        if (!acknowledged) {
            abort(port);
            return BlockFailed;
        }
        // Position advances by a full block even for the last, shorter one, so it counts whole
        // blocks.
        position += kBlockData;
        ++number;
    }

    int last = -1;
    for (int i = 0; i < kEotTries && last != kACK; ++i) {
        sendByte(port, kEOT);
        last = receiveByte(port);
    }
    if (last == kACK)
        abandoned = false;
    if (flushAfter)
        flushInput(port);
    // Without an acknowledged EOT, the result is EndFailed and the transfer stays marked
    // abandoned.
    return last == kACK ? position : EndFailed;
}

} // namespace qorcode
