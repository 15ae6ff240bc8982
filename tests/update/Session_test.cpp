// The exchange the server drives, against the loopback HTTPS server and the simulated controller: relayed
// commands and their results, status texts, pauses, waiting for a restarted controller, failures.
#include "tests/sim/controller/Bootloader.h"
#include "tests/sim/controller/Controller.h"
#include "tests/support/Bytes.h"
#include "tests/update/UpdateTestSupport.h"
#include "util/SystemUtils.h"

#include <gtest/gtest.h>

using namespace updatetest;
using testsupport::fromHex;

namespace {

const auto wire = testsupport::wireFromHex;

class SessionTest : public ExchangeTest {
protected:
    void SetUp() override
    {
        ExchangeTest::SetUp();
        vucansim::ControllerState state = vucansim::Controller::instance().state();
        state.setSerial({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});
        vucansim::Controller::instance().setState(state);
        connect();
    }

    /// Runs the exchange from a first request of this type.
    void run(qorcode::pbRequest::Type first = qorcode::pbRequest::FIRMWARE_UPDATE)
    {
        qorcode::pbRequest start = request(first);
        job->RunSession(device, start, reply);
    }

    /// The wire bytes of the call part of every request after the first.
    std::vector<std::string> followUps()
    {
        std::vector<std::string> calls;
        const std::vector<RecordedRequest> seen = server.requests();
        for (size_t i = 1; i < seen.size(); ++i)
            calls.push_back(seen[i].call);
        return calls;
    }

    int64_t now() const { return zelutil::currentMillis(); }
};

} // namespace

TEST_F(SessionTest, RelaysCommandsAndReturnsTheirResultsInOrder)
{
    qor::pbIFCommand noData;
    noData.set_frame_type(0x53);
    server.script({ScriptedReply::message(withCommands({command(0x53, wire("04")), noData, command(0x53, wire("03"))})),
                   ScriptedReply::message(replyOf(qorcode::pbResponse::OK))});
    run();

    // The serial number's answer: type 'S', length 8 + 4, code 4, the eight bytes; then the status byte's.
    const uint8_t status = vucansim::Controller::instance().state().statusByte;
    // Each entry is a results entry (0A n) holding response_data (0A m): 2 + 2 + 11 and 2 + 2 + 4 bytes.
    const std::string expected =
        wire("08 01 22 17 0A 0D 0A 0B 53 0C 04 11 22 33 44 55 66 77 88 0A 06 0A 04 53 05 03") +
        std::string(1, static_cast<char>(status));
    ASSERT_EQ(std::vector<std::string>{expected}, followUps());

    const std::vector<vucansim::HostFrame> frames = sim().hostFrames();
    ASSERT_EQ(2u, frames.size());
    EXPECT_EQ(fromHex("53 04 04 53"), frames[0].bytes);
    EXPECT_EQ(fromHex("53 04 03 54"), frames[1].bytes);
}

TEST_F(SessionTest, ACommandThatGetsNoAnswerYieldsAnEmptyResultAndTheExchangeGoesOn)
{
    // Nothing answers a bootloader frame of the application-mode controller: the read times out.
    server.script({ScriptedReply::message(withCommands({command(0x54, wire("09")), command(0x53, wire("04"))})),
                   ScriptedReply::message(replyOf(qorcode::pbResponse::OK))});
    run();
    ASSERT_EQ(1u, followUps().size());
    const std::string call = followUps()[0];
    // Results: an entry without response_data (0A 00), then the serial number's.
    EXPECT_EQ(wire("08 01 22 11 0A 00 0A 0D 0A 0B 53 0C 04 11 22 33 44 55 66 77 88"), call);
}

TEST_F(SessionTest, CommandsWithoutDataAddNoResults)
{
    qor::pbIFCommand noData;
    noData.set_frame_type(0x53);
    server.script({ScriptedReply::message(withCommands({noData, noData})),
                   ScriptedReply::message(replyOf(qorcode::pbResponse::OK))});
    run();
    EXPECT_EQ(std::vector<std::string>{wire("08 01")}, followUps());
    EXPECT_TRUE(sim().hostFrames().empty());
}

TEST_F(SessionTest, ACommandTheBootloaderIgnoresIsGivenUpAfterItsTimeOutWhateverItSendsMeanwhile)
{
    // The bootloader ignores 'S' frames and asks for an image with a 'C' once a second: those bytes are no reply,
    // and the empty result goes back once the port's 4000 ms have passed since the command was sent.
    vucansim::Bootloader::enter(sim(), vucansim::BootState::Mode::Bootloader);
    server.script({ScriptedReply::message(withCommands({command(0x53, wire("04"))})),
                   ScriptedReply::message(replyOf(qorcode::pbResponse::OK))});
    const int64_t before = now();
    run();
    const int64_t spent = now() - before;
    EXPECT_GE(spent, 4000);
    EXPECT_LE(spent, 4100);
    EXPECT_EQ(std::vector<std::string>{wire("08 01 22 02 0A 00")}, followUps());
    EXPECT_TRUE(log.has("Timeout while receiving data"));
}

TEST_F(SessionTest, FramesTooLongForTheirLengthFieldAreRefusedAndAnsweredEmpty)
{
    // 253 body bytes do not fit a one-byte frame length; nothing goes to the controller for it.
    server.script({ScriptedReply::message(withCommands({command(0x53, std::string(253, '\x04')), command(0x53, wire("04"))})),
                   ScriptedReply::message(replyOf(qorcode::pbResponse::OK))});
    run();
    EXPECT_EQ(std::vector<std::string>{wire("08 01 22 11 0A 00 0A 0D 0A 0B 53 0C 04 11 22 33 44 55 66 77 88")},
              followUps());
    ASSERT_EQ(1u, sim().hostFrames().size());
}

TEST_F(SessionTest, ResetCommandsWaitForTheControllerToComeBack)
{
    sim().setResetAbsentMillis(5000);
    server.script({ScriptedReply::message(withCommands({command(0x53, wire("01")), command(0x53, wire("04"))})),
                   ScriptedReply::message(replyOf(qorcode::pbResponse::OK))});
    const int64_t before = now();
    run();
    // Close, 3000 ms, a try of 2000 + 1000 ms that finds the controller back, 1000 ms more.
    EXPECT_GE(now() - before, 7000);
    // The serial number is read after the wait, through the reopened port.
    EXPECT_EQ(std::vector<std::string>{wire("08 01 22 16 0A 05 0A 03 53 04 FE 0A 0D 0A 0B 53 0C 04 11 22 33 44 55 66 77 88")},
              followUps());
    ASSERT_FALSE(log.at(wxLOG_Message).empty());
    EXPECT_EQ("Waiting for re-connection...", log.at(wxLOG_Message).front());
}

TEST_F(SessionTest, OtherCommandsDoNotWait)
{
    server.script({ScriptedReply::message(withCommands({command(0x53, wire("03")), command(0x153, wire("04"))})),
                   ScriptedReply::message(replyOf(qorcode::pbResponse::OK))});
    const int64_t before = now();
    run();
    // Both replies are read at once, and no reconnection wait follows.
    EXPECT_LT(now() - before, 3000);
    EXPECT_EQ(0, log.count("Waiting for re-connection..."));
    // Only the low byte of the frame type goes on the wire.
    ASSERT_EQ(2u, sim().hostFrames().size());
    EXPECT_EQ(0x53, sim().hostFrames()[1].bytes[0]);
    // The status byte's reply, then the serial number's, read under that byte.
    const uint8_t status = vucansim::Controller::instance().state().statusByte;
    EXPECT_EQ(std::vector<std::string>{wire("08 01 22 17 0A 06 0A 04 53 05 03") + std::string(1, char(status)) +
                                       wire("0A 0D 0A 0B 53 0C 04 11 22 33 44 55 66 77 88")},
              followUps());
}

TEST_F(SessionTest, OnlyTheWholeCommandTypeRestartsTheController)
{
    // Frame types whose low byte is 'S' but whose number is not: they go out as 'S' frames and get the 'M' reply
    // of one, but are no restart to wait for.
    for (int type : {0x153, -0xAD}) {
        for (const char* code : {"01", "06"}) {
            SCOPED_TRACE(std::to_string(type) + " code " + code);
            // Each case meets a controller in its application, not one still restarting from the case before.
            port.Close();
            sim().reset();
            connect();
            const size_t before = server.requests().size();
            server.script({ScriptedReply::message(withCommands({command(type, wire(code))})),
                           ScriptedReply::message(replyOf(qorcode::pbResponse::OK))});
            const int64_t start = now();
            run();
            EXPECT_LT(now() - start, 3000);
            EXPECT_EQ(0, log.count("Waiting for re-connection..."));
            const std::vector<RecordedRequest> seen = server.requests();
            ASSERT_EQ(before + 2, seen.size());
            // The controller's acknowledgement under the type byte it went out with.
            EXPECT_EQ(wire("08 01 22 07 0A 05 0A 03 53 04 FE"), seen.back().call);
        }
    }
}

TEST_F(SessionTest, StatusTextsAndPauses)
{
    qorcode::pbResponse first = withCommands({command(0x53, wire("04"))});
    first.set_status_text("Gr\xC3\xB6\xC3\x9F" "e wird gepr\xC3\xBC" "ft");
    first.set_pause_ms(1500);
    qorcode::pbResponse negative = withCommands({command(0x53, wire("04"))});
    negative.set_pause_ms(-5);
    qorcode::pbResponse last = replyOf(qorcode::pbResponse::OK);
    last.set_pause_ms(250);
    server.script({ScriptedReply::message(first), ScriptedReply::message(negative), ScriptedReply::message(last)});

    const int64_t before = now();
    run();
    // 1500 ms, no pause for the negative value, 250 ms before the exchange ends on the reply without commands.
    const int64_t elapsed = now() - before;
    EXPECT_GE(elapsed, 1750);
    EXPECT_LT(elapsed, 1750 + 100);
    EXPECT_EQ(3u, server.requests().size());

    const std::vector<Progress> events = progress.received();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ("Gr\xC3\xB6\xC3\x9F" "e wird gepr\xC3\xBC" "ft", events[0].text);
    EXPECT_EQ(0, events[0].maximum);
    EXPECT_EQ(job->m_statusText.utf8_string(), events[0].text);
    EXPECT_EQ(250, reply.pause_ms()); // the caller keeps the last reply
}

TEST_F(SessionTest, AStatusTextInLatin1IsShownNotDropped)
{
    qorcode::pbResponse status = replyOf(qorcode::pbResponse::OK);
    status.set_status_text("Ger\xE4t wird gepr\xFC" "ft");
    server.script({ScriptedReply::message(status)});
    run();
    const std::vector<Progress> events = progress.received();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ("Ger\xC3\xA4t wird gepr\xC3\xBC" "ft", events[0].text);
}

TEST_F(SessionTest, ErrorReplyEndsTheExchange)
{
    qorcode::pbResponse error = replyOf(qorcode::pbResponse::ERROR);
    error.set_error_text("Keine Aktualisierung m\xC3\xB6glich");
    server.script({ScriptedReply::message(withCommands({command(0x53, wire("04"))})), ScriptedReply::message(error),
                   ScriptedReply::message(withCommands({command(0x53, wire("03"))}))});
    EXPECT_EQ("Keine Aktualisierung m\xC3\xB6glich", messageOf([&] { run(); }));
    EXPECT_EQ(2u, server.requests().size());
    EXPECT_EQ(1u, sim().hostFrames().size());
}

TEST_F(SessionTest, UntrustedServerNeverReachesTheController)
{
    environment.set("VUCAN_UPDATE_CA", "");
    job = std::make_unique<ExchangeJob>();
    server.script({ScriptedReply::message(withCommands({command(0x53, wire("01")), command(0x53, wire("06"))}))});
    EXPECT_EQ(0u, messageOf([&] { run(); }).rfind("The identity of the update server could not be verified", 0));
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(sim().hostFrames().empty());
    EXPECT_TRUE(sim().hostReports().empty());
}

TEST_F(SessionTest, FirstRequestGoesOutAsBuilt)
{
    server.script({ScriptedReply::message(replyOf(qorcode::pbResponse::OK))});
    qorcode::pbRequest start = request(qorcode::pbRequest::FIRMWARE_UPDATE);
    start.mutable_app_info()->set_platform("mac");
    job->RunSession(device, start, reply);
    ASSERT_EQ(1u, server.requests().size());
    EXPECT_EQ(wire("08 04 2A 05 12 03 6D 61 63"), server.requests()[0].call);
}

TEST_F(SessionTest, EmptyCommandIsRelayedWithoutAReadPastItsEnd)
{
    // An 'S' command without even a code byte: it goes out as it stands, nothing reads a code that is not there,
    // so it is no restarting command, and the controller's silence gives an empty result.
    sim().setResetAbsentMillis(5000);
    server.script({ScriptedReply::message(withCommands({command(0x53, ""), command(0x53, wire("04"))})),
                   ScriptedReply::message(replyOf(qorcode::pbResponse::OK))});
    const int64_t before = now();
    run();
    EXPECT_LT(now() - before, 7000);
    EXPECT_EQ(std::vector<std::string>{wire("08 01 22 11 0A 00 0A 0D 0A 0B 53 0C 04 11 22 33 44 55 66 77 88")},
              followUps());
    // The controller saw the three bytes [53 03 50] and took them for no command.
    const std::vector<std::string> violations = sim().violations();
    ASSERT_FALSE(violations.empty());
    EXPECT_EQ("frame of type 0x53 with length 3, below the minimum of 4", violations[0]);
    sim().clearRecords();
}

TEST_F(SessionTest, ChannelFramesAreRelayedWithTheirOwnLengths)
{
    // Channel 10 takes 300 bytes with a two-byte length and answers [first byte][count low][count high]; channel 4
    // answers a close with nothing open with result 9.
    const std::string wide = std::string(1, '\x21') + std::string(299, '\x5A');
    server.script({ScriptedReply::message(withCommands({command(10, wide), command(4, wire("03"))})),
                   ScriptedReply::message(replyOf(qorcode::pbResponse::OK))});
    run();
    EXPECT_EQ(std::vector<std::string>{wire("08 01 22 11 0A 07 0A 05 0A 06 21 2B 01 0A 06 0A 04 04 05 03 09")},
              followUps());
    const std::vector<vucansim::HostFrame> frames = sim().hostFrames();
    ASSERT_EQ(2u, frames.size());
    ASSERT_EQ(304u, frames[0].bytes.size());
    EXPECT_EQ(fromHex("0A 30 01 21"), std::vector<uint8_t>(frames[0].bytes.begin(), frames[0].bytes.begin() + 4));
    EXPECT_EQ(fromHex("04 04 03 03"), frames[1].bytes);
}

TEST_F(SessionTest, LongPausesAreSleptInFull)
{
    // 5,000,000 ms in microseconds is beyond 32 bits; the whole pause is still kept.
    qorcode::pbResponse pause = replyOf(qorcode::pbResponse::OK);
    pause.set_pause_ms(5000000);
    server.script({ScriptedReply::message(pause)});
    const int64_t before = now();
    run();
    EXPECT_EQ(5000000, now() - before);
}

TEST_F(SessionTest, OneReplyIsAnsweredOnItsOwnWithTheNextRequestAlone)
{
    // The step the exchange takes for each parsed reply, without a transfer: the next request replaces the last.
    qorcode::pbRequest next = request(qorcode::pbRequest::FIRMWARE_UPDATE);
    next.set_data_3("last");
    wxMemoryOutputStream noBody;
    EXPECT_TRUE(job->AnswerReply(device, withCommands({command(0x53, wire("04"))}), noBody, next));
    EXPECT_EQ(wire("08 01 22 0F 0A 0D 0A 0B 53 0C 04 11 22 33 44 55 66 77 88"), next.SerializeAsString());

    EXPECT_FALSE(job->AnswerReply(device, replyOf(qorcode::pbResponse::OK), noBody, next));
    EXPECT_EQ(wire("08 01"), next.SerializeAsString());
    EXPECT_EQ(1u, sim().hostFrames().size());
}
