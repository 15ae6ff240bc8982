// Whole exchanges through the update client: the check in the controller's three states, a full update with
// bootloader start, image, datapack and a named file, and the recovery of a controller without a valid
// application, each against the loopback HTTPS server and the simulated controller with its bootloader.
#include "tests/frame/VandorFrameProbe.h"
#include "tests/sim/Simulator.h"
#include "tests/sim/controller/Bootloader.h"
#include "tests/sim/controller/Controller.h"
#include "tests/updater/UpdaterFixture.h"
#include "update/ui/CHtmlDialog.h"
#include "update/ui/CTPSWidget.h"

#include <gtest/gtest.h>
#include <string>

using updatetest::ScriptedReply;
using vucansim::BootState;

namespace updatertest {
namespace {

const std::array<uint8_t, 8> kSerial{{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}};

qorcode::pbResponse WithCommand(int frameType, const std::string& data, const std::string& status = "")
{
    qorcode::pbResponse reply;
    reply.set_type(qorcode::pbResponse::OK);
    qor::pbIFCommand* command = reply.add_commands();
    command->set_frame_type(frameType);
    command->set_frame_data(data);
    if (!status.empty())
        reply.set_status_text(status);
    return reply;
}

qorcode::pbResponse Done()
{
    qorcode::pbResponse reply;
    reply.set_type(qorcode::pbResponse::OK);
    return reply;
}

// A firmware image of a few XMODEM blocks with a recognisable pattern.
std::string Image(size_t length)
{
    std::string image(length, '\0');
    for (size_t i = 0; i < length; ++i)
        image[i] = static_cast<char>(i * 7 + 3);
    return image;
}

class UpdaterExchangeTest : public UpdaterTest {
protected:
    void SetUp() override
    {
        UpdaterTest::SetUp();
        Device([](vucansim::ControllerState& s) {
            s.setSerial(kSerial);
            s.boot.rebootMillis = 1500;
        });
    }
};

struct CheckState {
    const char* name;
    BootState::Mode mode;
    bool applicationValid;
    bool serialSent;
    unsigned resets; // bootloader resets the check made
};

void PrintTo(const CheckState& c, std::ostream* os)
{
    *os << c.name;
}

class CheckStateTest : public UpdaterExchangeTest, public ::testing::WithParamInterface<CheckState> {};

TEST_P(CheckStateTest, TellsTheServerWhatTheControllerCanSay)
{
    const CheckState& c = GetParam();
    Device([&](vucansim::ControllerState& s) { s.boot.applicationValid = c.applicationValid; });
    vucansim::Bootloader::enter(vucansim::Simulator::instance(), c.mode);
    server->script({ScriptedReply::message(OfferReply())});

    updater->CheckForUpdates();
    WaitForJobs();

    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 1u) << PageText();
    const qorcode::pbUpdateRequest& sent = requests[0].request.update_request();
    EXPECT_EQ(sent.has_serial_number(), c.serialSent);
    if (c.serialSent) {
        EXPECT_EQ(sent.serial_number(), std::string(kSerial.begin(), kSerial.end()));
    }
    EXPECT_EQ(sent.has_serial_unavailable(), !c.serialSent);
    EXPECT_EQ(sent.serial_unavailable(), !c.serialSent);
    EXPECT_EQ(vucansim::Controller::instance().requests('T', 0x01), c.resets);
    EXPECT_NE(PageText().find("Firmware 0.36 is available"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Controller, CheckStateTest,
    ::testing::Values(CheckState{"application", BootState::Mode::Application, true, true, 0},
                      CheckState{"bootloader_with_application", BootState::Mode::Bootloader, true, true, 1},
                      CheckState{"bootloader_without_application", BootState::Mode::Bootloader, false, false, 0}),
    [](const ::testing::TestParamInfo<CheckState>& info) { return std::string(info.param.name); });

TEST_F(UpdaterExchangeTest, FullUpdateFlashesTheImageAndWritesTheFiles)
{
    // The user's low beam levels; the new firmware starts from its factory configuration.
    Device([](vucansim::ControllerState& s) {
        s.filters[9].d = 70 | 40 << 8;
        s.boot.versionsAfterImage = std::array<uint8_t, 10>{0, 36, 0, 3, 0, 28, 0, 0, 20, 0};
    });
    const auto usersFilters = vucansim::Controller::instance().state().filters;
    const std::string image = Image(3 * 128 + 17);
    const std::string datapack(600, '\x5A');
    server->script({
        ScriptedReply::message(OfferReply(), "session=1"),
        // Start the bootloader: the controller restarts and the job waits for it.
        ScriptedReply::message(WithCommand(0x53, std::string("\x06", 1), "Preparing the controller")),
        ScriptedReply::file("image.bin", image),
        ScriptedReply::file("pack.bin", datapack),
        ScriptedReply::file("notes.txt", "release notes"),
        ScriptedReply::message(Done()),
    });
    OfferAndCheck();
    ClickPageButton(2000);
    WaitForJobs();

    EXPECT_EQ(PageText(), "Firmware upgrade completed.") << PageText();
    EXPECT_TRUE(OkShown());
    const vucansim::ControllerState state = vucansim::Controller::instance().state();
    ASSERT_EQ(state.boot.imagesTaken, 1u);
    EXPECT_EQ(std::string(state.boot.image.begin(), state.boot.image.begin() + image.size()), image);
    EXPECT_EQ(state.boot.mode, BootState::Mode::Application);
    ASSERT_EQ(state.storage.files.count("/5.bin"), 1u);
    EXPECT_EQ(std::string(state.storage.files.at("/5.bin").begin(), state.storage.files.at("/5.bin").end()),
              datapack);
    ASSERT_EQ(state.storage.files.count("notes.txt"), 1u);

    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 6u);
    const qorcode::pbRequest::Type expected[] = {qorcode::pbRequest::CHECK,      qorcode::pbRequest::FIRMWARE_UPDATE,
                                                 qorcode::pbRequest::CONTINUE,   qorcode::pbRequest::IMAGE_SENT,
                                                 qorcode::pbRequest::DATAPACK_SENT, qorcode::pbRequest::FILE_SENT};
    for (size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].request.type(), expected[i]) << "request " << i;
        EXPECT_EQ(requests[i].header("Cookie"), i == 0 ? "" : "session=1") << "request " << i;
    }

    EXPECT_NE(state.filters, usersFilters);
    EXPECT_EQ(state.versions[1], 36);

    ClickDialogButton(wxID_OK);
    EXPECT_TRUE(frame->IsEnabled());
    EXPECT_TRUE(VandorFrameProbe(frame).IsTimerRunning());
    ClearRecords();
    Connect();
    EXPECT_TRUE(WasLogged("Restoring previous configuration."));
    EXPECT_TRUE(Boxes().empty()); // the new firmware is current: no offer
    EXPECT_EQ(vucansim::Controller::instance().state().filters, usersFilters);
}

TEST_F(UpdaterExchangeTest, ImageTransferShowsTheBarAndMovesIt)
{
    // Progress events as the image upload posts them: the first with a maximum puts the bar under the text, the
    // next ones only move it, and a text-only one replaces the page.
    updater->ShowDialog("start", false);
    auto post = [](const char* text, int position, long maximum) {
        wxCommandEvent event(wxEVT_BUTTON, VandorFrame::ID_UPDATE_PROGRESS);
        event.SetString(text);
        event.SetInt(position);
        event.SetExtraLong(maximum);
        frametest::app().GetJobQueue().AddPendingEvent(event);
        frametest::app().ProcessPendingEvents();
    };
    post("Installing firmware ", 0, 1000);
    auto* bar = wxDynamicCast(Dialog()->FindWindow(CUpdater::ProgressBarId), CTPSWidget);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->m_rangeMax, 1000);
    EXPECT_EQ(bar->GetValue(), 0);
    const CHtmlDialog* dialog = Dialog();
    post("Installing firmware ", 400, 1000);
    EXPECT_EQ(Dialog(), dialog);
    EXPECT_EQ(Dialog()->FindWindow(CUpdater::ProgressBarId), bar);
    EXPECT_EQ(bar->GetValue(), 400);
    post("Activating update, do not disconnect the device...", 0, 0);
    frametest::app().ProcessIdle();
    EXPECT_EQ(Dialog()->FindWindow(CUpdater::ProgressBarId), nullptr);
    EXPECT_EQ(PageText(), "Activating update, do not disconnect the device...");
    post("Writing Datapack... ", 0, 600);
    EXPECT_NE(Dialog()->FindWindow(CUpdater::ProgressBarId), nullptr);
}

TEST_F(UpdaterExchangeTest, RecoveryOfAControllerThatReportsAnInternalFault)
{
    // Fault code 1: the main window offers a recovery, which the server carries out through the bootloader.
    Device([](vucansim::ControllerState& s) { s.faultCode = 1; });
    const std::string image = Image(1000);
    server->script({
        ScriptedReply::message(OfferReply()),
        ScriptedReply::message(WithCommand(0x53, std::string("\x06", 1), "Recovering")),
        ScriptedReply::file("image.bin", image),
        ScriptedReply::message(Done()),
    });
    Answer({wxID_YES});
    Tick();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, "Device recovery");
    ASSERT_TRUE(updater->IsJobActive());
    EXPECT_FALSE(VandorFrameProbe(frame).IsRestorePending()); // nothing to write back after a recovery
    WaitForJobs();
    EXPECT_TRUE(server->requests().at(0).request.update_request().has_serial_number());

    ClickPageButton(2000);
    WaitForJobs();
    EXPECT_EQ(PageText(), "Firmware upgrade completed.") << PageText();
    const vucansim::ControllerState state = vucansim::Controller::instance().state();
    EXPECT_EQ(state.boot.imagesTaken, 1u);
    EXPECT_EQ(state.boot.mode, BootState::Mode::Application);

    Device([](vucansim::ControllerState& s) { s.faultCode = 0; }); // what the new firmware fixed
    ClickDialogButton(wxID_OK);
    ClearRecords();
    Connect();
    EXPECT_FALSE(WasLogged("Restoring previous configuration."));
}

TEST_F(UpdaterExchangeTest, InterruptedImageFailsTheUpdate)
{
    // The sender's cancel after the plug was pulled reaches a controller that is gone: no frame of the link.
    expectViolations();
    Device([](vucansim::ControllerState& s) {
        s.boot.fault = BootState::Fault::Unplug;
        s.boot.faultAfterBlocks = 2;
    });
    vucansim::Bootloader::enter(vucansim::Simulator::instance(), BootState::Mode::Bootloader);
    server->script({ScriptedReply::message(OfferReply(), "session=1"), ScriptedReply::file("image.bin", Image(900))});
    updater->CheckForUpdates();
    WaitForJobs();
    ClickPageButton(2000);
    WaitForJobs();
    EXPECT_EQ(PageText(), "Failed to update firmware");
    EXPECT_TRUE(OkShown());
    EXPECT_TRUE(CRPCFuture::s_sessionCookie.empty());
}

// Unplugged about 40 % into a 64 KiB image and plugged back: the bootloader's receiver, powered by the battery,
// still waits for the next block. The 0x04 in the main window's serial-number request (53 04 04 53) must not reach
// it as the end of the transfer.
TEST_F(UpdaterExchangeTest, ImageCutShortIsNeverCompletedByTheNextConnection)
{
    const unsigned cutAfterBlocks = 205; // of 512
    Device([&](vucansim::ControllerState& s) {
        s.boot.fault = BootState::Fault::Unplug;
        s.boot.faultAfterBlocks = cutAfterBlocks;
        s.boot.versionsAfterImage = std::array<uint8_t, 10>{0, 36, 0, 3, 0, 28, 0, 0, 20, 0};
    });
    server->script({
        ScriptedReply::message(OfferReply(), "session=1"),
        ScriptedReply::message(WithCommand(0x53, std::string("\x06", 1), "Installing")),
        ScriptedReply::file("image.bin", Image(64 * 1024)),
    });
    OfferAndCheck();
    ClickPageButton(2000);
    WaitForJobs();
    ASSERT_EQ(PageText(), "Failed to update firmware");

    vucansim::Simulator& sim = vucansim::Simulator::instance();
    Device([](vucansim::ControllerState& s) { s.boot.fault = BootState::Fault::None; }); // pulled once
    sim.plugIn();
    ClickDialogButton(wxID_OK);
    sim.clearRecords();
    ClearRecords();
    Answer({wxID_NO});
    Tick();

    const vucansim::ControllerState state = vucansim::Controller::instance().state();
    EXPECT_EQ(state.boot.imagesTaken, 0u);
    EXPECT_EQ(state.boot.mode, BootState::Mode::Bootloader);
    EXPECT_EQ(state.versions[1], 34) << "the cut image was installed";
    const std::vector<vucansim::HostReport> reports = sim.hostReports();
    ASSERT_FALSE(reports.empty());
    // Framed report: id, count, sequence, total, then the data: the cancel comes before anything else.
    const std::vector<uint8_t>& first = reports[0].bytes;
    ASSERT_GE(first.size(), 7u);
    EXPECT_EQ(first[1], 3);
    EXPECT_EQ(std::vector<uint8_t>(first.begin() + 4, first.begin() + 7), (std::vector<uint8_t>{0x18, 0x18, 0x18}));
    // The controller is still in its bootloader: the main window offers to finish the update.
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, "Device recovery");
}

// The rider accepted an update whose image was cut short; the recovery that finishes it still writes the settings
// saved before the update back onto the new firmware.
TEST_F(UpdaterExchangeTest, UpdateFinishedByRecoveryWritesTheUsersSettingsBack)
{
    Device([](vucansim::ControllerState& s) {
        s.filters[9].d = 70 | 40 << 8; // the user's low beam levels
        s.boot.fault = BootState::Fault::Unplug;
        s.boot.faultAfterBlocks = 3;
        s.boot.versionsAfterImage = std::array<uint8_t, 10>{0, 36, 0, 3, 0, 28, 0, 0, 20, 0};
    });
    const auto usersFilters = vucansim::Controller::instance().state().filters;
    const std::string image = Image(8 * 128);
    server->script({
        ScriptedReply::message(OfferReply(), "session=1"),
        ScriptedReply::message(WithCommand(0x53, std::string("\x06", 1), "Installing")),
        ScriptedReply::file("image.bin", image),
        // The recovery: the check found the old application and started it; the server starts the bootloader.
        ScriptedReply::message(OfferReply(), "session=2"),
        ScriptedReply::message(WithCommand(0x53, std::string("\x06", 1), "Installing")),
        ScriptedReply::file("image.bin", image),
        ScriptedReply::message(Done()),
    });
    OfferAndCheck();
    ClickPageButton(2000);
    WaitForJobs();
    ASSERT_EQ(PageText(), "Failed to update firmware");
    Device([](vucansim::ControllerState& s) { s.boot.fault = BootState::Fault::None; });
    vucansim::Simulator::instance().plugIn();
    ClickDialogButton(wxID_OK);
    ClearRecords();
    Answer({wxID_YES});
    Tick();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, "Device recovery");
    EXPECT_TRUE(VandorFrameProbe(frame).IsRestorePending());
    WaitForJobs();
    ClickPageButton(2000);
    WaitForJobs();
    ASSERT_EQ(PageText(), "Firmware upgrade completed.") << PageText();
    ASSERT_EQ(vucansim::Controller::instance().state().boot.imagesTaken, 1u);
    ASSERT_NE(vucansim::Controller::instance().state().filters, usersFilters);

    ClickDialogButton(wxID_OK);
    ClearRecords();
    Connect();
    EXPECT_TRUE(WasLogged("Restoring previous configuration."));
    EXPECT_EQ(vucansim::Controller::instance().state().filters, usersFilters);
}

} // namespace
} // namespace updatertest
