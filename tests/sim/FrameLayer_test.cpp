// The simulated device at the frame level: dispatch, reply faults, records and configuration.
#include "tests/sim/HidHostTest.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vucansim {
namespace {

// A frame is [type][length][code][payload][XOR]; the length counts every byte of the frame, and
// the checksum is 0x53 ^ 0x04 ^ 0x02 = 0x55.
const Bytes kVersionCommand = {0x53, 0x04, 0x02, 0x55};
// The default version reply carries payload 01 05 41. Its checksum is the XOR of the six bytes
// before it: 0x4D ^ 0x07 ^ 0x02 ^ 0x01 ^ 0x05 ^ 0x41 = 0x0D.
const Bytes kVersionReply = {0x4D, 0x07, 0x02, 0x01, 0x05, 0x41, 0x0D};

/// Sends one frame that fits one report and collects the data of every report that arrives until a read
/// finds nothing.
class FrameFixture : public HidHostTest {
protected:
    // Every test of this fixture starts with the default device open in dev.
    void SetUp() override
    {
        HidHostTest::SetUp();
        openDefault();
    }

    // Wraps the frame in one 64-byte report: report id 1, chunk length equal to the frame size,
    // sequence 1 of 1. The frame must therefore fit the 60 data bytes.
    void send(const Bytes& frame) { ASSERT_EQ(write(framedReport(64, uint8_t(frame.size()), 1, 1, frame)), 64); }

    Bytes received()
    {
        Bytes data;
        // Stops at the first read shorter than 4 bytes: empty on a time-out, {0xEE} on an error.
        // Each report gives r[1] data bytes from offset 4, capped at 60. The final empty read
        // costs one 500 ms time-out of virtual time.
        for (Bytes r = read(); r.size() >= 4; r = read())
            data.insert(data.end(), r.begin() + 4, r.begin() + 4 + std::min<int>(r[1], 60));
        return data;
    }
};

TEST_F(FrameFixture, HelpersEncodeAckErrorAndReplyFrames)
{
    // ack() has code 0xFE and no payload, and encode fills in the type. With 'M' the checksum is
    // 0x4D ^ 0x04 ^ 0xFE = 0xB7; with 'T' it is 0x54 ^ 0x04 ^ 0xFE = 0xAE.
    EXPECT_EQ(Simulator::encode(Simulator::ack()), Bytes({0x4D, 0x04, 0xFE, 0xB7}));
    EXPECT_EQ(Simulator::encode(Simulator::ack(), 'T'), Bytes({0x54, 0x04, 0xFE, 0xAE}));
    // An error reply has code 0xFF and payload 00 and the error number: 0x4D ^ 0x06 ^ 0xFF ^ 0x00
    // ^ 0x03 = 0xB7.
    EXPECT_EQ(Simulator::encode(Simulator::errorReply(3)), Bytes({0x4D, 0x06, 0xFF, 0x00, 0x03, 0xB7}));
    EXPECT_EQ(Simulator::encode(Simulator::reply(0x02, {0x01, 0x05, 0x41})), kVersionReply);
}

TEST_F(FrameFixture, BuiltInVersionAndResetReplies)
{
    send(kVersionCommand);
    EXPECT_EQ(received(), kVersionReply);
    // Code 0x01 is answered with a plain ack.
    send({0x53, 0x04, 0x01, 0x56});
    EXPECT_EQ(received(), Bytes({0x4D, 0x04, 0xFE, 0xB7}));
    sim().setInterfaceVersion(2, 0x10, 'C');
    send(kVersionCommand);
    // The version bytes follow setInterfaceVersion, and the checksum moves with them to 0x19.
    EXPECT_EQ(received(), Bytes({0x4D, 0x07, 0x02, 0x02, 0x10, 0x43, 0x19}));
}

TEST_F(FrameFixture, AnUnknownCommandGetsTheInvalidCommandError)
{
    send({0x53, 0x05, 0x42, 0x07, 0x13});
    // Error 1 for a code with no handler is an ordinary answer, so no violation is recorded.
    EXPECT_EQ(received(), Bytes({0x4D, 0x06, 0xFF, 0x00, 0x01, 0xB5}));
    EXPECT_TRUE(sim().violations().empty());
}

TEST_F(FrameFixture, AddingACommandIsOneEntry)
{
    // The handler gets the decoded request and returns its first payload byte plus one: 0x07
    // becomes 0x08, with checksum 0x4D ^ 0x05 ^ 0x42 ^ 0x08 = 0x02.
    sim().setHandler('S', 0x42, [](const Frame& request) {
        return std::optional<Frame>(Simulator::reply(0x42, {static_cast<uint8_t>(request.payload.at(0) + 1)}));
    });
    EXPECT_TRUE(sim().hasHandler('S', 0x42));
    send({0x53, 0x05, 0x42, 0x07, 0x13});
    EXPECT_EQ(received(), Bytes({0x4D, 0x05, 0x42, 0x08, 0x02}));

    // Passing nullptr removes the entry.
    sim().setHandler('S', 0x42, nullptr);
    EXPECT_FALSE(sim().hasHandler('S', 0x42));
    sim().setHandler('T', 0x01, [](const Frame&) { return std::optional<Frame>(Simulator::ack()); });
    send({0x54, 0x04, 0x01, 0x51});
    // A 'T' request is answered with type 'T', because a reply's type is filled in from the
    // request and only 'S' turns into 'M'.
    EXPECT_EQ(received(), Bytes({0x54, 0x04, 0xFE, 0xAE}));

    sim().setHandler('S', 0x43, [](const Frame&) { return std::optional<Frame>(); });
    send({0x53, 0x04, 0x43, 0x14});
    // std::nullopt sends nothing, yet the request is still recorded, so all three frames sent here
    // count.
    EXPECT_TRUE(received().empty());
    EXPECT_EQ(sim().hostFrames().size(), 3u);
}

TEST_F(FrameFixture, ChannelTenFramesCarryATwoByteLength)
{
    // The length of a channel 10 frame takes two bytes, read as 6, the whole frame, with the low
    // byte first. The first data byte 0x05 becomes the code; the checksum is 0x0A ^ 0x06 ^ 0x00 ^
    // 0x05 ^ 0x11 = 0x18.
    send({0x0A, 0x06, 0x00, 0x05, 0x11, 0x18});
    const auto frames = sim().hostFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].frame.type, 10);
    EXPECT_EQ(frames[0].frame.code, 0x05);
    EXPECT_EQ(frames[0].frame.payload, Bytes({0x11}));
    EXPECT_TRUE(sim().violations().empty());
}

TEST_F(FrameFixture, AStrayByteIsSkippedAndTheFrameBehindItAnswered)
{
    expectViolations();
    // The leading 0x00 is recorded once and skipped; the version command behind it is still
    // decoded and answered.
    send({0x00, 0x53, 0x04, 0x02, 0x55});
    EXPECT_EQ(received(), kVersionReply);
    EXPECT_EQ(sim().violations().size(), 1u);
}

struct FaultCase {
    const char* name;
    ReplyFault fault;
    // Includes stray or extra bytes that the fault adds outside the frame.
    Bytes wire;  // everything the device sends for the version command
};

// A lambda with no captures turns into this function pointer, so each table row can set one field
// inline.
ReplyFault with(void (*set)(ReplyFault&))
{
    ReplyFault f;
    set(f);
    return f;
}

TEST_F(FrameFixture, EachReplyFaultShowsOnTheWire)
{
    // The checksum is computed after a changed code, type or length byte, e.g. length 3 gives 0x0D
    // ^ 0x07 ^ 0x03 = 0x09. The checksum fault XORs the result: 0x0D ^ 0x01 = 0x0C. One payload
    // byte gives length 5 and checksum 0x4B. Leading, trailing, truncation and raw bytes lie
    // outside that computation.
    const FaultCase cases[] = {
        {"no fault", ReplyFault{}, kVersionReply},
        {"silent", with([](ReplyFault& f) { f.silent = true; }), {}},
        {"error reply", with([](ReplyFault& f) { f.linkError = 4; }), {0x4D, 0x06, 0xFF, 0x00, 0x04, 0xB0}},
        {"another code", with([](ReplyFault& f) { f.code = 0x03; }), {0x4D, 0x07, 0x03, 0x01, 0x05, 0x41, 0x0C}},
        {"short payload", with([](ReplyFault& f) { f.payloadBytes = 1; }), {0x4D, 0x05, 0x02, 0x01, 0x4B}},
        {"longer payload", with([](ReplyFault& f) { f.extraPayload = {0x99}; }),
         {0x4D, 0x08, 0x02, 0x01, 0x05, 0x41, 0x99, 0x9B}},
        {"wrong checksum", with([](ReplyFault& f) { f.checksumXor = 0x01; }),
         {0x4D, 0x07, 0x02, 0x01, 0x05, 0x41, 0x0C}},
        {"length byte 3", with([](ReplyFault& f) { f.lengthByte = 3; }), {0x4D, 0x03, 0x02, 0x01, 0x05, 0x41, 0x09}},
        {"type T", with([](ReplyFault& f) { f.typeByte = 'T'; }), {0x54, 0x07, 0x02, 0x01, 0x05, 0x41, 0x14}},
        {"truncated", with([](ReplyFault& f) { f.truncateTo = 4; }), {0x4D, 0x07, 0x02, 0x01}},
        {"one stray byte", with([](ReplyFault& f) { f.leading = {0x00}; }),
         {0x00, 0x4D, 0x07, 0x02, 0x01, 0x05, 0x41, 0x0D}},
        {"two stray bytes", with([](ReplyFault& f) { f.leading = {0x01, 0x02}; }),
         {0x01, 0x02, 0x4D, 0x07, 0x02, 0x01, 0x05, 0x41, 0x0D}},
        {"trailing bytes", with([](ReplyFault& f) { f.trailing = {0xAA, 0xBB}; }),
         {0x4D, 0x07, 0x02, 0x01, 0x05, 0x41, 0x0D, 0xAA, 0xBB}},
        {"raw bytes", with([](ReplyFault& f) { f.raw = Bytes{0x4D, 0x04, 0xFE, 0xB7}; }), {0x4D, 0x04, 0xFE, 0xB7}},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row expects only its own fault on the wire, so a fault given with the default Match
        // must not still act on the next iteration's request.
        sim().injectReply(Match{'S', 0x02}, c.fault);
        send(kVersionCommand);
        EXPECT_EQ(received(), c.wire);
    }
    // Faults of the device's own replies are not the host's doing and record no violation.
    EXPECT_TRUE(sim().violations().empty());
}

TEST_F(FrameFixture, AReplyCutToNothingIsSilenceThatCostsTheTimeOut)
{
    // Cutting to zero bytes and an empty raw reply both leave nothing to send.
    const ReplyFault nothing[] = {with([](ReplyFault& f) { f.truncateTo = 0; }),
                                  with([](ReplyFault& f) { f.raw = Bytes{}; })};
    for (const ReplyFault& fault : nothing) {
        sim().injectReply(Match{'S', 0x02}, fault);
        send(kVersionCommand);
        const int64_t start = clock().nowMillis();
        EXPECT_TRUE(read(500).empty());
        // With nothing due, the read waits out the whole time-out in virtual time.
        EXPECT_EQ(clock().nowMillis() - start, 500);
    }
    // Not even an empty report was produced.
    EXPECT_TRUE(sim().deviceReports().empty());
    send(kVersionCommand);
    // Both faults are spent, so the next request gets the normal reply.
    EXPECT_EQ(received(), kVersionReply);
}

TEST_F(FrameFixture, AFaultHitsOnlyTheMatchedOccurrences)
{
    ReplyFault error;
    error.linkError = 19;
    // The Match counts occurrences of 'S' 0x02 only: the fault hits the 2nd and 3rd version
    // requests. Error 19 (0x13) gives checksum 0xA7.
    sim().injectReply(Match{'S', 0x02, 2, 2}, error);
    const Bytes errorReply = {0x4D, 0x06, 0xFF, 0x00, 0x13, 0xA7};
    send({0x53, 0x04, 0x01, 0x56});  // another code does not count
    // Drains the ack so that it does not mix with the first expected reply.
    received();
    const Bytes expected[] = {kVersionReply, errorReply, errorReply, kVersionReply};
    for (const Bytes& e : expected) {
        send(kVersionCommand);
        EXPECT_EQ(received(), e);
    }
}

TEST_F(FrameFixture, AFaultForEverHitsEveryRequestFromItsNth)
{
    ReplyFault silent;
    silent.silent = true;
    // kAny matches any type and code, and kForever keeps the fault active from the 2nd request on.
    sim().injectReply(Match{kAny, kAny, 2, kForever}, silent);
    send(kVersionCommand);
    EXPECT_EQ(received(), kVersionReply);
    for (int i = 0; i < 5; ++i) {
        send(kVersionCommand);
        EXPECT_TRUE(received().empty());
    }
}

TEST_F(FrameFixture, ADelayedReplyWaitsForThatManyVainReads)
{
    ReplyFault delayed;
    delayed.delayReads = 2;
    sim().injectReply(Match{}, delayed);
    send(kVersionCommand);
    const int64_t start = clock().nowMillis();
    EXPECT_TRUE(read(500).empty());
    EXPECT_TRUE(read(500).empty());
    // The reply waits through two reads that find nothing, each costing its 500 ms, and then comes
    // at once with the third: 1000 ms in all.
    EXPECT_EQ(read(500), framedReport(64, 7, 1, 1, kVersionReply));
    EXPECT_EQ(clock().nowMillis() - start, 1000);
}

TEST_F(FrameFixture, AReplyDueLaterArrivesWithinALongEnoughTimeOut)
{
    ReplyFault slow;
    slow.delayMillis = 800;
    sim().injectReply(Match{}, slow);
    send(kVersionCommand);
    const int64_t start = clock().nowMillis();
    EXPECT_TRUE(read(500).empty());
    EXPECT_EQ(clock().nowMillis() - start, 500);
    // The second read returns when the reply falls due at 800 ms, not at the end of its own
    // time-out at 1000 ms.
    EXPECT_EQ(read(500), framedReport(64, 7, 1, 1, kVersionReply));
    EXPECT_EQ(clock().nowMillis() - start, 800);
}

TEST_F(FrameFixture, ABlockingReadWaitsForAReplyDueLaterButNotForNothing)
{
    ReplyFault slow;
    slow.delayMillis = 2500;
    sim().injectReply(Match{}, slow);
    send(kVersionCommand);
    const int64_t start = clock().nowMillis();
    // A blocking read advances the virtual clock exactly to when the reply is due.
    EXPECT_EQ(read(-1), framedReport(64, 7, 1, 1, kVersionReply));
    EXPECT_EQ(clock().nowMillis() - start, 2500);
    // With nothing due at all, a blocking read returns empty at once and the clock stays put.
    EXPECT_TRUE(read(-1).empty());
    EXPECT_EQ(clock().nowMillis() - start, 2500);
}

TEST_F(FrameFixture, ALateReplyMeetsTheNextCommand)
{
    ReplyFault late;
    late.late = true;
    sim().injectReply(Match{'S', 0x02}, late);
    send(kVersionCommand);
    // A late reply is held back until the next request and is then sent ahead of that request's
    // own answer.
    EXPECT_TRUE(received().empty());
    send({0x53, 0x04, 0x01, 0x56});
    Bytes both = kVersionReply;
    both.insert(both.end(), {0x4D, 0x04, 0xFE, 0xB7});
    EXPECT_EQ(received(), both);
}

TEST_F(FrameFixture, CountZeroReportsAheadOfAReply)
{
    ReplyFault padding;
    padding.emptyReportsBefore = 3;
    sim().injectReply(Match{}, padding);
    send(kVersionCommand);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(read(), framedReport(64, 0, 0, 0, {}));
    EXPECT_EQ(read(), framedReport(64, 7, 1, 1, kVersionReply));
}

TEST_F(FrameFixture, TheDeviceDropsOffAfterAFaultyReply)
{
    ReplyFault reboot;
    reboot.absentMillisAfter = 1500;
    sim().injectReply(Match{}, reboot);
    send(kVersionCommand);
    EXPECT_EQ(read(), framedReport(64, 7, 1, 1, kVersionReply));
    // The reply goes out first; after it the device is gone, so the next read fails and gives
    // {0xEE}.
    EXPECT_EQ(read(), Bytes({0xEE}));
    EXPECT_FALSE(sim().present());
    // The device comes back after exactly the set time in virtual milliseconds.
    clock().advanceMillis(1500);
    EXPECT_TRUE(sim().present());
}

TEST_F(FrameFixture, AStreamHandlerTakesTheBytesInsteadOfTheDecoder)
{
    Bytes seen;
    sim().setStreamHandler([&seen](std::vector<uint8_t>& pending) {
        seen.insert(seen.end(), pending.begin(), pending.end());
        // Clearing pending tells the simulator that everything was used, so the decoder sees none
        // of it: no frames and no violations for bytes that are not a valid frame.
        pending.clear();
        // The lambda captures only seen, so it reaches the simulator through
        // Simulator::instance(). Its byte goes out in an input report like any reply.
        Simulator::instance().queueBytes({0x06});
    });
    send({0x01, 0x01, 0xFE});
    EXPECT_EQ(seen, Bytes({0x01, 0x01, 0xFE}));
    EXPECT_TRUE(sim().hostFrames().empty());
    EXPECT_TRUE(sim().violations().empty());
    EXPECT_EQ(received(), Bytes({0x06}));

    // Without a stream handler, the frame decoder takes the host's bytes again.
    sim().setStreamHandler(nullptr);
    send(kVersionCommand);
    EXPECT_EQ(received(), kVersionReply);
}

TEST_F(FrameFixture, ResetDropsHandlersFaultsAndRecords)
{
    sim().setHandler('S', 0x42, [](const Frame&) { return std::optional<Frame>(Simulator::ack()); });
    ReplyFault silent;
    silent.silent = true;
    sim().injectReply(Match{}, silent);
    sim().recordViolation("seen");
    sim().setReportLength(65);
    closeDevice();
    // The device is closed before the reset. The reset drops the added handler, the fault, the
    // violation and the report length, while the built-in 0x02 handler stays.
    sim().reset();
    EXPECT_FALSE(sim().hasHandler('S', 0x42));
    EXPECT_TRUE(sim().hasHandler('S', 0x02));
    EXPECT_TRUE(sim().violations().empty());
    EXPECT_EQ(sim().device().reportLength, 64);
    openDefault();
    send(kVersionCommand);
    EXPECT_EQ(received(), kVersionReply);
}

/// Sets environment variables for one test and removes them after.
class ScopedEnv {
public:
    // setenv with overwrite 1 replaces any existing value. Only the name pointers are kept, so the
    // names must outlive the object; string literals do.
    explicit ScopedEnv(std::initializer_list<std::pair<const char*, const char*>> vars)
    {
        for (const auto& v : vars) {
            setenv(v.first, v.second, 1);
            names_.push_back(v.first);
        }
    }
    ~ScopedEnv()
    {
        // Unsets every name on destruction, so a variable set before the test ends up unset rather
        // than restored.
        for (const char* n : names_)
            unsetenv(n);
    }

private:
    std::vector<const char*> names_;
};

TEST_F(HidHostTest, EnvironmentConfiguresTheDevice)
{
    // Stale files are removed first, so the contents checked below come from this test alone.
    const std::string violations = ::testing::TempDir() + "sim_violations.txt";
    const std::string frames = ::testing::TempDir() + "sim_frames.txt";
    std::remove(violations.c_str());
    std::remove(frames.c_str());
    {
        ScopedEnv env({{"VUCAN_SIM_VENDOR_ID", "0x0483"},
                       {"VUCAN_SIM_PRODUCT_ID", "0xA00F"},
                       {"VUCAN_SIM_REPORT_LENGTH", "65"},
                       {"VUCAN_SIM_USB_SERIAL", "X42"},
                       {"VUCAN_SIM_VERSION", "3.7.B"},
                       {"VUCAN_SIM_ABSENT_MS", "250"},
                       {"VUCAN_SIM_SILENT_AFTER", "1"},
                       {"VUCAN_SIM_VIOLATIONS_FILE", violations.c_str()},
                       {"VUCAN_SIM_FRAMES_FILE", frames.c_str()}});
        // The settings stay in the simulator after the variables are unset at the end of this
        // scope.
        sim().configureFromEnvironment();
    }
    const DeviceSettings d = sim().device();
    EXPECT_EQ(d.vendorId, 0x0483);
    EXPECT_EQ(d.productId, 0xA00F);
    EXPECT_EQ(d.reportLength, 65);
    EXPECT_EQ(d.serialNumber, L"X42");
    // VUCAN_SIM_ABSENT_MS keeps the device out of the list until 250 virtual ms pass.
    EXPECT_EQ(hid_enumerate(0x0483, 0xA00F), nullptr);
    clock().advanceMillis(250);
    dev = open(0x0483, 0xA00F);
    ASSERT_NE(dev, nullptr);

    // The report length of 65 from the environment means every report written and read is 65
    // bytes.
    ASSERT_EQ(write(framedReport(65, 4, 1, 1, kVersionCommand)), 65);
    // VUCAN_SIM_VERSION 3.7.B gives payload 03 07 42, and the checksum changes to 0x0E.
    EXPECT_EQ(read(), framedReport(65, 7, 1, 1, {0x4D, 0x07, 0x02, 0x03, 0x07, 0x42, 0x0E}));
    ASSERT_EQ(write(framedReport(65, 4, 1, 1, kVersionCommand)), 65);
    // The second command goes unanswered because VUCAN_SIM_SILENT_AFTER is 1.
    EXPECT_TRUE(read().empty());  // silent after one answer
    expectViolations();
    // Checksum 0x54 instead of 0x55 records a wrong-checksum violation in the violations file.
    write(framedReport(65, 4, 1, 1, {0x53, 0x04, 0x02, 0x54}));

    std::ifstream frameLines(frames);
    std::stringstream all;
    all << frameLines.rdbuf();
    // One line of hex per decoded host frame; the frame with the bad checksum adds no line.
    EXPECT_EQ(all.str(), "53040255\n53040255\n");
    std::ifstream violationLines(violations);
    std::string line;
    ASSERT_TRUE(std::getline(violationLines, line));
    EXPECT_NE(line.find("wrong checksum"), std::string::npos);

    // Otherwise later tests would keep writing into these files.
    sim().setRecordFiles("", "");  // they stay configured across resets
}

TEST_F(HidHostTest, AnEnvironmentValueThatDoesNotParseIsAViolation)
{
    expectViolations();
    {
        // The violations come in the order apply reads the variables: report length before
        // version.
        ScopedEnv env({{"VUCAN_SIM_REPORT_LENGTH", "64b"}, {"VUCAN_SIM_VERSION", "1-5-A"}});
        sim().configureFromEnvironment();
    }
    EXPECT_EQ(sim().device().reportLength, 64);
    const auto violations = sim().violations();
    ASSERT_EQ(violations.size(), 2u);
    EXPECT_NE(violations[0].find("VUCAN_SIM_REPORT_LENGTH"), std::string::npos);
    EXPECT_NE(violations[1].find("VUCAN_SIM_VERSION"), std::string::npos);
}

TEST_F(HidHostTest, AnEnvironmentValueOutOfRangeIsAViolationAndChangesNothing)
{
    expectViolations();
    {
        // 0x10483 is above 0xFFFF, -1 and -5 are below 0, 0 is below the minimum length 1, and a
        // minor version of 300 is above 0xFF.
        ScopedEnv env({{"VUCAN_SIM_VENDOR_ID", "0x10483"},
                       {"VUCAN_SIM_PRODUCT_ID", "-1"},
                       {"VUCAN_SIM_REPORT_LENGTH", "0"},
                       {"VUCAN_SIM_REPORT_INTERVAL_US", "-5"},
                       {"VUCAN_SIM_VERSION", "1.300.A"}});
        sim().configureFromEnvironment();
    }
    const DeviceSettings d = sim().device();
    // The ids keep their defaults.
    EXPECT_EQ(d.vendorId, 0x1C40);
    EXPECT_EQ(d.productId, 0x044A);
    EXPECT_EQ(d.reportLength, 64);
    const auto violations = sim().violations();
    ASSERT_EQ(violations.size(), 5u);
    const char* names[] = {"VUCAN_SIM_VENDOR_ID", "VUCAN_SIM_PRODUCT_ID", "VUCAN_SIM_REPORT_LENGTH",
                           "VUCAN_SIM_REPORT_INTERVAL_US", "VUCAN_SIM_VERSION"};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NE(violations[i].find(names[i]), std::string::npos) << violations[i];

    // Nothing changed: the default device answers the default version at once.
    openDefault();
    const int64_t start = clock().nowMillis();
    ASSERT_EQ(write(framedReport(64, 4, 1, 1, kVersionCommand)), 64);
    EXPECT_EQ(read(), framedReport(64, 7, 1, 1, kVersionReply));
    // No time passes: no report interval, no absence and no silence were applied.
    EXPECT_EQ(clock().nowMillis(), start);
}

} // namespace
} // namespace vucansim
