// The simulated controller's restarts and bootloader mode, driven through the real port and command set.
#include "tests/commands/CommandTestSupport.h"
#include "tests/sim/controller/Bootloader.h"

namespace cmdtest {
namespace {

using vucansim::BootState;

// Adds the two steps the restart tests repeat to CommandTest: riding out a controller restart on
// the virtual clock, and probing whether the application answers its commands.
class BootloaderModeTest : public CommandTest {
protected:
    /// Waits out the restart and opens the port again, as the update jobs do.
    void reconnect()
    {
        // The port is closed first. Right after a restart command the simulator shows the device
        // as absent, and only advancing the clock by the controller's rebootMillis brings it back,
        // so Open must come after the advance.
        port->Close();
        EXPECT_FALSE(sim().present()) << "restarting";
        clock_.clock().advanceMillis(controller().state().boot.rebootMillis);
        ASSERT_TRUE(sim().present());
        port->Open();
    }

    // Returns true when a serial-number request is answered. A failure other than a time-out still
    // returns false, but it also fails the test through the EXPECT.
    bool serialAnswers()
    {
        wxString text;
        try {
            link.getSerialNumber(text);
            return true;
        } catch (const qorcode::CLinkException& e) {
            EXPECT_EQ(e.getCode(), qorcode::CLinkException::Timeout);
            return false;
        }
    }
};

// Walks the whole round trip. The bootloader reports version 2, 3, 'A' and a valid application,
// and it ignores the serial request. After bootloaderReset the application answers again, while
// the bootloader-state query goes unanswered and times out.
TEST_F(BootloaderModeTest, StartBootloaderRestartsIntoTheBootloaderAndResetBackIntoTheApplication)
{
    link.startBootloader();
    reconnect();

    uint8_t version[3] = {};
    link.getBootloaderVersion(version);
    EXPECT_EQ(Bytes(version, version + 3), (Bytes{2, 3, 'A'}));
    EXPECT_EQ(link.getBootloaderState(), BootState::kStateApplicationValid);
    EXPECT_FALSE(serialAnswers()) << "the bootloader ignores application commands";

    link.bootloaderReset();
    reconnect();

    EXPECT_TRUE(serialAnswers());
    EXPECT_EQ(controller().state().boot.mode, BootState::Mode::Application);
    EXPECT_EQ(linkFailure([&] { link.getBootloaderState(); }).getCode(), qorcode::CLinkException::Timeout);
}

TEST_F(BootloaderModeTest, WithoutAValidApplicationAResetComesBackInTheBootloader)
{
    // With applicationValid cleared, a reset cannot leave the bootloader, so the controller
    // restarts into it and still reports no application.
    state([](vucansim::ControllerState& s) { s.boot.applicationValid = false; });
    vucansim::Bootloader::enter(sim(), BootState::Mode::Bootloader);
    EXPECT_EQ(link.getBootloaderState(), BootState::kStateNoApplication);

    link.bootloaderReset();
    reconnect();

    EXPECT_EQ(controller().state().boot.mode, BootState::Mode::Bootloader);
    EXPECT_EQ(link.getBootloaderState(), BootState::kStateNoApplication);
}

TEST_F(BootloaderModeTest, AnApplicationResetRestartsIntoTheApplication)
{
    // resetInterface restarts the controller too, but into the application, so the port must be
    // reconnected the same way.
    link.resetInterface();
    reconnect();

    EXPECT_TRUE(serialAnswers());
}

TEST_F(BootloaderModeTest, TheBootloaderAsksForAnImageOnlyWhileIdleInItsMode)
{
    unsigned char byte = 0;
    EXPECT_EQ(port->Read(&byte, 1), 0) << "the application sends nothing unasked";

    vucansim::Bootloader::enter(sim(), BootState::Mode::Bootloader);
    // Entering the bootloader sends no 'C' at once, so this read gets nothing.
    ASSERT_EQ(port->Read(&byte, 1), 0) << "the first request comes after a second";
    // These 600 ms, added to the virtual time the empty read spent waiting, must carry the clock
    // past the one second the message names.
    clock_.clock().advanceMillis(600);
    ASSERT_EQ(port->Read(&byte, 1), 1);
    EXPECT_EQ(byte, 'C');
}

} // namespace
} // namespace cmdtest
