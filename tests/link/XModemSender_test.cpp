// The XMODEM sender's protocol against scripted receivers: block layout, start, retries, cancel and the CRC.
#include "link/CXModem.h"
#include "tests/link/LinkTestSupport.h"
#include "tests/support/VirtualClock.h"
#include "util/IOException.h"
#include "util/MIONotifier.h"
#include "util/SystemUtils.h"

#include <cstring>
#include <functional>
#include <stdexcept>

namespace linktest {
namespace {

using qorcode::CXModem;

const uint8_t C = 'C';
const uint8_t kAckByte = 0x06;
const uint8_t kNakByte = 0x15;
const uint8_t kCanByte = 0x18;

// Counts the notifier's calls, one per byte sent or received.
struct Counter : zelutil::MIONotifier {
    int txed = 0;
    int rxed = 0;
    void byteTxed() override { ++txed; }
    void byteRxed() override { ++rxed; }
};

/// A receiver that asks to start with `start` and acknowledges every write.
ScriptedPort acknowledging(uint8_t start, int writes)
{
    // The start byte is readable before any write, and each of the first `writes` writes makes one
    // ACK readable.
    ScriptedPort port("scripted");
    port.input.push_back(start);
    for (int i = 1; i <= writes; ++i)
        port.replyAfterWrite[i] = {kAckByte};
    return port;
}

Bytes concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(XModemSenderTest, ChecksumBlocksOfA200ByteImage)
{
    ScriptedPort port = acknowledging(kNakByte, 3);
    const Bytes image(200, 0x01);
    CXModem xmodem;

    // The result counts the bytes in the blocks sent, 2 × 128 = 256, not the image's 200. A NAK
    // start selects the one-byte checksum, so each block is 3 + 128 + 1 = 132 bytes, followed by a
    // single EOT write.
    EXPECT_EQ(xmodem.send(&port, image.data(), 200, false), 256);

    ASSERT_EQ(port.writes.size(), 3u);
    // 128 bytes of 1 sum to 0x80; 72 bytes of 1 and the 0x1A pad to 0x62.
    EXPECT_EQ(port.writes[0], concat(concat({0x01, 0x01, 0xFE}, Bytes(128, 0x01)), {0x80}));
    // The last block holds 72 data bytes, one 0x1A and 55 zeros, 128 in all. Its checksum is 72 +
    // 0x1A = 98 = 0x62.
    EXPECT_EQ(port.writes[1],
              concat(concat(concat({0x01, 0x02, 0xFD}, Bytes(72, 0x01)), concat({0x1A}, Bytes(55, 0x00))), {0x62}));
    EXPECT_EQ(port.writes[2], Bytes{0x04});
}

TEST(XModemSenderTest, CrcModeSendsTheCrcHighByteFirst)
{
    // Leading zeros leave a CRC started at 0 unchanged, so this block's CRC is that of "123456789".
    Bytes image(119, 0x00);
    for (char c : std::string("123456789"))
        image.push_back(static_cast<uint8_t>(c));
    // A 'C' start selects the CRC layout: 3 header bytes, 128 data bytes and 2 CRC bytes, 133 in
    // all.
    ScriptedPort port = acknowledging(C, 3);
    CXModem xmodem;

    EXPECT_EQ(xmodem.send(&port, image.data(), 128, false), 256);

    ASSERT_EQ(port.writes.size(), 3u);
    ASSERT_EQ(port.writes[0].size(), 133u);
    // The CRC 0x31C3 is written as 0x31 followed by 0xC3.
    EXPECT_EQ(port.writes[0][131], 0x31);
    EXPECT_EQ(port.writes[0][132], 0xC3);
    // A length that is a multiple of 128 ends with a block of padding.
    EXPECT_EQ(Bytes(port.writes[1].begin(), port.writes[1].begin() + 5), (Bytes{0x01, 0x02, 0xFD, 0x1A, 0x00}));
}

TEST(XModemSenderTest, AnEmptyImageSendsOnePaddingBlock)
{
    // 'D' is also taken as a start request, and its block has the 133-byte CRC layout.
    ScriptedPort port = acknowledging('D', 2);
    CXModem xmodem;

    // An empty image still sends one padding block, so the result is 128, with two writes: the
    // block and the EOT.
    EXPECT_EQ(xmodem.send(&port, nullptr, 0, false), 128);

    ASSERT_EQ(port.writes.size(), 2u);
    ASSERT_EQ(port.writes[0].size(), 133u);
    // The check value of this block is left to the receiver's tests.
    EXPECT_EQ(Bytes(port.writes[0].begin(), port.writes[0].begin() + 131),
              concat({0x01, 0x01, 0xFE, 0x1A}, Bytes(127, 0x00)));
}

TEST(XModemSenderTest, BlockNumber255IsFollowedBy0)
{
    // 255 full blocks plus the padding block make 256 blocks, and with the EOT that is 257 writes.
    // Block numbers start at 1, so write 254 is block 255 with complement 0, and write 255 wraps
    // to block 0 with complement 0xFF.
    const Bytes image(255 * 128, 0x55);
    ScriptedPort port = acknowledging('F', 257);
    CXModem xmodem;

    EXPECT_EQ(xmodem.send(&port, image.data(), static_cast<int32_t>(image.size()), false), 256 * 128);

    ASSERT_EQ(port.writes.size(), 257u);
    EXPECT_EQ(port.writes[254][1], 255);
    EXPECT_EQ(port.writes[254][2], 0);
    EXPECT_EQ(port.writes[255][1], 0);
    EXPECT_EQ(port.writes[255][2], 0xFF);
}

TEST(XModemSenderTest, StartRequestAfterABlockIsRetriedOrEndsTheTransfer)
{
    const Bytes image(100, 0x42);
    for (bool stop : {false, true}) {
        // After the first block the receiver sends 'C' instead of an ACK, which is logged as
        // garbage.
        SCOPED_TRACE(stop ? "stop on garbage" : "retry");
        ScriptedPort port("scripted");
        port.input.push_back(C);
        port.replyAfterWrite[1] = {C};
        port.replyAfterWrite[2] = {kAckByte};
        port.replyAfterWrite[3] = {kAckByte};
        CXModem xmodem;
        xmodem.stopOnGarbage = stop;
        testsupport::CapturingLog log;

        const int32_t result = xmodem.send(&port, image.data(), 100, false);

        EXPECT_TRUE(log.has("Xfer received garbage: 43 (C)"));
        // With stopOnGarbage the transfer ends at once, with only the one block written. Otherwise
        // the same block is sent again, is acknowledged, and the acknowledged EOT makes three
        // writes.
        if (stop) {
            EXPECT_EQ(result, CXModem::EndFailed);
            EXPECT_EQ(port.writes.size(), 1u) << "neither CAN nor EOT";
        } else {
            EXPECT_EQ(result, 128);
            ASSERT_EQ(port.writes.size(), 3u);
            EXPECT_EQ(port.writes[1], port.writes[0]);
        }
    }
}

TEST(XModemSenderTest, CancelNeedsTwoCanInARow)
{
    const Bytes image(10, 0x42);
    {
        SCOPED_TRACE("CAN then another byte at the start");
        // A CAN followed by another byte is not a cancel. The sender keeps reading until the 'C',
        // then sends its block and the EOT.
        ScriptedPort port = acknowledging(kCanByte, 2);
        port.input.push_back('x');
        port.input.push_back(C);
        CXModem xmodem;
        EXPECT_EQ(xmodem.send(&port, image.data(), 10, false), 128);
    }
    {
        SCOPED_TRACE("CAN CAN at the start");
        ScriptedPort port("scripted");
        port.input = {kCanByte, kCanByte, 'z', 'z'};
        CXModem xmodem;
        // Two CANs in a row cancel the transfer. The sender answers with one ACK and reads away
        // the rest of the input.
        EXPECT_EQ(xmodem.send(&port, image.data(), 10, false), CXModem::Cancelled);
        EXPECT_EQ(port.writes, (std::vector<Bytes>{{kAckByte}}));
        EXPECT_TRUE(port.input.empty()) << "input flushed";
    }
    {
        // The same cancel after a block: the block and the ACK make two writes, and the CAN is
        // logged.
        SCOPED_TRACE("CAN CAN after a block");
        ScriptedPort port("scripted");
        port.input.push_back(C);
        port.replyAfterWrite[1] = {kCanByte, kCanByte};
        CXModem xmodem;
        testsupport::CapturingLog log;
        EXPECT_EQ(xmodem.send(&port, image.data(), 10, false), CXModem::Cancelled);
        ASSERT_EQ(port.writes.size(), 2u);
        EXPECT_EQ(port.writes[1], Bytes{kAckByte});
        EXPECT_TRUE(log.has("Xfer received CAN"));
    }
}

/// A receiver that cancels, then asks to start again once a second for ever.
class EverAskingPort : public ScriptedPort {
public:
    EverAskingPort() : ScriptedPort("scripted") { input = {kCanByte, kCanByte}; }
    // Whenever its input is empty, this port sleeps a second and then offers a 'C', so a read
    // never finds silence.
    int Read(unsigned char* buffer, unsigned int length) override
    {
        if (input.empty()) {
            zelutil::sleepMicroseconds(1000 * 1000);
            input.push_back(C);
        }
        return ScriptedPort::Read(buffer, length);
    }
};

TEST(XModemSenderTest, TheFlushAfterACancelEndsAgainstAReceiverThatNeverFallsSilent)
{
    // Under the virtual clock a sleep advances time without waiting, so the bound can be checked
    // quickly.
    testsupport::ScopedVirtualClock time;
    const int64_t start = zelutil::currentMillis();
    EverAskingPort port;
    const Bytes image(10, 0x42);
    CXModem xmodem;

    EXPECT_EQ(xmodem.send(&port, image.data(), 10, false), CXModem::Cancelled);
    // The flush after the cancel must stop within 11000 ms, even though the input never runs dry.
    EXPECT_LE(zelutil::currentMillis() - start, 11000);
}

TEST(XModemSenderTest, NoStartRequestGivesUpAfter16Reads)
{
    ScriptedPort port("scripted");
    CXModem xmodem;
    const Bytes image(10, 0x42);

    // Without input the sender reads 16 times for a start request, writes three separate CANs, and
    // then flushes once, for 17 reads.
    EXPECT_EQ(xmodem.send(&port, image.data(), 10, false), CXModem::NoStart);

    EXPECT_EQ(port.writes, (std::vector<Bytes>{{kCanByte}, {kCanByte}, {kCanByte}}));
    EXPECT_EQ(port.reads, 16 + 1) << "16 start reads and the flush";
}

TEST(XModemSenderTest, BlockRetriesEndAfter25Tries)
{
    ScriptedPort port("scripted");
    port.input.push_back(C);
    for (int i = 1; i <= 25; ++i)
        port.replyAfterWrite[i] = {kNakByte};
    CXModem xmodem;
    testsupport::CapturingLog log;
    const Bytes image(10, 0x42);

    EXPECT_EQ(xmodem.send(&port, image.data(), 10, false), CXModem::BlockFailed);

    // 25 refused tries of the one block come first. Writes 25 to 27 are the sender's three CANs,
    // 28 in all.
    ASSERT_EQ(port.writes.size(), 28u);
    EXPECT_EQ(log.count("Xfer received NAK"), 25);
    EXPECT_EQ(port.writes[25], Bytes{kCanByte});
}

TEST(XModemSenderTest, AShortWriteEndsAtOnceWithoutCancel)
{
    ScriptedPort port("scripted");
    port.input.push_back(C);
    port.writeResult = 64;
    CXModem xmodem;
    const Bytes image(10, 0x42);

    // The port reports 64 of 133 bytes written, and the transfer fails after that single write,
    // without sending a CAN.
    EXPECT_EQ(xmodem.send(&port, image.data(), 10, false), CXModem::BlockFailed);
    EXPECT_EQ(port.writes.size(), 1u);
}

TEST(XModemSenderTest, UnacknowledgedEndOfTransmission)
{
    ScriptedPort port("scripted");
    port.input.push_back(C);
    port.replyAfterWrite[1] = {kAckByte};
    CXModem xmodem;
    const Bytes image(10, 0x42);

    EXPECT_EQ(xmodem.send(&port, image.data(), 10, false), CXModem::EndFailed);

    // One acknowledged block, then ten EOTs that get no answer, 11 writes in all.
    ASSERT_EQ(port.writes.size(), 11u);
    EXPECT_EQ(port.writes.back(), Bytes{0x04});
}

/// Throws on the n-th write, as a port whose device went away.
class FailingPort : public ScriptedPort {
public:
    explicit FailingPort(size_t failingWrite) : ScriptedPort("scripted"), failingWrite_(failingWrite) {}
    int Write(const unsigned char* data, int length) override
    {
        // Write numbers count from 1, so a failingWrite_ of 0 never matches and the port never
        // throws.
        if (writes.size() + 1 == failingWrite_)
            throw zelutil::IOException("Device disconnected", -1);
        return ScriptedPort::Write(data, length);
    }

private:
    size_t failingWrite_;
};

TEST(XModemSenderTest, APortFailurePassesThroughWithTheAcknowledgedPosition)
{
    // Two acknowledged 128-byte blocks put the position at 256 when the EOT write throws.
    FailingPort port(3); // after two acknowledged blocks, at the EOT
    port.input.push_back(C);
    port.replyAfterWrite[1] = {kAckByte};
    port.replyAfterWrite[2] = {kAckByte};
    CXModem xmodem;
    const Bytes image(200, 0x42);

    EXPECT_THROW(xmodem.send(&port, image.data(), 200, false), zelutil::IOException);
    EXPECT_EQ(xmodem.getPosition(), 256);
}

TEST(XModemSenderTest, NotifierSeesEveryByteWrittenAndRead)
{
    ScriptedPort port = acknowledging(C, 3);
    // The third write is the EOT. Its ACK comes with 'x' and 'y', which the closing flush reads.
    port.replyAfterWrite[3] = {kAckByte, 'x', 'y'}; // flushed after the end
    Counter counter;
    CXModem xmodem;
    xmodem.setNotifier(&counter);
    const Bytes image(200, 0x42);

    EXPECT_EQ(xmodem.send(&port, image.data(), 200, true), 256);

    // Two 133-byte blocks and the one EOT byte are sent, 267 bytes. Received are the start byte,
    // two block ACKs, the EOT's ACK and the two flushed bytes, 6 in all.
    EXPECT_EQ(counter.txed, 2 * 133 + 1);
    EXPECT_EQ(counter.rxed, 1 + 2 + 1 + 2);
    EXPECT_TRUE(port.input.empty());
}

struct EndingCase {
    const char* name;
    std::function<void(ScriptedPort&)> receiver; // its answers after its start request
    size_t failingWrite;                         // the write at which the device goes away (0: never)
    bool receiverLeftWaiting;
};

// Whether the controller's receiver may still wait for blocks after a transfer, for the next connection to cancel.
TEST(XModemSenderTest, RemembersATransferThatMayHaveLeftTheReceiverWaiting)
{
    const auto refuseEveryBlock = [](ScriptedPort& port) {
        for (int i = 1; i <= 25; ++i)
            port.replyAfterWrite[i] = {kNakByte};
    };
    // An ending counts as clean only when the receiver saw the end: its ACK of the EOT, its own
    // cancel, or the sender's cancel going out. A short write, an EOT never acknowledged, garbage
    // under stopOnGarbage, a failed write (write 2 is the EOT, write 26 the first of the sender's
    // CANs) all leave the flag set.
    const EndingCase cases[] = {
        {"end acknowledged", [](ScriptedPort& p) { p.replyAfterWrite = {{1, {kAckByte}}, {2, {kAckByte}}}; }, 0, false},
        {"receiver cancelled", [](ScriptedPort& p) { p.replyAfterWrite[1] = {kCanByte, kCanByte}; }, 0, false},
        {"no start request: the sender cancels", [](ScriptedPort& p) { p.input.clear(); }, 0, false},
        {"every block refused: the sender cancels", refuseEveryBlock, 0, false},
        {"short write", [](ScriptedPort& p) { p.writeResult = 64; }, 0, true},
        {"end never acknowledged", [](ScriptedPort& p) { p.replyAfterWrite[1] = {kAckByte}; }, 0, true},
        {"unexpected reply ends the transfer", [](ScriptedPort& p) { p.replyAfterWrite[1] = {C}; }, 0, true},
        {"device gone mid-transfer", [](ScriptedPort& p) { p.replyAfterWrite[1] = {kAckByte}; }, 2, true},
        {"the sender's own cancel cannot go out", refuseEveryBlock, 26, true},
    };
    const Bytes image(10, 0x42);
    for (const EndingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each ending is checked both after a clean start and after an abandoned transfer.
        for (bool before : {false, true}) {
            // A short write first sets the flag, so each case must leave the flag by its own
            // ending, not by what came before it.
            if (before) {
                ScriptedPort abandoning("scripted");
                abandoning.input.push_back(C);
                abandoning.writeResult = 1;
                CXModem().send(&abandoning, image.data(), 10, false);
                ASSERT_TRUE(CXModem::transferAbandoned());
            } else {
                CXModem::forgetAbandonedTransfer();
            }
            FailingPort port(c.failingWrite);
            port.input.push_back(C);
            c.receiver(port);
            CXModem xmodem;
            xmodem.stopOnGarbage = true; // as the firmware upload sends
            testsupport::CapturingLog log;
            try {
                xmodem.send(&port, image.data(), 10, false);
                EXPECT_EQ(c.failingWrite, 0u) << "no failure";
            } catch (const zelutil::IOException&) {
                EXPECT_NE(c.failingWrite, 0u) << "failed";
            }
            EXPECT_EQ(CXModem::transferAbandoned(), c.receiverLeftWaiting);
        }
    }
    // Clears the flag so that later tests start clean.
    CXModem::forgetAbandonedTransfer();
}

TEST(XModemSenderTest, AnAbandonedTransferIsCancelledOnceBeforeAnythingElse)
{
    const Bytes image(10, 0x42);
    ScriptedPort abandoning("scripted");
    abandoning.input.push_back(C);
    abandoning.replyAfterWrite[1] = {kAckByte};
    // The block is acknowledged, but the EOT never is, so the transfer counts as abandoned.
    CXModem().send(&abandoning, image.data(), 10, false); // EOT never acknowledged

    FailingPort gone(1);
    // The cancel's write throws on the failing port, and the flag stays set.
    EXPECT_THROW(CXModem::cancelAbandonedTransfer(&gone), zelutil::IOException);
    EXPECT_TRUE(CXModem::transferAbandoned()) << "nothing went out";

    ScriptedPort next("scripted");
    CXModem::cancelAbandonedTransfer(&next);
    // The cancel is three CANs in one write, read nothing, and clear the flag. A second call finds
    // no abandoned transfer and writes nothing.
    EXPECT_EQ(next.writes, (std::vector<Bytes>{{kCanByte, kCanByte, kCanByte}}));
    EXPECT_EQ(next.reads, 0);
    EXPECT_FALSE(CXModem::transferAbandoned());
    CXModem::cancelAbandonedTransfer(&next);
    EXPECT_EQ(next.writes.size(), 1u) << "once";
}

TEST(XModemSenderTest, Crc16)
{
    const char* text = "123456789";
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    // A zero or negative length gives the starting value 0, and crc16Update with length 0 returns
    // the CRC passed in.
    EXPECT_EQ(CXModem::crc16(bytes, 9), 0x31C3);
    EXPECT_EQ(CXModem::crc16(bytes, 0), 0);
    EXPECT_EQ(CXModem::crc16(bytes, -5), 0);
    EXPECT_EQ(CXModem::crc16Update(bytes, 0, 0x1234), 0x1234);
    // Continuing the CRC of the first four bytes over the last five gives the CRC of all nine.
    EXPECT_EQ(CXModem::crc16Update(bytes + 4, 5, CXModem::crc16(bytes, 4)), 0x31C3);

    Bytes block(128);
    // i × 7 + 3 wraps at 8 bits, and splitting the 128 bytes at 64 must give the CRC of the whole
    // block.
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(i * 7 + 3);
    EXPECT_EQ(CXModem::crc16Update(block.data() + 64, 64, CXModem::crc16(block.data(), 64)),
              CXModem::crc16(block.data(), 128));
}

} // namespace
} // namespace linktest
