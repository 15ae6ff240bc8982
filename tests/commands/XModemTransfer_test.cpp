// Firmware images sent by XMODEM through the real HID port to the simulated controller's bootloader.
#include "link/CXModem.h"
#include "tests/commands/CommandTestSupport.h"
#include "tests/support/CaseName.h"
#include "tests/sim/controller/Bootloader.h"
#include "util/IOException.h"
#include "util/MIONotifier.h"

namespace cmdtest {
namespace {

using qorcode::CXModem;
using vucansim::BootState;

/// What the receiver must keep of an image: the bytes, one 0x1A, zeros to the end of the block.
Bytes padded(const Bytes& image)
{
    // 0 bytes give 128 (one 0x1A, then zeros), and 128 bytes give 256, since the 0x1A always takes
    // a byte; 129 bytes also give 256.
    Bytes out = image;
    out.push_back(0x1A);
    while (out.size() % 128 != 0)
        out.push_back(0x00);
    return out;
}

Bytes pattern(size_t length)
{
    Bytes out(length);
    // The i / 256 term keeps byte i and byte i + 256 different, so a block written at the wrong
    // place shows.
    for (size_t i = 0; i < length; ++i)
        out[i] = static_cast<uint8_t>(i * 31 + i / 256);
    return out;
}

// Counts each byte the transfer reports through the notifier as transmitted.
struct Counter : zelutil::MIONotifier {
    int txed = 0;
    void byteTxed() override { ++txed; }
};

/// The controller's bootloader waiting for an image; the port waits 3000 ms for each byte, as the upload does.
class XModemTransferTest : public CommandTest {
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        port->setTimeouts(3000, 3000);
        vucansim::Bootloader::enter(sim(), BootState::Mode::Bootloader);
    }

    // afterBlocks is how many blocks the bootloader takes before the fault hits; 0 means at once.
    static void fault(BootState::Fault f, unsigned afterBlocks = 0)
    {
        state([&](vucansim::ControllerState& s) {
            s.boot.fault = f;
            s.boot.faultAfterBlocks = afterBlocks;
        });
        vucansim::Bootloader::enter(sim(), BootState::Mode::Bootloader);
    }

    int32_t send(const Bytes& image)
    {
        xmodem.setNotifier(&counter);
        xmodem.stopOnGarbage = true;
        // Returns the byte count on success, or one of CXModem's result codes.
        return xmodem.send(port.get(), image.data(), static_cast<int32_t>(image.size()), false);
    }

    CXModem xmodem;
    Counter counter;
};

class ImageLengthTest : public XModemTransferTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(ImageLengthTest, ImageArrivesIntactAndTheApplicationStarts)
{
    const Bytes image = pattern(GetParam());
    const Bytes kept = padded(image);

    // A successful send returns the padded length, not the image length.
    EXPECT_EQ(send(image), static_cast<int32_t>(kept.size()));

    const auto boot = controller().state().boot;
    EXPECT_EQ(boot.image, kept);
    EXPECT_EQ(boot.imagesTaken, 1u);
    // Each CRC block is 133 bytes (3 header, 128 data, 2 CRC), and one EOT ends the transfer: 129
    // bytes pad to 2 blocks, so 2 * 133 + 1 = 267.
    EXPECT_EQ(counter.txed, static_cast<int>(kept.size() / 128 * 133 + 1));
    EXPECT_EQ(boot.mode, BootState::Mode::Application);
    // After taking the image the controller restarts and stays absent until rebootMillis of
    // virtual time have passed.
    EXPECT_FALSE(sim().present()) << "restarting";
    clock_.clock().advanceMillis(boot.rebootMillis);
    EXPECT_TRUE(sim().present());
}

// 40000 bytes need 313 blocks, so the block number wraps past 255.
INSTANTIATE_TEST_SUITE_P(Lengths, ImageLengthTest, ::testing::Values(0, 1, 127, 128, 129, 40000));

TEST_F(XModemTransferTest, ChecksumModeWhenTheReceiverAsksWithNak)
{
    // 0x15 is NAK, which selects checksum mode with 132-byte blocks: 300 bytes pad to 384, 3
    // blocks, so 3 * 132 + 1 bytes are sent.
    state([](vucansim::ControllerState& s) { s.boot.startRequest = 0x15; });
    vucansim::Bootloader::enter(sim(), BootState::Mode::Bootloader);
    const Bytes image = pattern(300);

    EXPECT_EQ(send(image), 384);

    EXPECT_EQ(controller().state().boot.image, padded(image));
    EXPECT_EQ(counter.txed, 3 * 132 + 1);
}

TEST_F(XModemTransferTest, StaleStartRequestsAreDrainedAndTheNextOneStarts)
{
    clock_.clock().advanceMillis(7000); // the bootloader kept asking while nobody read
    unsigned char byte = 0;
    port->setTimeouts(10, 10);
    int drained = 0;
    while (port->Read(&byte, 1) == 1)
        ++drained;
    // Only one stale start byte is waiting after the 7 s; the short time-outs end the drain once
    // the port is empty.
    EXPECT_EQ(drained, 1);
    port->setTimeouts(3000, 3000);

    // The next start request begins the transfer; 10 bytes pad to one block of 128.
    EXPECT_EQ(send(pattern(10)), 128);
}

struct FailureCase {
    const char* name;
    BootState::Fault fault;
    unsigned afterBlocks;
    int32_t result;
};

const FailureCase kFailures[] = {
    {"nak_every_block", BootState::Fault::NakEveryBlock, 0, CXModem::BlockFailed},
    {"cancel_at_the_first_block", BootState::Fault::Cancel, 0, CXModem::Cancelled},
    {"cancel_after_two_blocks", BootState::Fault::Cancel, 2, CXModem::Cancelled},
    {"no_start", BootState::Fault::NoStart, 0, CXModem::NoStart},
    {"no_eot_ack", BootState::Fault::NoEotAck, 0, CXModem::EndFailed},
};

class InjectedFailureTest : public XModemTransferTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(InjectedFailureTest, EndsWithItsResultAndKeepsNoImage)
{
    fault(GetParam().fault, GetParam().afterBlocks);

    EXPECT_EQ(send(pattern(1000)), GetParam().result);

    const auto boot = controller().state().boot;
    // Every fault leaves no image taken and the controller still in the bootloader.
    EXPECT_EQ(boot.imagesTaken, 0u);
    EXPECT_TRUE(boot.image.empty());
    EXPECT_EQ(boot.mode, BootState::Mode::Bootloader);
}

INSTANTIATE_TEST_SUITE_P(Faults, InjectedFailureTest, ::testing::ValuesIn(kFailures), testsupport::CaseName());

TEST_F(XModemTransferTest, AfterACancelTheBootloaderTakesTheNextImage)
{
    fault(BootState::Fault::Cancel, 1);
    ASSERT_EQ(send(pattern(1000)), CXModem::Cancelled);
    // Clearing the fault lets the same bootloader take the next image: 1000 bytes pad to 1024.
    state([](vucansim::ControllerState& s) { s.boot.fault = BootState::Fault::None; });

    const Bytes image = pattern(1000);
    EXPECT_EQ(send(image), 1024);
    EXPECT_EQ(controller().state().boot.image, padded(image));
}

TEST_F(XModemTransferTest, UnplugMidTransferThrowsWithTheAcknowledgedPosition)
{
    fault(BootState::Fault::Unplug, 3);

    EXPECT_THROW(send(pattern(1000)), zelutil::IOException);

    // Three blocks were acknowledged before the unplug, so the position is 3 * 128 = 384.
    EXPECT_EQ(xmodem.getPosition(), 3 * 128);
    EXPECT_EQ(controller().state().boot.imagesTaken, 0u);
}

TEST_F(XModemTransferTest, UnplugAtTheEndLeavesTheWholeImageAcknowledged)
{
    fault(BootState::Fault::Unplug, 8); // 1000 bytes are 8 blocks

    EXPECT_THROW(send(pattern(1000)), zelutil::IOException);

    EXPECT_EQ(xmodem.getPosition(), 1024) << "the upload counts this as complete";
}

} // namespace
} // namespace cmdtest
