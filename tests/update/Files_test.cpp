// Files the server sends as device files, written to the simulated controller's storage through channel 4.
#include "tests/sim/controller/Controller.h"
#include "tests/support/Bytes.h"
#include "tests/update/UpdateTestSupport.h"
#include "util/SystemUtils.h"

#include <gtest/gtest.h>

using namespace updatetest;

namespace {

// Request bodies are compared with bytes written as hex pairs, such as "08 06".
const auto wire = testsupport::wireFromHex;

// Each test scripts the server's replies, runs one firmware-update session against the simulated
// controller, then inspects its storage, the server's recorded requests and the progress events.
class FilesTest : public ExchangeTest {
protected:
    void SetUp() override
    {
        ExchangeTest::SetUp();
        // Connecting here means run() only starts the session.
        connect();
    }

    void run()
    {
        // The scripted replies drive the session from this single starting request, and its final
        // answer lands in reply.
        qorcode::pbRequest start = request(qorcode::pbRequest::FIRMWARE_UPDATE);
        job->RunSession(device, start, reply);
    }

    // Returned by value, so each call gives the storage as it is now; call again after run() for
    // fresh state.
    static vucansim::DeviceFiles storage() { return vucansim::Controller::instance().state().storage; }
    static void change(const std::function<void(vucansim::DeviceFiles&)>& edit)
    {
        vucansim::Controller::instance().update([&](vucansim::ControllerState& s) { edit(s.storage); });
    }
    // The "(missing)" text makes an absent file show up plainly in a failed EXPECT_EQ.
    static std::string stored(const std::string& name)
    {
        const auto files = storage().files;
        const auto found = files.find(name);
        return found == files.end() ? std::string("(missing)") : std::string(found->second.begin(), found->second.end());
    }
};

} // namespace

TEST_F(FilesTest, DatapackAndNamedFilesAreStoredAndReported)
{
    const std::string pack = pattern(600);
    const std::string named = pattern(3);
    server.script({ScriptedReply::file("pack.bin", pack), ScriptedReply::file("lang/de.bin", named),
                   ScriptedReply::message(replyOf(qorcode::pbResponse::OK))});
    run();

    // pack.bin is stored under "/5.bin", while lang/de.bin keeps its own name.
    EXPECT_EQ(pack, stored("/5.bin"));
    EXPECT_EQ(named, stored("lang/de.bin"));
    // Both files ended closed, and the four writes are the pack's three pieces plus one for the
    // 3-byte named file.
    EXPECT_FALSE(storage().open.has_value());
    // 600 bytes go in pieces of 250, 250 and 100.
    EXPECT_EQ(4u, storage().writes);

    const std::vector<RecordedRequest> seen = server.requests();
    // One request starts the session and one follows each file.
    ASSERT_EQ(3u, seen.size());
    // The request after a file carries only its type.
    EXPECT_EQ(wire("08 06"), seen[1].call);
    // The follow-up after the named file differs from the datapack's only in its type, 7 against
    // 6.
    EXPECT_EQ(wire("08 07"), seen[2].call);

    const std::vector<Progress> events = progress.received();
    // One event per file, each opening its bar at 0 with the file's length as maximum.
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ("Writing Datapack... ", events[0].text);
    EXPECT_EQ(0, events[0].position);
    EXPECT_EQ(600, events[0].maximum);
    EXPECT_EQ("Writing Data... ", events[1].text);
    EXPECT_EQ(3, events[1].maximum);
}

TEST_F(FilesTest, NamesAreComparedExactlyAndSentAsUtf8)
{
    server.script({ScriptedReply::file("Pack.bin", "a"), ScriptedReply::file("IMAGE.BIN", "b"),
                   ScriptedReply::file("Gr\xC3\xB6\xC3\x9F" "e.bin", "c"),
                   ScriptedReply::message(replyOf(qorcode::pbResponse::OK))});
    run();
    EXPECT_EQ("a", stored("Pack.bin"));
    EXPECT_EQ("b", stored("IMAGE.BIN"));
    EXPECT_EQ("c", stored("Gr\xC3\xB6\xC3\x9F" "e.bin"));
    // Only the exact name "pack.bin" becomes "/5.bin", so the differently cased names stay
    // ordinary files.
    EXPECT_EQ("(missing)", stored("/5.bin"));
    // The start request is type 4, and every one of the three files gets a type-7 follow-up.
    EXPECT_EQ((std::vector<int>{4, 7, 7, 7}), typesOf(server.requests()));
    // "IMAGE.BIN" went to storage and not to the bootloader.
    EXPECT_EQ(0u, vucansim::Controller::instance().state().boot.imagesTaken);
}

TEST_F(FilesTest, EmptyFileIsOpenedAndClosedWithoutAWrite)
{
    server.script({ScriptedReply::file("empty.bin", ""), ScriptedReply::message(replyOf(qorcode::pbResponse::OK))});
    run();
    EXPECT_EQ("", stored("empty.bin"));
    // Empty content still opens and closes the file, so it exists and is empty, but no write is
    // made.
    EXPECT_EQ(0u, storage().writes);
    EXPECT_EQ(1u, storage().openRecords.size());
}

TEST_F(FilesTest, FileNamedOnAMessageReplyIsTheMessageItself)
{
    // The commands run first; then the reply's own bytes are the file, and its type replaces CONTINUE while the
    // results stay.
    const qorcode::pbResponse message = withCommands({command(0x53, wire("03"))});
    ScriptedReply named = ScriptedReply::message(message);
    // The "fn" header turns this message reply into a file named "reply.bin".
    named.headers.emplace_back("fn", "reply.bin");
    server.script({named, ScriptedReply::message(replyOf(qorcode::pbResponse::OK))});
    run();
    EXPECT_EQ(message.SerializeAsString(), stored("reply.bin"));
    const std::vector<RecordedRequest> seen = server.requests();
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ(qorcode::pbRequest::FILE_SENT, seen[1].request.type());
    EXPECT_EQ(1, seen[1].request.command_results().responses_size());
}

TEST_F(FilesTest, SlowWritesReportProgressAtMostEveryTwoSeconds)
{
    // Every report costs 1 ms: 100 kB take about 400 writes of several reports each, some seconds in all.
    sim().setReportIntervalMicros(1000);
    const std::string big = pattern(100000);
    server.script({ScriptedReply::file("big.bin", big), ScriptedReply::message(replyOf(qorcode::pbResponse::OK))});
    const int64_t before = zelutil::currentMillis();
    run();
    const int64_t elapsed = zelutil::currentMillis() - before;
    EXPECT_EQ(big, stored("big.bin"));

    const std::vector<Progress> events = progress.received();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(0, events[0].position);
    // The first event is the bar's start at position 0; only the events after it count as updates.
    const size_t updates = events.size() - 1;
    // Updates must lie more than 2000 ms apart, so an elapsed time of 5000 ms allows at most
    // 5000/2001 = 2.
    EXPECT_LE(static_cast<int64_t>(updates), elapsed / 2001);
    for (size_t i = 1; i < events.size(); ++i) {
        EXPECT_EQ("Writing Data... ", events[i].text);
        EXPECT_GT(events[i].position, events[i - 1].position);
        EXPECT_LT(events[i].position, 100000); // nothing is posted when the loop ends
        EXPECT_EQ(100000, events[i].maximum);
    }
}

TEST_F(FilesTest, StorageFailuresEndTheExchange)
{
    struct Case {
        const char* name;
        std::function<void(vucansim::DeviceFiles&)> fault;
        std::string file;
        std::string message;
        bool leftOpen;
    };
    // leftOpen is true when the failure came after the controller had already opened the file.
    const Case cases[] = {
        {"open refused", [](vucansim::DeviceFiles& f) { f.openResult = 4; }, "x.bin", "Failed to open file: 4", false},
        {"write refused", [](vucansim::DeviceFiles& f) { f.writeResult = 7; }, "x.bin", "Failed to write file: 7", true},
        {"close refused", [](vucansim::DeviceFiles& f) { f.closeResult = 1; }, "x.bin", "Failed to close file: 1", true},
        {"nothing taken", [](vucansim::DeviceFiles& f) { f.writeCount = 0; }, "x.bin",
         "The device did not accept the file's data", true},
        {"more taken than sent", [](vucansim::DeviceFiles& f) { f.writeCount = 200; }, "x.bin",
         "Invalid response received from interface", true},
        {"name too long for the open record", [](vucansim::DeviceFiles&) {}, std::string(55, 'n'),
         "Invalid device file name: " + std::string(55, 'n'), false},
    };
    // The long-name case comes last, so the reset before it makes the final openRecords check
    // concern that case alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting storage first keeps one case's fault and open file from leaking into the next.
        change([&](vucansim::DeviceFiles& f) {
            f = vucansim::DeviceFiles();
            c.fault(f);
        });
        const size_t before = server.requests().size();
        // No OK reply is scripted, because the failure ends the exchange.
        server.script({ScriptedReply::file(c.file, "abc")});
        // failureOf gives the failure's message text, compared here with the expected wording.
        EXPECT_EQ(c.message, failureOf([&] { run(); }));
        // No request follows the failed file.
        EXPECT_EQ(before + 1, server.requests().size());
        EXPECT_EQ(c.leftOpen, storage().open.has_value());
    }
    // The name that does not fit was refused before anything went to the controller.
    EXPECT_TRUE(storage().openRecords.empty());
}
