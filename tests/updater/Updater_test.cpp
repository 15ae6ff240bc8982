// The update client in the real main window against the loopback HTTPS server and the simulated controller:
// the check and its pages, the update started from the offer, the main window given back, failures and faults.
#include "app/config/DeviceConfiguration.h"
#include "tests/sim/controller/Controller.h"
#include "tests/updater/UpdaterFixture.h"
#include "update/ui/CHtmlDialog.h"
#include "update/ui/CTPSWidget.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/html/htmlwin.h>

using updatetest::ScriptedReply;

namespace updatertest {
namespace {

class UpdaterFlowTest : public UpdaterTest {};

TEST_F(UpdaterFlowTest, CheckSendsTheControllerAndShowsTheServersOffer)
{
    Device([](vucansim::ControllerState& s) { s.setSerial({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}); });
    server->script({ScriptedReply::message(OfferReply(), "session=abc; Path=/")});
    SetVersions(3, 0, 28, 0, 34, 0, 20);
    Answer({wxID_YES});
    Tick();

    // Handed over: the dialog says it connects, without buttons; the main window waits disabled and stopped.
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_EQ(PageText(), "Connecting to vuCAN server...");
    EXPECT_FALSE(OkShown());
    EXPECT_FALSE(Dialog()->GetCancelButton()->IsShown());
    EXPECT_FALSE(frame->IsEnabled());
    EXPECT_FALSE(frame->IsTimerRunning());
    EXPECT_TRUE(wxIsBusy());

    WaitForJobs();
    EXPECT_FALSE(wxIsBusy());
    EXPECT_NE(PageText().find("Firmware 0.36 is available"), std::string::npos) << PageText();
    EXPECT_FALSE(OkShown()); // the server's page brings its own buttons
    EXPECT_NE(wxWindow::FindWindowById(2000, Dialog()), nullptr);
    EXPECT_FALSE(frame->IsEnabled());
    EXPECT_FALSE(frame->IsTimerRunning());

    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 1u);
    ASSERT_TRUE(requests[0].decoded);
    const qorcode::pbRequest& check = requests[0].request;
    EXPECT_EQ(check.type(), qorcode::pbRequest::CHECK);
    ASSERT_TRUE(check.has_update_request());
    EXPECT_EQ(check.update_request().serial_number(), "\x11\x22\x33\x44\x55\x66\x77\x88");
    EXPECT_FALSE(check.update_request().has_serial_unavailable());
    EXPECT_TRUE(check.update_request().has_flag_3());
    EXPECT_FALSE(check.update_request().flag_3());
    EXPECT_EQ(check.update_request().app_info().platform(), "mac");
    EXPECT_EQ(check.update_request().app_info().app_version(), "1903.1");
    EXPECT_EQ(CRPCFuture::s_sessionCookie, "session=abc; Path=/");
}

TEST_F(UpdaterFlowTest, AcceptedOfferUpdatesAndGivesTheMainWindowBackWithTheUsersSettings)
{
    // The user's low beam levels (70 % by day, 40 % by night), which the new firmware's factory state loses.
    Device([](vucansim::ControllerState& s) { s.filters[9].d = 70 | 40 << 8; });
    const auto usersFilters = vucansim::Controller::instance().state().filters;

    qorcode::pbResponse working = Reply(qorcode::pbResponse::OK);
    working.set_status_text("Installing firmware 0.36");
    qor::pbIFCommand* serial = working.add_commands();
    serial->set_frame_type(0x53);
    serial->set_frame_data(std::string("\x04", 1));
    server->script({ScriptedReply::message(OfferReply(), "session=abc"), ScriptedReply::message(working),
                    ScriptedReply::message(Reply(qorcode::pbResponse::OK))});
    OfferAndCheck();
    ClearRecords();

    ClickPageButton(2000);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].message, "Please switch off the ignition before continuing.");
    EXPECT_EQ(Boxes()[0].caption, "Notice");
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_EQ(PageText(), "Firmware upgrade in progress, do not disconnect the device...");
    EXPECT_FALSE(OkShown());

    WaitForJobs();
    EXPECT_EQ(PageText(), "Firmware upgrade completed.");
    EXPECT_TRUE(OkShown());
    EXPECT_FALSE(frame->IsEnabled());
    EXPECT_FALSE(frame->IsTimerRunning());

    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].request.type(), qorcode::pbRequest::FIRMWARE_UPDATE);
    EXPECT_EQ(requests[1].request.app_info().platform(), "mac");
    EXPECT_EQ(requests[1].header("Cookie"), "session=abc"); // the update continues the check's session
    EXPECT_EQ(requests[2].request.type(), qorcode::pbRequest::CONTINUE);
    ASSERT_EQ(requests[2].request.command_results().responses_size(), 1);

    // The controller comes back with the new firmware and its factory settings.
    vucansim::ControllerState flashed = vucansim::Controller::instance().state();
    flashed.restoreFactoryConfiguration();
    vucansim::Controller::instance().setState(flashed);
    SetVersions(3, 0, 28, 0, 36, 0, 20);
    ASSERT_NE(vucansim::Controller::instance().state().filters, usersFilters);

    ClickDialogButton(wxID_OK);
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_TRUE(frame->IsEnabled());
    EXPECT_TRUE(frame->IsTimerRunning());

    Connect();
    EXPECT_TRUE(WasLogged("Restoring previous configuration."));
    EXPECT_FALSE(frame->IsRestorePending());
    EXPECT_EQ(vucansim::Controller::instance().state().filters, usersFilters);
    EXPECT_EQ(frame->connectedDevice.GetCurrentConfiguration()->GetLowBeamDayBrightness(0), 70u);
}

} // namespace
} // namespace updatertest
