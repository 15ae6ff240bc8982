// The update jobs' interface against the simulated controller: relayed frames, their replies, device files.
#include "link/CommandCodes.h"
#include "link/vuCANSecureInterface.h"
#include "tests/commands/CommandTestSupport.h"
#include "tests/support/CaseName.h"
#include "tests/support/CapturingLog.h"
#include "tests/support/Failures.h"
#include "tests/support/MemoryCatalog.h"

#include <numeric>
#include <string>
#include <wx/translation.h>

namespace cmdtest {
namespace {

using qorcode::CLinkException;
using qorcode::vuCANSecureInterface;
using testsupport::failure;
using testsupport::plainFailure;
using vucansim::ControllerState;

using qorcode::cmd::kFileClose;
using qorcode::cmd::kFileOpen;
using qorcode::cmd::kFileWrite;

/// The update jobs' interface on the test's port.
class SecureInterfaceTest : public CommandTest {
protected:
    // Runs the base setup first so that `port` exists, then binds the interface to it.
    void SetUp() override
    {
        CommandTest::SetUp();
        secure.setPort(port.get());
    }

    /// The host's bytes go to `written` instead of the controller.
    void captureHostBytes()
    {
        // Takes every pending byte and clears the buffer, so the controller never sees the frame
        // and sends no reply.
        sim().setStreamHandler([this](std::vector<uint8_t>& pending) {
            written.insert(written.end(), pending.begin(), pending.end());
            pending.clear();
        });
    }

    // Bytes are (i * 13 + 7) mod 256, giving 7, 20, 33 for i = 0, 1, 2. Since 13 is odd, the
    // sequence repeats only every 256 bytes, so chunks starting at 0, 250 and 500 differ.
    static Bytes pattern(size_t length)
    {
        Bytes out(length);
        for (size_t i = 0; i < length; ++i)
            out[i] = static_cast<uint8_t>(i * 13 + 7);
        return out;
    }

    // A copy of the controller's storage as it is at the call, so take it after the action under
    // test.
    static vucansim::DeviceFiles storage() { return controller().state().storage; }

    vuCANSecureInterface secure;
    // Filled only after captureHostBytes.
    Bytes written;
};

// ---- relayed frames ----

struct FrameCase {
    const char* name;
    uint8_t type;
    Bytes body;
    Bytes expected;
};

// A frame is type, length, body and checksum. The length counts all of these, and the checksum is
// the XOR of the bytes before it, so 53 04 14 gives 43. Type 0x0A writes its length in two bytes,
// low byte first: 0A 04 00 0E.
const FrameCase kFrames[] = {
    {"command", 0x53, {0x14}, {0x53, 0x04, 0x14, 0x43}},
    {"device_file_close", 0x04, {0x03}, {0x04, 0x04, 0x03, 0x03}},
    {"bootloader_state", 0x54, {0x09}, {0x54, 0x04, 0x09, 0x59}},
    {"empty_body", 0x53, {}, {0x53, 0x03, 0x50}},
    {"empty_channel_10", 0x0A, {}, {0x0A, 0x04, 0x00, 0x0E}},
};

class RelayedFrameTest : public SecureInterfaceTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(RelayedFrameTest, IsWrittenAsOneFrame)
{
    captureHostBytes();
    const FrameCase& c = GetParam();

    // An empty body goes in as nullptr with length 0, which is accepted; nullptr with a nonzero
    // length is not.
    secure.sendFrame(c.type, c.body.empty() ? nullptr : c.body.data(), static_cast<uint16_t>(c.body.size()));

    EXPECT_EQ(written, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Frames, RelayedFrameTest, ::testing::ValuesIn(kFrames), testsupport::CaseName());

TEST_F(SecureInterfaceTest, ChannelTenFramesCarryATwoByteLength)
{
    captureHostBytes();
    const Bytes body(300, 0x00);

    secure.sendFrame(10, body.data(), 300);

    // 300 body bytes plus type, two length bytes and checksum make 304 = 0x0130, written as 30 01.
    ASSERT_EQ(written.size(), 304u);
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 3), (Bytes{0x0A, 0x30, 0x01}));
    EXPECT_EQ(written.back(), 0x3B); // 0A ^ 30 ^ 01
}

TEST_F(SecureInterfaceTest, FramesTooLongForTheirLengthFieldAreRefusedUnsent)
{
    captureHostBytes();
    // Each length below is one past the limit: 253 + 3 = 256 for a one-byte length, and 65532 + 4
    // = 65536 for channel 0x0A's two-byte length.
    const Bytes body(65532, 0x11);
    struct Case {
        uint8_t type;
        uint16_t length;
    };
    for (const Case c : {Case{0x53, 253}, Case{0x04, 253}, Case{0x54, 300}, Case{0x0A, 65532}}) {
        SCOPED_TRACE(c.type);
        EXPECT_TRUE(plainFailure<zelutil::IOException>([&] { secure.sendFrame(c.type, body.data(), c.length); }));
    }
    // The refusal comes before any byte is written, so neither the captured stream nor the
    // controller got anything.
    EXPECT_TRUE(written.empty());
    EXPECT_TRUE(sim().hostReports().empty());

    // The longest that fits: a length byte of 255.
    secure.sendFrame(0x53, body.data(), 252);
    // 252 + 3 = 255, the largest frame a one-byte length field can describe.
    ASSERT_EQ(written.size(), 255u);
    EXPECT_EQ(written[1], 0xFF);
}

TEST_F(SecureInterfaceTest, WithoutPortOrBodyNothingIsSent)
{
    // This interface is never given a port, so sendFrame fails with code -1 before writing.
    vuCANSecureInterface unbound;
    const uint8_t body[] = {0x14};
    const auto e = plainFailure<zelutil::IOException>([&] { unbound.sendFrame(0x53, body, 1); });
    ASSERT_TRUE(e);
    EXPECT_STREQ(e->what(), "Port not initialized");
    EXPECT_EQ(e->getCode(), -1);

    EXPECT_TRUE(plainFailure<zelutil::IOException>([&] { secure.sendFrame(0x53, nullptr, 4); }));
    EXPECT_TRUE(sim().hostReports().empty());
}

TEST_F(SecureInterfaceTest, ARelayedCommandGetsTheControllersReply)
{
    const uint8_t versions[] = {0x14};
    // Without capture the frame reaches the controller, which answers on the same channel.
    secure.sendFrame(0x53, versions, 1);

    // The reply's first body byte becomes `code`, here the echoed command byte 0x14, and the
    // remaining body bytes become `payload`.
    const qorcode::Response reply = secure.receiveFrame(0x53);

    EXPECT_EQ(reply.code, 0x14);
    EXPECT_EQ(bytesOf(reply.payload), (Bytes{0x00, 0x23, 0x00, 0x03, 0x00, 0x1C, 0x00, 0x00, 0x14, 0x00}));
}

TEST_F(SecureInterfaceTest, ChannelRepliesAreCodeAndPayload)
{
    // Type 04, length 6, code 05, payload 11 22, checksum 04 ^ 06 ^ 05 ^ 11 ^ 22 = 34.
    sim().queueBytes({0x04, 0x06, 0x05, 0x11, 0x22, 0x34});
    const qorcode::Response file = secure.receiveFrame(4);
    EXPECT_EQ(file.code, 0x05);
    EXPECT_EQ(bytesOf(file.payload), (Bytes{0x11, 0x22}));

    // Unlike frames the host writes on channel 10, this reply has a one-byte length: 0A, length 5,
    // code 07, payload 08, checksum 0A ^ 05 ^ 07 ^ 08 = 00.
    sim().queueBytes({0x0A, 0x05, 0x07, 0x08, 0x00});
    const qorcode::Response wide = secure.receiveFrame(10);
    EXPECT_EQ(wide.code, 0x07);
    EXPECT_EQ(bytesOf(wide.payload), Bytes{0x08});
}

TEST_F(SecureInterfaceTest, ChannelTenRoundTripThroughTheController)
{
    Bytes body = pattern(300);
    // The controller answers channel 10 with the body's first byte as the code, so setting it
    // makes that code recognisable in the reply.
    body[0] = 0x42;
    secure.sendFrame(10, body.data(), 300);

    const qorcode::Response reply = secure.receiveFrame(10);

    EXPECT_EQ(reply.code, 0x42);
    EXPECT_EQ(bytesOf(reply.payload), (Bytes{0x2B, 0x01})); // 299 bytes after the first
    // Exactly one channel 10 frame arrived, and it equals the whole 300-byte body.
    const auto received = controller().state().channel10;
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], body);
}

TEST_F(SecureInterfaceTest, MissingRepliesAreTimeOuts)
{
    // Nothing is queued, so each type waits out the read time-out.
    for (uint8_t type : {uint8_t(0x53), uint8_t(0x54), uint8_t(4), uint8_t(10)}) {
        SCOPED_TRACE(int(type));
        EXPECT_EQ(linkFailure([&] { secure.receiveFrame(type); }).getCode(), CLinkException::Timeout);
    }
}

TEST_F(SecureInterfaceTest, EndlessFramesOfAnotherChannelEndAsATimeOut)
{
    testsupport::CapturingLog log;
    sim().setReportIntervalMicros(1000);
    // Channel 5, length 4: id, length, one byte, checksum.
    sim().streamForever({0x05, 0x04, 0x11, 0x10}, false);

    EXPECT_EQ(linkFailure([&] { secure.receiveFrame(4); }).getCode(), CLinkException::Timeout);
    // There is one OOB log per foreign frame: the wait gives up with a time-out after 257 of them
    // instead of reading forever.
    EXPECT_EQ(log.count("OOB data received!"), 257);
}

TEST_F(SecureInterfaceTest, FramesOfAnotherChannelDoNotExtendTheWaitForAReply)
{
    // A frame of channel 5 every 100 ms, none of channel 4: the reply is given up once the 500 ms read time-out
    // has passed since the request, not after 257 frames.
    testsupport::CapturingLog log;
    sim().setIdleOutput({0x05, 0x04, 0x11, 0x10}, 100, 100);
    const int64_t before = clock().nowMillis();
    EXPECT_EQ(linkFailure([&] { secure.receiveFrame(4); }).getCode(), CLinkException::Timeout);
    const int64_t spent = clock().nowMillis() - before;
    // The wait lasts between 500 and 600 ms of virtual time, so the foreign frames arriving every
    // 100 ms never restarted it.
    EXPECT_GE(spent, 500);
    EXPECT_LE(spent, 600);
    // Five frames, 100 ms apart, fit in the 500 ms wait, and each is logged once.
    EXPECT_EQ(log.count("OOB data received!"), 5);
}

TEST_F(SecureInterfaceTest, FramesOfTheChannelItselfKeepAWholeReadGoing)
{
    // Frames of channel 1 every 300 ms against a 500 ms time-out: each one is progress, so reading 4 bytes of
    // one-byte frames takes four of them.
    sim().setIdleOutput({0x01, 0x04, 0x7E, 0x7B}, 300, 300);
    char data[4] = {};
    // Each frame gives one byte, 7E (checksum 01 ^ 04 ^ 7E = 7B). Four frames 300 ms apart take
    // 1200 ms, more than the time-out, yet all 4 bytes come back.
    EXPECT_EQ(link.readChannelData(1, data, 4), 4u);
    EXPECT_EQ(Bytes(data, data + 4), (Bytes{0x7E, 0x7E, 0x7E, 0x7E}));
}

// ---- device files ----

TEST_F(SecureInterfaceTest, AFileIsStoredInChunksOf250)
{
    const Bytes data = pattern(600);
    std::vector<size_t> progress;

    // The callback gets the running total after each chunk: 600 bytes go as 250, 250 and 100,
    // giving 250, 500 and 600.
    secure.storeDeviceFile("/5.bin", data.data(), data.size(), [&](size_t n) { progress.push_back(n); });

    const auto files = storage();
    EXPECT_EQ(files.files.at("/5.bin"), data);
    EXPECT_FALSE(files.open.has_value()) << "closed";
    EXPECT_EQ(files.writes, 3u);
    EXPECT_EQ(progress, (std::vector<size_t>{250, 500, 600}));
    // The open record: operation 2, flag 1, the name and zeros to byte 56.
    Bytes record{0x04, 0x3C, 0x02, 0x01, '/', '5', '.', 'b', 'i', 'n'};
    // Type, length and the 57-byte body make 59 bytes; the checksum pushed next brings the frame
    // to 60 = 0x3C.
    record.resize(3 + 57 - 1, 0x00);
    record.push_back(static_cast<uint8_t>(std::accumulate(record.begin(), record.end(), 0, std::bit_xor<int>())));
    EXPECT_EQ(sentFrames().front(), record);
}

TEST_F(SecureInterfaceTest, AnEmptyFileIsOpenedAndClosedWithoutWrite)
{
    // With nullptr and length 0 the file is still opened and closed, so it exists and is empty.
    secure.storeDeviceFile("empty.txt", nullptr, 0, {});

    EXPECT_TRUE(storage().files.at("empty.txt").empty());
    EXPECT_EQ(storage().writes, 0u);
    EXPECT_EQ(sentCodes(), (Bytes{0x02, 0x03}));
}

TEST_F(SecureInterfaceTest, AWriteSendsAtMost250BytesAndReturnsTheCount)
{
    uint8_t record[vuCANSecureInterface::kOpenRecordSize];
    // The file is opened first, since the writes below store into it.
    vuCANSecureInterface::makeOpenRecord("a.bin", record);
    secure.openDeviceFile(record);
    const Bytes data = pattern(600);

    // Of 600 bytes offered, only 250 go out, and the controller's count of 250 is returned.
    EXPECT_EQ(secure.writeDeviceFile(data.data(), 600), 250);
    state([](ControllerState& s) { s.storage.writeCount = 0; });
    EXPECT_EQ(secure.writeDeviceFile(data.data(), 600), 0) << "04 00 00 is no failure";

    EXPECT_EQ(storage().files.at("a.bin"), Bytes(data.begin(), data.begin() + 250));
    // Frame 0 is the open. The write frame has 3 header and checksum bytes plus a body one byte
    // longer than its 250 data bytes, 254 bytes in all.
    EXPECT_EQ(sentFrames()[1].size(), 3u + 251u);
}

TEST_F(SecureInterfaceTest, ShortCountsAreContinuedFromWhereTheControllerStopped)
{
    // The controller reports 100 bytes per write, so each write resumes at the first unaccepted
    // byte and 600 bytes take 6 writes.
    state([](ControllerState& s) { s.storage.writeCount = 100; });
    const Bytes data = pattern(600);

    secure.storeDeviceFile("short.bin", data.data(), data.size(), {});

    EXPECT_EQ(storage().files.at("short.bin"), data);
    EXPECT_EQ(storage().writes, 6u);
}

TEST_F(SecureInterfaceTest, RepeatedZeroCountsEndTheFileInsteadOfLoopingForEver)
{
    state([](ControllerState& s) { s.storage.writeCount = 0; });
    const Bytes data = pattern(10);

    // With every write reporting zero, the store gives up after kMaxIdleWrites writes and throws
    // code -1.
    const auto e = plainFailure<zelutil::IOException>(
        [&] { secure.storeDeviceFile("stuck.bin", data.data(), data.size(), {}); });

    ASSERT_TRUE(e);
    EXPECT_EQ(e->getCode(), -1);
    EXPECT_EQ(storage().writes, static_cast<unsigned>(vuCANSecureInterface::kMaxIdleWrites));
}

TEST_F(SecureInterfaceTest, ACountAboveWhatWasSentIsAnInvalidResponse)
{
    // A count of 251 for a 250-byte chunk is rejected after that one write.
    state([](ControllerState& s) { s.storage.writeCount = 251; });
    const Bytes data = pattern(600);

    EXPECT_EQ(linkFailure([&] { secure.storeDeviceFile("long.bin", data.data(), 600, {}); }).getCode(),
              CLinkException::InvalidResponse);
    EXPECT_EQ(storage().writes, 1u) << "no data skipped";

    state([](ControllerState& s) { s.storage.writeCount = 11; });
    // A single writeDeviceFile follows the same rule: 11 reported for 10 sent is rejected.
    EXPECT_EQ(linkFailure([&] { secure.writeDeviceFile(data.data(), 10); }).getCode(),
              CLinkException::InvalidResponse);
}

struct OpenFailure {
    const char* name;
    uint8_t result;
    const char* text;
};

// The two last cases check both ends of the result range expected to share the fallback text.
const OpenFailure kOpenFailures[] = {
    {"disk_error", 1, "A hard error occured in the low level disk I/O layer"},
    {"no_file", 4, "Could not find the file"},
    {"denied", 7, "Acces denied due to prohibited access or directory full"},
    {"too_many_open_files", 18, "Number of open files > _FS_SHARE"},
    {"first_unknown", 19, "Unkown error"},
    {"last_unknown", 255, "Unkown error"},
};

class OpenFailureTest : public SecureInterfaceTest, public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(OpenFailureTest, LogsTheTextAndThrowsTheCode)
{
    const OpenFailure& c = GetParam();
    state([&](ControllerState& s) { s.storage.openResult = c.result; });
    uint8_t record[vuCANSecureInterface::kOpenRecordSize];
    vuCANSecureInterface::makeOpenRecord("x.bin", record);

    const auto e = plainFailure<zelutil::IOException>([&] { secure.openDeviceFile(record); });

    ASSERT_TRUE(e);
    EXPECT_EQ(e->getCode(), c.result);
    // The exception gives only the number; its meaning goes to the log as a single message-level
    // entry.
    EXPECT_EQ(std::string(e->what()), "Failed to open file: " + std::to_string(c.result));
    EXPECT_EQ(log.at(wxLOG_Message), std::vector<std::string>{c.text});
}

INSTANTIATE_TEST_SUITE_P(Results, OpenFailureTest, ::testing::ValuesIn(kOpenFailures), testsupport::CaseName());

TEST_F(SecureInterfaceTest, WriteAndCloseFailuresCarryTheCodeWithoutLog)
{
    const Bytes data = pattern(10);
    // A write result of 10 fails the first write; the store throws before the close, leaving the
    // file open.
    state([](ControllerState& s) { s.storage.writeResult = 10; });
    const auto write = plainFailure<zelutil::IOException>(
        [&] { secure.storeDeviceFile("w.bin", data.data(), data.size(), {}); });
    ASSERT_TRUE(write);
    EXPECT_STREQ(write->what(), "Failed to write file: 10");
    EXPECT_EQ(write->getCode(), 10);
    EXPECT_EQ(storage().open, std::optional<std::string>("w.bin")) << "left open after a failed write";

    // Clearing the write result lets the direct close reach the still-open file and fail with
    // result 7.
    state([](ControllerState& s) {
        s.storage.writeResult = 0;
        s.storage.closeResult = 7;
    });
    const auto close = plainFailure<zelutil::IOException>([&] { secure.closeDeviceFile(); });
    ASSERT_TRUE(close);
    EXPECT_STREQ(close->what(), "Failed to close file: 7");
    EXPECT_EQ(close->getCode(), 7);
    // Unlike open failures, write and close failures log no message.
    EXPECT_TRUE(log.at(wxLOG_Message).empty());
}

TEST_F(SecureInterfaceTest, FailureTextsAreLookedUpTheFileSystemTextsAreNot)
{
    testsupport::CatalogEntries entries;
    for (const char* text : {"Failed to open file: %d", "Failed to close file: %d", "Could not find the file"})
        entries.push_back({text, std::string("DE:") + text});
    ASSERT_TRUE(testsupport::useGermanCatalog(entries));
    state([](ControllerState& s) {
        s.storage.openResult = 4;
        s.storage.closeResult = 5;
    });
    uint8_t record[vuCANSecureInterface::kOpenRecordSize];
    vuCANSecureInterface::makeOpenRecord("x.bin", record);

    const auto open = plainFailure<zelutil::IOException>([&] { secure.openDeviceFile(record); });
    const auto close = plainFailure<zelutil::IOException>([&] { secure.closeDeviceFile(); });
    // The catalog is removed before any ASSERT can end the test, so no later test runs with it.
    wxTranslations::Set(nullptr);

    ASSERT_TRUE(open && close);
    // The format is looked up first, and the number is filled in afterwards.
    EXPECT_STREQ(open->what(), "DE:Failed to open file: 4");
    EXPECT_STREQ(close->what(), "DE:Failed to close file: 5");
    // The file-system text of result 4 is logged as written, even though the catalog has an entry
    // for it.
    EXPECT_EQ(log.at(wxLOG_Message), std::vector<std::string>{"Could not find the file"});
}

TEST_F(SecureInterfaceTest, MalformedFileRepliesAreInvalidResponses)
{
    uint8_t record[vuCANSecureInterface::kOpenRecordSize];
    vuCANSecureInterface::makeOpenRecord("x.bin", record);
    using vucansim::Simulator;

    // An open reply with the open code but no payload.
    sim().setHandler(4, kFileOpen, [](const vucansim::Frame&) { return Simulator::reply(kFileOpen); });
    EXPECT_EQ(linkFailure([&] { secure.openDeviceFile(record); }).getCode(), CLinkException::InvalidResponse);

    // A reply code other than the open's, with a payload.
    sim().setHandler(4, kFileOpen, [](const vucansim::Frame&) { return Simulator::reply(0x03, {0x00}); });
    EXPECT_EQ(linkFailure([&] { secure.openDeviceFile(record); }).getCode(), CLinkException::InvalidResponse);

    // A close answered with code 0x04.
    sim().setHandler(4, kFileClose, [](const vucansim::Frame&) { return Simulator::reply(0x04, {0x00}); });
    EXPECT_EQ(linkFailure([&] { secure.closeDeviceFile(); }).getCode(), CLinkException::InvalidResponse);

    // A write reply with one payload byte, shorter than a normal write reply.
    sim().setHandler(4, kFileWrite, [](const vucansim::Frame&) { return Simulator::reply(kFileWrite, {0x00}); });
    const uint8_t byte = 1;
    EXPECT_EQ(linkFailure([&] { secure.writeDeviceFile(&byte, 1); }).getCode(), CLinkException::InvalidResponse);
}

TEST_F(SecureInterfaceTest, NamesThatDoNotFitTheRecordAreRefusedBeforeOpening)
{
    const std::string tooLong(55, 'n');
    // A 55-character name, a name with an embedded zero and an empty name are each refused before
    // any frame is sent.
    for (const std::string& name : {tooLong, std::string("a\0b", 3), std::string()}) {
        SCOPED_TRACE(name.size());
        EXPECT_TRUE(plainFailure<zelutil::IOException>([&] { secure.storeDeviceFile(name, nullptr, 0, {}); }));
    }
    EXPECT_TRUE(sim().hostReports().empty());

    uint8_t record[vuCANSecureInterface::kOpenRecordSize];
    // The record is filled with 0xAA first, so the comparison shows that makeOpenRecord set every
    // byte.
    std::fill(std::begin(record), std::end(record), 0xAA);
    const std::string longest(54, 'n');
    vuCANSecureInterface::makeOpenRecord(longest, record);
    Bytes expected{0x00, 0x01};
    expected.insert(expected.end(), longest.begin(), longest.end());
    // 2 leading bytes, 54 name bytes and the zero make 57; a 55-character name would leave no room
    // for the zero.
    expected.push_back(0x00);
    EXPECT_EQ(Bytes(std::begin(record), std::end(record)), expected) << "zero-filled, the name ends in a zero";

    secure.storeDeviceFile(longest, nullptr, 0, {});
    EXPECT_EQ(storage().files.count(longest), 1u);
}

} // namespace
} // namespace cmdtest
