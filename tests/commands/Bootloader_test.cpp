// The interface's bootloader and memory commands; bootloader frames are answered by handlers set here, as the
// controller leaves them unanswered in application mode.
#include "link/CommandCodes.h"
#include "tests/commands/CommandTestSupport.h"

namespace cmdtest {
namespace {

using vucansim::Frame;
using vucansim::Simulator;

using qorcode::cmd::kBootReset;
using qorcode::cmd::kBootStatus;
using qorcode::cmd::kBootTransfer;
using qorcode::cmd::kBootVersion;
using qorcode::cmd::kReadMemoryBlock;
using qorcode::cmd::kStartBootloader;
using qorcode::cmd::kWriteDeviceMemory;

// The controller leaves bootloader frames unanswered in application mode. Each test therefore
// installs, through answer(), a fixed reply for frames of kind 'T' with the given code.
class BootloaderTest : public CommandTest {
protected:
    void answer(uint8_t code, Frame reply)
    {
        // The reply is captured by value. A later answer() for the same code replaces the handler,
        // so one test can try several replies in turn.
        sim().setHandler('T', code, [reply](const Frame&) { return reply; });
    }
};

TEST_F(BootloaderTest, ResetIsAcknowledgedOrFailsWithItsText)
{
    answer(kBootReset, Simulator::ack());
    EXPECT_NO_THROW(link.bootloaderReset());

    // A reply that echoes the command code instead of an ack counts as a failure, with code -1 and
    // the fixed text.
    answer(kBootReset, Simulator::reply(kBootReset));
    const qorcode::CLinkException e = linkFailure([&] { link.bootloaderReset(); });
    EXPECT_EQ(e.getCode(), -1);
    EXPECT_STREQ(e.what(), "Failed to reset interface");
}

TEST_F(BootloaderTest, VersionIsTheFirstThreeBytes)
{
    answer(kBootVersion, Simulator::reply(kBootVersion, {1, 7, 'C'}));
    uint8_t version[3] = {};

    // Only the first three bytes of the reply payload are copied into the caller's array.
    link.getBootloaderVersion(version);

    EXPECT_EQ(version[0], 1);
    EXPECT_EQ(version[1], 7);
    EXPECT_EQ(version[2], 'C');

    answer(kBootVersion, Simulator::errorReply(4));
    EXPECT_STREQ(linkFailure([&] { link.getBootloaderVersion(version); }).what(), "Failed to get bootloader version");
}

TEST_F(BootloaderTest, StateErrorsAreKind0OrKind1)
{
    answer(kBootStatus, Simulator::reply(kBootStatus, {4}));
    EXPECT_EQ(link.getBootloaderState(), 4);

    // An error reply gives kind 0 with the link-error text for its code (9 here). A reply carrying
    // a different command code (0x0A) gives kind 1.
    answer(kBootStatus, Simulator::errorReply(9));
    const qorcode::CLinkException error = linkFailure([&] { link.getBootloaderState(); });
    EXPECT_EQ(error.getCode(), 0);
    EXPECT_STREQ(error.what(), "Link error received from interface: Invalid sync byte received");

    answer(kBootStatus, Simulator::reply(0x0A, {4}));
    EXPECT_EQ(linkFailure([&] { link.getBootloaderState(); }).getCode(), 1);
}

TEST_F(BootloaderTest, TransferHandsBackThePayload)
{
    answer(kBootTransfer, Simulator::reply(kBootTransfer, {0x10, 0x20}));
    zelutil::CBuffer reply;

    // The two strings are sent back to back as one payload. Only the reply's payload bytes land in
    // the buffer.
    link.bootloaderTransfer("ab", "c", reply);

    EXPECT_EQ(bytesOf(reply), (Bytes{0x10, 0x20}));
    ASSERT_EQ(sim().hostFrames().size(), 1u);
    EXPECT_EQ(sim().hostFrames()[0].frame.payload, (Bytes{'a', 'b', 'c'}));
}

TEST_F(BootloaderTest, ApplicationCommandsOfTheInterface)
{
    uint8_t block[32];
    for (uint8_t i = 0; i < 32; ++i)
        block[i] = i;
    EXPECT_NO_THROW(link.writeDeviceMemory(9, block));
    // The last byte of block 9 shows that all 32 bytes reached the controller's memory, not just a
    // prefix.
    EXPECT_EQ(controller().state().memory[9][31], 31);

    // Each injected error reply affects only the next command of that code. The later write and
    // startBootloader therefore go through unchanged.
    controller().inject(vucansim::CommandInjection::errorReply(kStartBootloader, 1));
    EXPECT_STREQ(linkFailure([&] { link.startBootloader(); }).what(), "Failed to start bootloader");
    controller().inject(vucansim::CommandInjection::errorReply(kWriteDeviceMemory, 1));
    EXPECT_STREQ(linkFailure([&] { link.writeDeviceMemory(9, block); }).what(), "Failed to write device mem");

    // Last: the controller then restarts into its bootloader.
    EXPECT_NO_THROW(link.startBootloader());
}

TEST_F(BootloaderTest, MemoryBlockOfAnotherLengthIsInvalid)
{
    // A 31-byte reply, one short of the 32-byte block, makes the read fail with kind 1 rather than
    // fill the block partly.
    controller().inject(vucansim::CommandInjection::shortPayload(kReadMemoryBlock, 31));
    uint8_t block[32];
    EXPECT_EQ(linkFailure([&] { link.readMemoryBlock(block, 3); }).getCode(), 1);
}

} // namespace
} // namespace cmdtest
