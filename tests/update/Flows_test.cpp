// Whole exchanges the server drives against the simulated controller: a full update with a restart into the
// bootloader, the image, a datapack and a named file; a recovery of a controller without a valid application;
// an image for a bootloader that never falls silent; and an image the controller does not take.
#include "tests/sim/controller/Bootloader.h"
#include "tests/sim/controller/Controller.h"
#include "tests/support/Bytes.h"
#include "tests/update/UpdateTestSupport.h"
#include "update/FillAppInfo.h"
#include "util/SystemUtils.h"

#include <gtest/gtest.h>

using namespace updatetest;
using vucansim::BootState;

namespace {

const auto wire = testsupport::wireFromHex;

/// What the bootloader keeps of an image: the bytes, one 0x1A, zeros to the end of the block.
std::vector<uint8_t> padded(const std::string& image)
{
    std::vector<uint8_t> out(image.begin(), image.end());
    out.push_back(0x1A);
    while (out.size() % 128 != 0)
        out.push_back(0x00);
    return out;
}

class FlowTest : public ExchangeTest {
protected:
    static vucansim::Controller& controller() { return vucansim::Controller::instance(); }
    static BootState boot() { return controller().state().boot; }

    void runUpdate()
    {
        connect();
        qorcode::pbRequest start = request(qorcode::pbRequest::FIRMWARE_UPDATE);
        FillAppInfo(start.mutable_app_info());
        job->RunSession(device, start, reply);
    }

    std::vector<std::string> progressTexts()
    {
        std::vector<std::string> texts;
        for (const Progress& p : progress.received())
            texts.push_back(p.text);
        return texts;
    }
};

} // namespace

TEST_F(FlowTest, FullUpdate)
{
    const std::string image = pattern(1000);
    const std::string pack = pattern(300);
    qorcode::pbResponse startBootloader = withCommands({command(0x53, wire("06"))});
    startBootloader.set_status_text("Preparing");
    qorcode::pbResponse flashing = replyOf(qorcode::pbResponse::OK);
    flashing.set_status_text("Updating firmware");
    // The image comes as the file reply that follows; the status text is shown above its bar.
    qorcode::pbResponse done = replyOf(qorcode::pbResponse::OK);
    done.set_status_text("Update complete");
    server.script({ScriptedReply::message(startBootloader, "SID=7"),
                   ScriptedReply::message(withCommands({command(0x54, wire("09"))})),
                   ScriptedReply::file("image.bin", image), ScriptedReply::file("pack.bin", pack),
                   ScriptedReply::file("vehicles.bin", "R1200"), ScriptedReply::message(done)});
    // The bootloader state query reads the state byte of a bootloader that has a valid application (4).
    runUpdate();

    const std::vector<RecordedRequest> seen = server.requests();
    ASSERT_EQ((std::vector<int>{qorcode::pbRequest::FIRMWARE_UPDATE, qorcode::pbRequest::CONTINUE,
                                qorcode::pbRequest::CONTINUE, qorcode::pbRequest::IMAGE_SENT,
                                qorcode::pbRequest::DATAPACK_SENT, qorcode::pbRequest::FILE_SENT}),
              typesOf(seen));
    EXPECT_EQ("mac", seen[0].request.app_info().platform());
    // Start of the bootloader acknowledged; the bootloader's state: 'T' reply of code 9 with the state 4.
    EXPECT_EQ(wire("08 01 22 07 0A 05 0A 03 53 04 FE"), seen[1].call);
    EXPECT_EQ(wire("08 01 22 08 0A 06 0A 04 54 05 09 04"), seen[2].call);
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_EQ("SID=7", seen[i].header("Cookie"));

    EXPECT_EQ(padded(image), boot().image);
    EXPECT_EQ(1u, boot().imagesTaken);
    EXPECT_EQ(BootState::Mode::Application, boot().mode);
    const auto files = controller().state().storage.files;
    EXPECT_EQ(std::vector<uint8_t>(pack.begin(), pack.end()), files.at("/5.bin"));
    EXPECT_EQ(std::vector<uint8_t>({'R', '1', '2', '0', '0'}), files.at("vehicles.bin"));
    EXPECT_EQ("Update complete", reply.status_text());

    // The controller answers in its application again, on the port the exchange reopened.
    wxString serial;
    EXPECT_NO_THROW(device.getSerialNumber(serial));

    const std::vector<std::string> texts = progressTexts();
    const auto has = [&](const std::string& text) { return std::find(texts.begin(), texts.end(), text) != texts.end(); };
    EXPECT_TRUE(has("Preparing"));
    EXPECT_TRUE(has("Preparing "));  // the image's bar under the last status text
    EXPECT_TRUE(has("Preparing<br>Activating update, do not disconnect the device..."));
    EXPECT_TRUE(has("Writing Datapack... "));
    EXPECT_TRUE(has("Update complete"));
    // The image's bar starts at 0 of the image's length.
    bool barStarted = false;
    for (const Progress& p : progress.received())
        barStarted = barStarted || (p.text == "Preparing " && p.position == 0 && p.maximum == 1000);
    EXPECT_TRUE(barStarted);
}

TEST_F(FlowTest, RecoveryOfAControllerWithoutApplication)
{
    controller().update([](vucansim::ControllerState& s) { s.boot.applicationValid = false; });
    vucansim::Bootloader::enter(sim(), BootState::Mode::Bootloader);
    const std::string image = pattern(128); // a whole block: the extra pad block follows
    qorcode::pbResponse recovering = withCommands({command(0x54, wire("09"))});
    recovering.set_status_text("Recovering");
    server.script({ScriptedReply::message(recovering), ScriptedReply::file("image.bin", image),
                   ScriptedReply::message(replyOf(qorcode::pbResponse::OK))});
    runUpdate();

    const std::vector<RecordedRequest> seen = server.requests();
    ASSERT_EQ(3u, seen.size());
    // State 1: no valid application.
    EXPECT_EQ(wire("08 01 22 08 0A 06 0A 04 54 05 09 01"), seen[1].call);
    EXPECT_EQ(wire("08 05"), seen[2].call);
    EXPECT_EQ(padded(image), boot().image);
    EXPECT_EQ(256u, boot().image.size());
    EXPECT_TRUE(boot().applicationValid);
    EXPECT_EQ(BootState::Mode::Application, boot().mode);
}

TEST_F(FlowTest, ABootloaderThatNeverFallsSilentStillGetsItsImage)
{
    // Its start requests come faster than the 10 ms reads that drain what it said before the image: the drain
    // gives up 3000 ms after it began and the transfer starts on the next request.
    controller().update([](vucansim::ControllerState& s) { s.boot.startIntervalMillis = 4; });
    vucansim::Bootloader::enter(sim(), BootState::Mode::Bootloader);
    // A drain that never ends meets this failed read (400 s of start requests on) instead of hanging the suite.
    sim().failRead({100000, -1, L"the drain never ended"});
    const std::string image = pattern(300);
    server.script({ScriptedReply::file("image.bin", image), ScriptedReply::message(replyOf(qorcode::pbResponse::OK))});
    const int64_t before = clock().nowMillis();
    ASSERT_NO_THROW(runUpdate());

    EXPECT_EQ((std::vector<int>{qorcode::pbRequest::FIRMWARE_UPDATE, qorcode::pbRequest::IMAGE_SENT}),
              typesOf(server.requests()));
    EXPECT_EQ(padded(image), boot().image);
    EXPECT_EQ(1u, boot().imagesTaken);
    // The first block goes out once the drain's 3000 ms are up.
    const std::vector<vucansim::HostReport> written = sim().hostReports();
    ASSERT_FALSE(written.empty());
    EXPECT_GE(written.front().atMillis - before, 3000);
    EXPECT_LE(written.front().atMillis - before, 3100);
}

TEST_F(FlowTest, ImageTheControllerDoesNotTakeEndsTheExchange)
{
    struct Case {
        const char* name;
        BootState::Fault fault;
        bool inBootloader;
        std::string logged;
    };
    const Case cases[] = {
        {"every block refused", BootState::Fault::NakEveryBlock, true, "Xfer returned error: -4"},
        {"cancelled", BootState::Fault::Cancel, true, "Xfer returned error: -1"},
        {"end never acknowledged", BootState::Fault::NoEotAck, true, "Xfer returned error: -5"},
        {"no bootloader listening", BootState::Fault::None, false, "Xfer returned error: -2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim().reset();
        controller().update([&](vucansim::ControllerState& s) { s.boot.fault = c.fault; });
        if (c.inBootloader)
            vucansim::Bootloader::enter(sim(), BootState::Mode::Bootloader);
        port.Close();
        log.records.clear();
        const size_t before = server.requests().size();
        server.script({ScriptedReply::file("image.bin", pattern(300))});
        EXPECT_EQ("Failed to update firmware", messageOf([&] { runUpdate(); }));
        EXPECT_EQ(before + 1, server.requests().size());
        EXPECT_EQ(0u, boot().imagesTaken);
        ASSERT_FALSE(log.at(wxLOG_Message).empty());
        EXPECT_EQ(c.logged, log.at(wxLOG_Message).back());
        if (!c.inBootloader) {
            // The sender's three CAN reach an application that has no use for them.
            EXPECT_EQ(3u, sim().violations().size());
            sim().clearRecords();
        }
    }
}

TEST_F(FlowTest, ControllerUnpluggedDuringTheImage)
{
    controller().update([](vucansim::ControllerState& s) {
        s.boot.fault = BootState::Fault::Unplug;
        s.boot.faultAfterBlocks = 2;
    });
    vucansim::Bootloader::enter(sim(), BootState::Mode::Bootloader);
    server.script({ScriptedReply::file("image.bin", pattern(1000))});
    EXPECT_EQ("Failed to update firmware", messageOf([&] { runUpdate(); }));
    const std::vector<std::string> messages = log.at(wxLOG_Message);
    ASSERT_EQ(2u, messages.size());
    EXPECT_EQ(0u, messages[0].rfind("Xfer error: ", 0)) << messages[0];
    EXPECT_EQ("Xfer sent: 256, expected: 1000", messages[1]);
}

// The plug pulled mid-image leaves the bootloader's receiver waiting for the next block; the update's next try
// cancels it first, so the whole image goes again from its first block.
TEST_F(FlowTest, RetryAfterAnImageCutShortSendsTheWholeImage)
{
    controller().update([](vucansim::ControllerState& s) {
        s.boot.fault = BootState::Fault::Unplug;
        s.boot.faultAfterBlocks = 3;
    });
    vucansim::Bootloader::enter(sim(), BootState::Mode::Bootloader);
    const std::string image = pattern(1000);
    server.script({ScriptedReply::file("image.bin", image)});
    EXPECT_EQ("Failed to update firmware", messageOf([&] { runUpdate(); }));
    port.Close();

    controller().update([](vucansim::ControllerState& s) { s.boot.fault = BootState::Fault::None; });
    sim().plugIn();
    server.script({ScriptedReply::file("image.bin", image), ScriptedReply::message(replyOf(qorcode::pbResponse::OK))});
    runUpdate();

    EXPECT_EQ(1u, boot().imagesTaken);
    EXPECT_EQ(padded(image), boot().image);
}

TEST_F(FlowTest, CheckEndsWithTheServersPage)
{
    qorcode::pbResponse offer = replyOf(qorcode::pbResponse::OK);
    offer.mutable_update_response()->set_page_html("<html><body><a href=\"appevt:fwupdate\">Update</a></body></html>");
    server.script({ScriptedReply::message(offer, "SID=check")});
    connect();
    qorcode::pbRequest check = request(qorcode::pbRequest::CHECK);
    FillAppInfo(check.mutable_update_request()->mutable_app_info());
    check.mutable_update_request()->set_serial_unavailable(true);
    check.mutable_update_request()->set_flag_3(false);
    job->RunSession(device, check, reply);

    ASSERT_EQ(1u, server.requests().size());
    EXPECT_TRUE(server.requests()[0].request.update_request().serial_unavailable());
    ASSERT_TRUE(reply.has_update_response());
    EXPECT_EQ("<html><body><a href=\"appevt:fwupdate\">Update</a></body></html>", reply.update_response().page_html());
    // The update that follows continues this exchange on the server.
    EXPECT_EQ("SID=check", CRPCFuture::s_sessionCookie.utf8_string());
    EXPECT_TRUE(sim().hostFrames().empty());
}
