/*
 * Runs the link protocol against a simulated HID controller and against scripted ports, and checks
 * what the host sends and what it makes of the replies. Each command goes out as a frame of type
 * byte, total length, code, payload and an XOR checksum. Each reply is read back, resynchronised
 * over stray bytes, checked and decoded. The LinkTest fixture opens a simulated HID port with a
 * 500 ms read time-out and binds a StubLink to it before every test. Tests then shape the replies
 * with handlers and injected faults and check host reports, link counters and the log, while
 * separate suites cover write failures, datagram resends, the legacy probe and the free helpers.
 */
#include "link/CLinkException.h"
#include "link/CommandCodes.h"
#include "link/LinkProtocol.h"
#include "tests/link/LinkTestSupport.h"
#include "tests/support/CaseName.h"
#include "tests/support/Failures.h"
#include "util/IOException.h"

using namespace linktest;
using qorcode::Command;
using qorcode::Response;

namespace {

using qorcode::cmd::kBootStatus;
using qorcode::cmd::kDiagnoseKLine;
using qorcode::cmd::kLinkVoltage;
using qorcode::cmd::kReset;
using qorcode::cmd::kVersion;

// The version reply for 1.5.A, as the controller sends it.
const Bytes kVersionReply = {0x4D, 0x07, 0x02, 0x01, 0x05, 0x41, 0x0D};

// Every test of this fixture starts with the port already open and the link bound to it, so its
// first transaction goes straight out.
class LinkTest : public LinkSimulatorTest {
protected:
    void SetUp() override
    {
        LinkSimulatorTest::SetUp();
        // The simulator answers version requests as 1.5.A, which the tests expect as the word
        // 0x410105.
        sim().setInterfaceVersion(1, 5, 'A');
        setControllerIds(port);
        // A read time-out of 500 ms; the timing tests below measure against this value.
        port.setTimeouts(500, 100);
        port.Open();
        link.setPort(&port);
    }

    // The bytes of every frame the host sent.
    std::vector<Bytes> hostFrameBytes() const
    {
        // Keeps only the raw bytes of each frame the simulator gathered from the host's reports,
        // so tests can compare whole frames.
        std::vector<Bytes> frames;
        for (const auto& f : sim().hostFrames())
            frames.push_back(f.bytes);
        return frames;
    }

    void injectVersionFault(const vucansim::ReplyFault& fault)
    {
        // Matches host frames of type 'S' that carry the version code, so the fault alters only
        // the reply to getVersion and leaves reset and other commands alone.
        vucansim::Match match;
        match.type = 'S';
        match.code = kVersion;
        sim().injectReply(match, fault);
    }

    qor::CHIDPort port;
    StubLink link;
};

TEST_F(LinkTest, VersionCommandGoesOutAsItsGoldenReport)
{
    uint8_t version[3] = {};
    ASSERT_TRUE(link.getVersion(version));
    const auto reports = sim().hostReports();
    ASSERT_EQ(reports.size(), 1u);
    // Report layout: 01, chunk length 4, report 1 of 1, then the frame 53 04 02 55 (type 'S',
    // total length 4, code 02, checksum 53 ^ 04 ^ 02 = 55), zero-padded to 64 bytes.
    EXPECT_EQ(reports[0].bytes, padded({0x01, 0x04, 0x01, 0x01, 0x53, 0x04, 0x02, 0x55}, 64));
    EXPECT_EQ(version[0], 1);
    EXPECT_EQ(version[1], 5);
    EXPECT_EQ(version[2], 'A');
    // Version word = letter << 16 | major << 8 | minor: 0x41 << 16 | 1 << 8 | 5 = 0x410105.
    EXPECT_EQ(link.getCachedVersion(), 0x410105u);
    EXPECT_EQ(link.getVersionString(), "1.5.A");
    EXPECT_EQ(link.getCachedVersionLetter(), 'A');
    // One successful transaction counts once.
    EXPECT_EQ(link.getCommandCtr(), 1);
}

TEST_F(LinkTest, ReadsAReplyPlacedByHand)
{
    // No command is sent here; readResponse('M') must find the reply type 4D at the head of the
    // bytes queued by hand.
    sim().setStreamHandler([](std::vector<uint8_t>& pending) { pending.clear(); });
    sim().queueBytes(kVersionReply);
    const Response reply = link.readResponse('M');
    EXPECT_EQ(reply.code, 0x02);
    // Reply 4D 07 02 01 05 41 0D: a length of 7 leaves three payload bytes between code and
    // checksum.
    EXPECT_EQ(bytesOf(reply.payload), (Bytes{0x01, 0x05, 0x41}));
}

class LinkChunkTest : public LinkTest, public ::testing::WithParamInterface<int> {};

TEST_P(LinkChunkTest, ReassemblesRepliesSplitAcrossReports)
{
    // The 7-byte version reply arrives this many bytes per input report.
    sim().setInputChunk(GetParam());
    uint8_t version[3];
    ASSERT_TRUE(link.getVersion(version));
    EXPECT_EQ(link.getCachedVersion(), 0x410105u);
    // The reset must read its own acknowledgement, so no byte of the split reply may be left
    // behind; a counter of 2 shows that both commands succeeded.
    link.reset();
    EXPECT_EQ(link.getCommandCtr(), 2);
}

// Sizes 1, 2, 3 and 6 split the reply byte by byte or unevenly; 7 carries it in one report.
INSTANTIATE_TEST_SUITE_P(BytesPerReport, LinkChunkTest, ::testing::Values(1, 2, 3, 6, 7));

// The largest frames both ways, spread over several reports of either length: the command's reports carry the
// frame in (L - 4)-byte chunks, and the reply's reports are gathered until the whole frame is in.
class LinkLongFrameTest : public LinkTest, public ::testing::WithParamInterface<int> {};

TEST_P(LinkLongFrameTest, LargestFramesCrossSeveralReports)
{
    const int length = GetParam();
    sim().setReportLength(length);
    // Reopening makes the port take up the new report length, which the next line checks.
    port.Open();
    ASSERT_EQ(port.getInputReportLength(), length);
    // Echo handler: code 0x21 with the payload reversed, so the reply is also a 255-byte frame and
    // has to be gathered from several device reports.
    sim().setHandler('S', 0x20, [](const vucansim::Frame& request) -> std::optional<vucansim::Frame> {
        Bytes reversed(request.payload.rbegin(), request.payload.rend());
        return vucansim::Simulator::reply(0x21, reversed);
    });
    // 251 payload bytes plus type, length, code and checksum make the largest frame, 255 bytes,
    // whose length byte is FF.
    Bytes payload(251);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<uint8_t>(i);

    const Response reply = link.transact(Command(0x20, payload.data(), payload.size(), 'S'));
    EXPECT_EQ(reply.code, 0x21);
    EXPECT_EQ(bytesOf(reply.payload), Bytes(payload.rbegin(), payload.rend()));
    // Nothing left pending shows that the last report of the reply was used up without surplus.
    EXPECT_EQ(port.getPendingCount(), 0u);
    EXPECT_GT(sim().deviceReports().size(), 1u);

    // 255 frame bytes: four full chunks and the rest.
    const int room = length - 4;
    const auto reports = sim().hostReports();
    ASSERT_EQ(reports.size(), 5u);
    for (size_t i = 0; i < reports.size(); ++i) {
        // With L = 64, room is 60 and the last report carries 255 - 240 = 15 bytes; with L = 65,
        // room is 61 and the last report carries 11.
        const int chunk = i < 4 ? room : 255 - 4 * room;
        EXPECT_EQ(reports[i].bytes[1], chunk) << "report " << i + 1;
        // Byte 2 numbers the report from 1, and byte 3 gives the total of 5.
        EXPECT_EQ(reports[i].bytes[2], i + 1);
        EXPECT_EQ(reports[i].bytes[3], 5);
    }
    // Frame header and checksum as the controller must see them: 53 FF 20 00 01 ..., and the checksum
    // 53 ^ FF ^ 20 ^ (XOR of 0..250 = FB) = 77.
    EXPECT_EQ(Bytes(reports[0].bytes.begin() + 4, reports[0].bytes.begin() + 9),
              (Bytes{0x53, 0xFF, 0x20, 0x00, 0x01}));
    // Index of the last frame byte in the final report: the 4 header bytes plus its chunk, minus
    // one.
    EXPECT_EQ(reports[4].bytes[4 + (255 - 4 * room) - 1], 0x77);
}

// 64 and 65 give 60 and 61 bytes of room per report, so the last chunk differs in each run.
INSTANTIATE_TEST_SUITE_P(ReportLengths, LinkLongFrameTest, ::testing::Values(64, 65));

TEST_F(LinkTest, TrailingBytesOfOneReplyAreSkippedByTheNext)
{
    Latin1Log log;
    vucansim::ReplyFault fault;
    // One extra zero follows an otherwise valid version reply.
    fault.trailing = {0x00};
    injectVersionFault(fault);
    uint8_t version[3];
    ASSERT_TRUE(link.getVersion(version));
    // The extra byte goes unnoticed while the version reply is read; it is logged only when the
    // next read drains past it.
    EXPECT_TRUE(log.records.empty());
    link.reset();
    // Skipped bytes are logged in hex without leading zeros, as "0|", unlike logBytes, which
    // writes "00|".
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"Extra bytes while draining stream: 0|"}));
    EXPECT_EQ(link.getCommandCtr(), 2);
}

TEST_F(LinkTest, StrayByteWithoutAFrameBehindItFailsOnTheMissingCode)
{
    Latin1Log log;
    vucansim::ReplyFault fault;
    // Only a zero and a reply type byte, with no frame behind them.
    fault.raw = Bytes{0x00, 0x4D};
    injectVersionFault(fault);
    uint8_t version[3];
    // The read fails as Read error(3), after the zero has been logged as skipped.
    const auto e = testsupport::plainFailure<zelutil::IOException>([&] { link.getVersion(version); });
    ASSERT_TRUE(e);
    EXPECT_STREQ(e->what(), "Read error(3)");
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"Extra bytes while draining stream: 0|"}));
    // A failed transaction leaves the command counter at 0.
    EXPECT_EQ(link.getCommandCtr(), 0);
}

TEST_F(LinkTest, FramesPackedInOneReportAreReadOneByOne)
{
    // Both replies are packed into one input report, as the count of device reports confirms at
    // the end.
    sim().setPackFrames(true);
    link.sendCommand(Command(kVersion, nullptr, 0, 'S'));
    // Two commands go out before any read, and the replies are then taken in order.
    link.sendCommand(Command(kReset, nullptr, 0, 'S'));
    const Response version = link.readResponse('M');
    // The second read has to come from bytes left over by the first one, since only one report
    // arrived.
    const Response ack = link.readResponse('M');
    EXPECT_EQ(version.code, 0x02);
    EXPECT_EQ(bytesOf(version.payload), (Bytes{0x01, 0x05, 0x41}));
    // Code FE with no payload is the reset acknowledgement, 4D 04 FE B7.
    EXPECT_EQ(ack.code, 0xFE);
    EXPECT_EQ(ack.payload.getLength(), 0u);
    EXPECT_EQ(sim().deviceReports().size(), 1u);
}

TEST_F(LinkTest, FrameLoggingWritesBothDirections)
{
    Latin1Log log;
    // With frame logging on, each frame written is logged after "w:", and each frame read is
    // logged after "r:" with the XOR over all of its bytes, which is 00 for a good frame.
    link.setFrameLogging(true);
    uint8_t version[3];
    link.getVersion(version);
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"w:53|04|02|55|", "r:4D|07|02|01|05|41|0D chk = 00"}));
    // Frame records are logged at message level.
    for (const auto& r : log.records)
        EXPECT_EQ(r.level, wxLOG_Message);
}

TEST_F(LinkTest, FrameLoggingOffLogsNothing)
{
    Latin1Log log;
    uint8_t version[3];
    link.getVersion(version);
    // Without frame logging, a good transaction logs nothing at all.
    EXPECT_TRUE(log.records.empty());
}

TEST_F(LinkTest, AcknowledgementHasNoPayload)
{
    Latin1Log log;
    link.setFrameLogging(true);
    link.reset();
    // Reset is code 01 with no payload: 53 ^ 04 ^ 01 = 56.
    EXPECT_EQ(hostFrameBytes(), (std::vector<Bytes>{{0x53, 0x04, 0x01, 0x56}}));
    ASSERT_EQ(log.texts().size(), 2u);
    // Record 0 is the written frame, and record 1 is the acknowledgement that was read, whose
    // checksum is B7.
    EXPECT_EQ(log.texts()[1], "r:4D|04|FE|B7 chk = 00");
}

TEST_F(LinkTest, ResetThatIsNotAcknowledgedFails)
{
    vucansim::Match match;
    match.code = kReset;
    vucansim::ReplyFault fault;
    fault.linkError = 4;
    sim().injectReply(match, fault);
    // A reset answered by anything but the acknowledgement throws an IOException with code -1.
    const auto e = testsupport::plainFailure<zelutil::IOException>([&] { link.reset(); });
    ASSERT_TRUE(e);
    EXPECT_STREQ(e->what(), "Reset command failed");
    EXPECT_EQ(e->getCode(), -1);
}

TEST_F(LinkTest, ResynchronisesOnOneStrayByte)
{
    Latin1Log log;
    vucansim::ReplyFault fault;
    // A single zero ahead of the version reply.
    fault.leading = {0x00};
    injectVersionFault(fault);
    uint8_t version[3];
    ASSERT_TRUE(link.getVersion(version));
    EXPECT_EQ(link.getCachedVersion(), 0x410105u);
    // The skipped byte is logged once, and the reply behind it is still decoded.
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"Extra bytes while draining stream: 0|"}));
}

TEST_F(LinkTest, ResynchronisesOnTwoStrayBytesShowingTheFoundType)
{
    Latin1Log log;
    vucansim::ReplyFault fault;
    fault.leading = {0x01, 0x02};
    injectVersionFault(fault);
    uint8_t version[3];
    ASSERT_TRUE(link.getVersion(version));
    EXPECT_EQ(link.getCachedVersion(), 0x410105u);
    // The log line ends with 4D, the reply type where skipping stopped, yet the reply still
    // decodes in full.
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"Extra bytes while draining stream: 1|2|4D|"}));
}

TEST_F(LinkTest, StrayBytesThatHaveAlreadyComeAreSkippedWhateverTheTimeOut)
{
    // Stray bytes ahead of a reply that is all there: a port that does not wait still serves them, and the reply
    // behind them is found.
    for (int timeout : {0, 500}) {
        SCOPED_TRACE(timeout);
        port.setTimeouts(timeout, 100);
        vucansim::ReplyFault fault;
        fault.leading = Bytes(40, 0x00);
        injectVersionFault(fault);
        uint8_t version[3] = {};
        ASSERT_NO_THROW(link.getVersion(version));
        EXPECT_EQ(Bytes(version, version + 3), (Bytes{1, 5, 'A'}));
    }
}

TEST_F(LinkTest, ResynchronisationThatRunsDryFails)
{
    Latin1Log log;
    vucansim::ReplyFault fault;
    // Two stray bytes and AB, with no reply behind them.
    fault.raw = Bytes{0x01, 0x02, 0xAB};
    injectVersionFault(fault);
    uint8_t version[3];
    const auto e = testsupport::failure<zelutil::IOException>([&] { link.getVersion(version); });
    ASSERT_TRUE(e);
    // Running dry while skipping is Read error(2), and all three bytes are logged as skipped.
    EXPECT_STREQ(e->what(), "Read error(2)");
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"Extra bytes while draining stream: 1|2|AB|"}));
}

TEST_F(LinkTest, ReplyBehindAsManyStrayBytesAsAFrameHoldsIsStillFound)
{
    Latin1Log log;
    vucansim::ReplyFault fault;
    // 255 stray bytes, as many as a length byte can describe, still leave the reply within reach.
    fault.leading = Bytes(255, 0x00);
    injectVersionFault(fault);
    uint8_t version[3];
    ASSERT_TRUE(link.getVersion(version));
    EXPECT_EQ(link.getCachedVersion(), 0x410105u);
}

TEST_F(LinkTest, OneStrayByteMoreThanAFrameHoldsEndsAsATimeOut)
{
    Latin1Log log;
    vucansim::ReplyFault fault;
    // 256 stray bytes go past the skip limit: the link gives up with the same CLinkException, code
    // 3, as a time-out, after logging all 256 bytes.
    fault.leading = Bytes(256, 0x00);
    injectVersionFault(fault);
    uint8_t version[3];
    const qorcode::CLinkException e = testsupport::linkFailure([&] { link.getVersion(version); });
    EXPECT_EQ(e.getCode(), 3);
    EXPECT_STREQ(e.what(), "Timeout while receiving data");
    std::string line = "Extra bytes while draining stream: ";
    for (int i = 0; i < 256; ++i)
        line += "0|";
    EXPECT_EQ(log.texts(), (std::vector<std::string>{line}));
}

TEST_F(LinkTest, StrayBytesDoNotExtendTheWaitForAReply)
{
    // Nothing answers, but a byte that is no reply comes every 100 ms, as a bootloader's start requests do: the
    // reply is given up once the 500 ms read time-out has passed since the request, not after 256 bytes.
    Latin1Log log;
    vucansim::ReplyFault fault;
    // The version request gets no reply at all.
    fault.silent = true;
    injectVersionFault(fault);
    // While idle, the simulator sends 0x43 every 100 ms; five of these bytes fall inside the 500
    // ms wait and are logged as skipped.
    sim().setIdleOutput({0x43}, 100, 100);
    const int64_t before = clock().nowMillis();
    uint8_t version[3];
    const qorcode::CLinkException e = testsupport::linkFailure([&] { link.getVersion(version); });
    EXPECT_EQ(e.getCode(), 3);
    const int64_t spent = clock().nowMillis() - before;
    EXPECT_GE(spent, 500);
    EXPECT_LE(spent, 600);
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"Extra bytes while draining stream: 43|43|43|43|43|"}));
}

// One endless input stream: its bytes, whether they form whole input reports, and the least time
// the failure may take.
struct EndlessCase {
    std::string name;
    Bytes bytes;
    bool verbatim; // one whole input report, sent again and again
    // Lower bound on the time to failure in ms; 0 where no lower bound is required.
    int64_t atLeastMillis;
};

class LinkEndlessStreamTest : public LinkTest, public ::testing::WithParamInterface<EndlessCase> {};

TEST_P(LinkEndlessStreamTest, EndsAsATimeOutWithinBoundedTime)
{
    Latin1Log log;
    const EndlessCase& c = GetParam();
    sim().setReportIntervalMicros(1000); // a full-speed device sends at most one report a millisecond
    // The bytes repeat without end, as whole input reports when verbatim is set.
    sim().streamForever(c.bytes, c.verbatim);
    const int64_t before = clock().nowMillis();
    uint8_t version[3];
    const qorcode::CLinkException e = testsupport::linkFailure([&] { link.getVersion(version); });
    EXPECT_EQ(e.getCode(), 3);
    const int64_t spent = clock().nowMillis() - before;
    EXPECT_GE(spent, c.atLeastMillis);
    // Each stream has to end as a code 3 failure within 600 ms, 100 ms past the read time-out.
    EXPECT_LE(spent, 600);
}

// Empty reports (01 00 01 01, chunk length 0) carry no byte at all, so the link must wait out the
// full 500 ms. Endless zeros, and the host's own version frame 53 04 02 55 whose type is not the
// reply type 4D, need no lower bound.
INSTANTIATE_TEST_SUITE_P(
    Streams, LinkEndlessStreamTest,
    ::testing::Values(EndlessCase{"EmptyReports", padded({0x01, 0x00, 0x01, 0x01}, 64), true, 500},
                      EndlessCase{"Zeros", {0x00}, false, 0},
                      EndlessCase{"BytesOtherThanTheReplyType", {0x53, 0x04, 0x02, 0x55}, false, 0}),
    testsupport::CaseName());

TEST_F(LinkTest, BadChecksumFailsAndShowsTheDifference)
{
    Latin1Log log;
    link.setFrameLogging(true);
    vucansim::ReplyFault fault;
    // Flips the low bit of the checksum: 0D becomes 0C, so the XOR over the frame comes out as 01.
    fault.checksumXor = 0x01;
    injectVersionFault(fault);
    uint8_t version[3];
    const auto e = testsupport::plainFailure<zelutil::IOException>([&] { link.getVersion(version); });
    ASSERT_TRUE(e);
    EXPECT_STREQ(e->what(), "Checksum failed");
    EXPECT_EQ(e->getCode(), -1);
    // The read record shows the frame as received and the non-zero XOR that failed.
    EXPECT_EQ(log.texts().back(), "r:4D|07|02|01|05|41|0C chk = 01");
    // No version is cached from a frame that fails its checksum.
    EXPECT_EQ(link.getCachedVersion(), 0u);
    EXPECT_EQ(link.getCommandCtr(), 0);
}

// One injected reply fault, the exception text it must raise, and whether it leaves one empty log
// record.
struct FrameFault {
    const char* name;
    vucansim::ReplyFault fault;
    const char* message;
    bool logsEmptyRecord; // the gathered frame log line, empty with frame logging off
};

// Printed by name: the default dumps the case's raw bytes, addresses included, into the test list.
void PrintTo(const FrameFault& c, std::ostream* os)
{
    *os << c.name;
}

// Fault that keeps only the first bytes of the reply frame.
vucansim::ReplyFault truncated(size_t bytes)
{
    vucansim::ReplyFault f;
    f.truncateTo = bytes;
    return f;
}

// Fault that overwrites the reply's length byte with value.
vucansim::ReplyFault lengthByte(uint8_t value)
{
    vucansim::ReplyFault f;
    f.lengthByte = value;
    return f;
}

class LinkFrameFaultTest : public LinkTest, public ::testing::WithParamInterface<FrameFault> {};

TEST_P(LinkFrameFaultTest, FailsAsAnIOExceptionWithItsText)
{
    Latin1Log log;
    injectVersionFault(GetParam().fault);
    uint8_t version[3];
    const auto e = testsupport::plainFailure<zelutil::IOException>([&] { link.getVersion(version); });
    ASSERT_TRUE(e);
    EXPECT_STREQ(e->what(), GetParam().message);
    EXPECT_EQ(e->getCode(), -1);
    EXPECT_EQ(link.getCommandCtr(), 0);
    // Cases that got past the code still leave one record even with frame logging off, and that
    // record is empty.
    EXPECT_EQ(log.texts(), GetParam().logsEmptyRecord ? std::vector<std::string>{""} : std::vector<std::string>{});
}

// truncated(2) keeps type and length and fails at the code; truncated(4) stops inside the
// three-byte payload; truncated(6) loses only the checksum, giving Read error(4).
INSTANTIATE_TEST_SUITE_P(
    Frames, LinkFrameFaultTest,
    ::testing::Values(FrameFault{"CodeMissing", truncated(2), "Read error(3)", false},
                      FrameFault{"PayloadShort", truncated(4), "Response read error", true},
                      FrameFault{"ChecksumMissing", truncated(6), "Read error(4)", true},
                      // Below 4 a length describes no frame; it must not turn into a huge payload.
                      FrameFault{"LengthThree", lengthByte(3), "Invalid frame length 3", true},
                      FrameFault{"LengthZero", lengthByte(0), "Invalid frame length 0", true}),
    testsupport::CaseName());

TEST_F(LinkTest, ShortPayloadLogsWhatWasGathered)
{
    Latin1Log log;
    link.setFrameLogging(true);
    injectVersionFault(truncated(4));
    uint8_t version[3];
    EXPECT_THROW(link.getVersion(version), zelutil::IOException);
    // The record holds only what was read before the payload ran short: type 4D, length 07 and
    // code 02.
    EXPECT_EQ(log.texts().back(), "r:4D|07|02|");
}

TEST_F(LinkTest, SilenceOnTheHIDPortIsATimeOutWithoutResend)
{
    vucansim::ReplyFault fault;
    fault.silent = true;
    injectVersionFault(fault);
    const int64_t before = clock().nowMillis();
    uint8_t version[3];
    const qorcode::CLinkException e = testsupport::linkFailure([&] { link.getVersion(version); });
    EXPECT_EQ(e.getCode(), 3);
    EXPECT_STREQ(e.what(), "Timeout while receiving data");
    EXPECT_GE(clock().nowMillis() - before, 500);
    // Only one frame goes out: on the HID port a time-out is not followed by a resend.
    EXPECT_EQ(sim().hostFrames().size(), 1u);
    // The time-out count stays at 0 here, unlike on the datagram port below.
    EXPECT_EQ(link.getTimeoutCnt(), 0);
}

TEST_F(LinkTest, TimeOutCountsPerReportNotPerReply)
{
    // One byte per report at 400 ms each: the payload read alone waits 1.2 s for its three reports, against a
    // 500 ms time-out that applies to each report.
    sim().setReportIntervalMicros(400000);
    sim().setInputChunk(1);
    const int64_t before = clock().nowMillis();
    uint8_t version[3];
    ASSERT_TRUE(link.getVersion(version));
    EXPECT_EQ(link.getCachedVersion(), 0x410105u);
    // Seven reply bytes at one per report take at least 7 x 400 = 2800 ms, far beyond 500 ms, yet
    // the read succeeds because each report arrives within the time-out.
    EXPECT_GE(clock().nowMillis() - before, 7 * 400);
}

TEST_F(LinkTest, ReplyThatArrivesLateMeetsTheNextCommand)
{
    vucansim::ReplyFault fault;
    // The version reply comes only after the link has stopped waiting for it.
    fault.late = true;
    injectVersionFault(fault);
    uint8_t version[3];
    // The version request fails as a CLinkException.
    EXPECT_THROW(link.getVersion(version), qorcode::CLinkException);
    // Nothing is flushed between transactions: the stale version reply answers the reset.
    const auto e = testsupport::failure<zelutil::IOException>([&] { link.reset(); });
    ASSERT_TRUE(e);
    EXPECT_STREQ(e->what(), "Reset command failed");
}

TEST_F(LinkTest, VersionReplyNotAsExpectedIsInvalidResponse)
{
    // Variant 0 answers with code 03 instead of 02; variant 1 sends two payload bytes instead of
    // three.
    for (int variant = 0; variant < 2; ++variant) {
        vucansim::ReplyFault fault;
        if (variant == 0)
            fault.code = 0x03;
        else
            fault.payloadBytes = 2;
        injectVersionFault(fault);
        uint8_t version[3];
        try {
            link.getVersion(version);
            FAIL() << "no exception, variant " << variant;
        } catch (const qorcode::CLinkException& e) {
            // Both variants raise a CLinkException with code 1, apart from the time-out's code 3.
            EXPECT_EQ(e.getCode(), 1) << "variant " << variant;
        }
    }
    // Neither variant caches a version.
    EXPECT_EQ(link.getCachedVersion(), 0u);
}

TEST_F(LinkTest, ReadsAVoltage)
{
    sim().setHandler('S', kLinkVoltage, [](const vucansim::Frame& request) -> std::optional<vucansim::Frame> {
        // Only a request with payload 07 gets a voltage; any other gets error reply 1.
        if (request.payload == Bytes{0x07})
            return vucansim::Simulator::reply(kLinkVoltage, {0x34, 0x12});
        return vucansim::Simulator::errorReply(1);
    });
    // 0x107 goes out as its low byte 07, and the reply bytes 34 12 are read low byte first, giving
    // 0x1234.
    EXPECT_EQ(link.readVoltage(0x107), 0x1234u);
    // Checksum: 53 ^ 05 ^ C8 ^ 07 = 99.
    EXPECT_EQ(hostFrameBytes().back(), (Bytes{0x53, 0x05, 0xC8, 0x07, 0x99}));
    // Channel 3 gets the error reply, which comes out as an IOException.
    const auto e = testsupport::failure<zelutil::IOException>([&] { link.readVoltage(3); });
    ASSERT_TRUE(e);
    EXPECT_STREQ(e->what(), "Failed to read voltage");
}

TEST_F(LinkTest, LargestPayloadFillsTheLengthByte)
{
    const Bytes payload(251, 0x00);
    EXPECT_TRUE(link.sendCommand(Command(0x20, payload.data(), payload.size(), 'S')));
    const auto frames = hostFrameBytes();
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_EQ(frames[0].size(), 255u);
    // Length 255 fills the length byte as FF.
    EXPECT_EQ(frames[0][1], 0xFF);
    // With an all-zero payload, the checksum reduces to 53 ^ FF ^ 20.
    EXPECT_EQ(frames[0][254], 0x53 ^ 0xFF ^ 0x20);
}

TEST_F(LinkTest, PayloadBeyondTheLengthByteIsRefusedBeforeSending)
{
    // 252 payload bytes would need a length of 256, which one byte cannot hold; sendCommand
    // throws, and nothing reaches the simulator.
    const Bytes payload(252, 0x00);
    EXPECT_THROW(link.sendCommand(Command(0x20, payload.data(), payload.size(), 'S')), zelutil::IOException);
    EXPECT_TRUE(sim().hostReports().empty());
}

TEST_F(LinkTest, BootloaderCommandExpectsItsOwnTypeBack)
{
    sim().setHandler('T', kBootStatus, [](const vucansim::Frame&) -> std::optional<vucansim::Frame> {
        return vucansim::Simulator::reply(kBootStatus, {0x04});
    });
    const Response reply = link.transact(Command(kBootStatus, nullptr, 0, 'T'));
    EXPECT_EQ(reply.code, 0x09);
    EXPECT_EQ(reply.at(0), 0x04);
    // Type 'T', code 09, checksum 54 ^ 04 ^ 09 = 59.
    EXPECT_EQ(hostFrameBytes().back(), (Bytes{0x54, 0x04, 0x09, 0x59}));
}

TEST_F(LinkTest, KLineDiagnosisLogsOnlyWithFrameLogging)
{
    sim().setHandler('S', kDiagnoseKLine, [](const vucansim::Frame&) -> std::optional<vucansim::Frame> {
        return vucansim::Simulator::reply(kDiagnoseKLine, {0x00, 0x03});
    });
    {
        Latin1Log log;
        const Response reply = link.diagnoseKLine();
        EXPECT_TRUE(log.records.empty());
        wxString first, second;
        // Each payload byte maps to a state text.
        link.kLineStatesText(reply, first, second);
        EXPECT_EQ(first, "Ok");
        EXPECT_EQ(second, "K-Line bus not powered");
    }
    {
        Latin1Log log;
        link.setFrameLogging(true);
        link.diagnoseKLine();
        // With frame logging on, both states are logged on one line.
        EXPECT_EQ(log.texts().back(), "K-line 1:0 2:3");
    }
    sim().setHandler('S', kDiagnoseKLine, [](const vucansim::Frame&) -> std::optional<vucansim::Frame> {
        // A three-byte payload is not accepted as a diagnosis reply.
        return vucansim::Simulator::reply(kDiagnoseKLine, {0x00, 0x03, 0x00});
    });
    const auto e = testsupport::failure<zelutil::IOException>([&] { link.diagnoseKLine(); });
    ASSERT_TRUE(e);
    EXPECT_STREQ(e->what(), "K-line diag failed");
}

// A link without a port fails both ways with code -1 before any I/O.
TEST(LinkWithoutPort, ReportsPortNotInitializedBothWays)
{
    StubLink link;
    const auto unsent = testsupport::failure<zelutil::IOException>(
        [&] { link.sendCommand(Command(kVersion, nullptr, 0, 'S')); });
    ASSERT_TRUE(unsent);
    EXPECT_STREQ(unsent->what(), "Port not initialized");
    EXPECT_EQ(unsent->getCode(), -1);
    const auto unread = testsupport::failure<zelutil::IOException>([&] { link.readResponse('M'); });
    ASSERT_TRUE(unread);
    EXPECT_STREQ(unread->what(), "Port not initialized");
}

TEST(LinkOnScriptedPort, ShortWriteIsAWriteError)
{
    ScriptedPort port("HID Port");
    // The port reports 3 bytes written for a 4-byte frame.
    port.writeResult = 3;
    StubLink link;
    link.setPort(&port);
    const auto e =
        testsupport::failure<zelutil::IOException>([&] { link.transact(Command(kVersion, nullptr, 0, 'S')); });
    ASSERT_TRUE(e);
    EXPECT_STREQ(e->what(), "Write error");
    // A failed write ends the transaction before any read.
    EXPECT_EQ(port.reads, 0);
}

TEST(LinkOnScriptedPort, DatagramPortResendsOnceThenThreeTimes)
{
    // The scripted port answers a write only where replyAfterWrite holds bytes for that write,
    // counted from 1.
    ScriptedPort port("UDP Port");
    StubLink link;
    link.setPort(&port);
    // Code 0x02 is the version code, as the frame 53 04 02 55 shows.
    const Command version(0x02, nullptr, 0, 'S');

    // First time-out of the link's life: one resend, whose failure reaches the caller.
    const qorcode::CLinkException first = testsupport::linkFailure([&] { link.transact(version); });
    EXPECT_EQ(first.getCode(), 3);
    EXPECT_EQ(port.writes.size(), 2u);
    EXPECT_EQ(link.getTimeoutCnt(), 1);

    // Later time-outs: up to three more attempts, then the first exception again.
    const qorcode::CLinkException later = testsupport::linkFailure([&] { link.transact(version); });
    EXPECT_EQ(later.getCode(), 3);
    EXPECT_STREQ(later.what(), "Timeout while receiving data");
    EXPECT_EQ(port.writes.size(), 2u + 4u);
    // Each time-out adds one: 1 from the first call plus 4 from this one.
    EXPECT_EQ(link.getTimeoutCnt(), 5);

    // A reply to the second resend ends the attempts.
    port.replyAfterWrite[8] = kVersionReply;
    const Response reply = link.transact(version);
    EXPECT_EQ(reply.code, 0x02);
    EXPECT_EQ(port.writes.size(), 8u);
    EXPECT_EQ(link.getTimeoutCnt(), 6);
    // Every attempt sends the same frame unchanged.
    for (const Bytes& w : port.writes)
        EXPECT_EQ(w, (Bytes{0x53, 0x04, 0x02, 0x55}));
}

TEST(LinkOnScriptedPort, DatagramPortDoesNotResendOtherLinkFailures)
{
    ScriptedPort port("UDP Port");
    StubLink link;
    link.setPort(&port);
    port.replyAfterWrite[1] = {0x4D, 0x05, 0x02, 0x01, 0x00}; // bad checksum
    // The XOR over 4D 05 02 01 00 is 4B, not 00; this failure is not a time-out, so there is one
    // write and the count stays at 0.
    EXPECT_THROW(link.transact(Command(kVersion, nullptr, 0, 'S')), zelutil::IOException);
    EXPECT_EQ(port.writes.size(), 1u);
    EXPECT_EQ(link.getTimeoutCnt(), 0);
}

TEST_F(LinkTest, LegacyProbeOnTheHIDPortSendsNothing)
{
    uint8_t version[3] = {9, 9, 9};
    // On the HID port the probe returns true with version 0.0.1 and sends no report.
    EXPECT_TRUE(qorcode::LinkProtocol::probeLegacyVersion(&port, version));
    EXPECT_EQ(version[0], 0);
    EXPECT_EQ(version[1], 0);
    EXPECT_EQ(version[2], 1);
    EXPECT_TRUE(sim().hostReports().empty());
}

TEST(LegacyProbe, DrainsTheFirstAnswerThenReadsTheVersion)
{
    ScriptedPort port("serial port");
    // The answer to the first write holds the echoed probe frame 53 04 A0 F7 and a reply 4D 05 A0
    // 00 E8, and both come before the version request's reply is read.
    port.replyAfterWrite[1] = {0x53, 0x04, 0xA0, 0xF7, 0x4D, 0x05, 0xA0, 0x00, 0xE8};
    port.replyAfterWrite[2] = kVersionReply;
    uint8_t version[3] = {};
    EXPECT_TRUE(qorcode::LinkProtocol::probeLegacyVersion(&port, version));
    EXPECT_EQ(version[0], 1);
    EXPECT_EQ(version[1], 5);
    EXPECT_EQ(version[2], 'A');
    // The probe frame with code A0 goes out first, then the ordinary version request.
    EXPECT_EQ(port.writes, (std::vector<Bytes>{{0x53, 0x04, 0xA0, 0xF7}, {0x53, 0x04, 0x02, 0x55}}));
}

TEST(LegacyProbe, RejectsAndFailsAsItShould)
{
    {
        ScriptedPort port("serial port");
        // A version reply with checksum 0E instead of 0D throws rather than returning false.
        port.replyAfterWrite[2] = {0x4D, 0x07, 0x02, 0x01, 0x05, 0x41, 0x0E};
        uint8_t version[3];
        EXPECT_THROW(qorcode::LinkProtocol::probeLegacyVersion(&port, version), zelutil::IOException);
    }
    {
        Latin1Log log;
        ScriptedPort port("serial port");
        uint8_t version[3];
        // With no answer, the probe returns false and logs "Read timed out".
        EXPECT_FALSE(qorcode::LinkProtocol::probeLegacyVersion(&port, version));
        EXPECT_EQ(log.texts(), (std::vector<std::string>{"Read timed out"}));
    }
    // Length bytes 0, 1, 6 and 8 do not match the 7-byte version reply, and each one makes the
    // probe return false.
    for (uint8_t length : {0, 1, 6, 8}) {
        ScriptedPort port("serial port");
        port.replyAfterWrite[2] = {0x4D, length, 0x02, 0x01, 0x05, 0x41, 0x0D, 0x00};
        uint8_t version[3];
        EXPECT_FALSE(qorcode::LinkProtocol::probeLegacyVersion(&port, version)) << int(length);
    }
}

TEST(LinkCopy, SharesPortAndVersionButStartsItsOwnState)
{
    ScriptedPort port("HID Port");
    StubLink original;
    original.setPort(&port);
    original.setFrameLogging(true);
    original.setCachedVersion(0x410105);
    original.setCommandCount(7);
    original.setCachedSerial(zelutil::stringToBuffer("12345678"));
    original.queueOf(1)->push_back(1);

    // A copy shares the port pointer, frame logging and cached version, but its command counter,
    // serial and channel queues start empty.
    StubLink copy(original);
    EXPECT_EQ(copy.getPort(), &port);
    EXPECT_TRUE(copy.getFrameLogging());
    EXPECT_EQ(copy.getCachedVersion(), 0x410105u);
    EXPECT_EQ(copy.getCommandCtr(), 0);
    EXPECT_EQ(copy.getCachedSerialNo().getLength(), 0u);
    EXPECT_TRUE(copy.queueOf(1)->empty());

    StubLink assigned;
    assigned.setCommandCount(3);
    // Assignment copies the port and the version but keeps the target's own counter of 3, not the
    // original's 7.
    assigned = original;
    EXPECT_EQ(assigned.getPort(), &port);
    EXPECT_EQ(assigned.getCachedVersion(), 0x410105u);
    EXPECT_EQ(assigned.getCommandCtr(), 3);
}

TEST(LinkChannels, ReadsChannelsOneAndTwoFromTheirOwnQueues)
{
    StubLink link;
    char buffer[4];
    // Each read returns the count that was asked for.
    EXPECT_EQ(link.readChannelData(1, buffer, 4), 4u);
    EXPECT_EQ(link.readChannelData(2, buffer, 3), 3u);
    ASSERT_EQ(link.channelCalls.size(), 2u);
    EXPECT_EQ(link.channelCalls[0].queue, link.queueOf(1));
    EXPECT_EQ(link.channelCalls[0].channel, 1);
    // Channel reads wait for all of the requested bytes.
    EXPECT_TRUE(link.channelCalls[0].waitForAll);
    EXPECT_EQ(link.channelCalls[1].queue, link.queueOf(2));
    EXPECT_EQ(link.channelCalls[1].channel, 2);
    // Only channels 1 and 2 exist; 0, 3 and 4 throw.
    for (int channel : {0, 3, 4}) {
        try {
            link.readChannelData(channel, buffer, 1);
            FAIL() << "no exception for channel " << channel;
        } catch (const zelutil::IOException& e) {
            EXPECT_STREQ(e.what(), "Invalid channel");
        }
    }
}

TEST(LinkBasics, SmallHelpers)
{
    StubLink link;
    EXPECT_FALSE(link.requireFWUpdate(nullptr));
    EXPECT_FALSE(link.requireFWUpdate("anything"));
    EXPECT_EQ(link.getCopyRight(), "");
    EXPECT_STREQ(link.getClassName(), "CZELObject");
    const uint8_t v[3] = {2, 10, 'C'};
    // Letter 'C' (0x43) goes in the top byte, then major 2 and minor 10 (0x0A).
    EXPECT_EQ(qorcode::LinkProtocol::makeVersionWord(v), 0x43020Au);
    link.setCachedVersion(0x43020A);
    // The minor number is printed in decimal, so 10 rather than A.
    EXPECT_EQ(link.getVersionString(), "2.10.C");
    uint32_t word = 0x11223344;
    // swapBytes32 reverses the bytes in place and also returns the result.
    EXPECT_EQ(qorcode::LinkProtocol::swapBytes32(word), 0x44332211u);
    EXPECT_EQ(word, 0x44332211u);

    const struct {
        uint8_t state;
        const char* text;
    } states[] = {{0, "Ok"}, {1, "Stuck low"}, {2, "Stuck high"}, {3, "K-Line bus not powered"},
                  {4, "No K-Line present"}, {5, "Unknown state"}, {255, "Unknown state"}};
    // Every state above 4 shares the text Unknown state.
    for (const auto& s : states) {
        wxString text;
        link.kLineStateText(s.state, text);
        EXPECT_EQ(text, s.text) << int(s.state);
    }
    // A K-line reply with one payload byte is too short for two states and throws.
    const Response shortReply(0x82, "\x01", 1);
    wxString a, b;
    EXPECT_THROW(link.kLineStatesText(shortReply, a, b), zelutil::Exception);
}

TEST(LinkLogging, BytesAndWideTextBecomeOneRecordEach)
{
    Latin1Log log;
    StubLink link;
    const unsigned char bytes[] = {0x00, 0x0A, 0xFF};
    // logBytes writes the prefix, then each byte as two uppercase hex digits followed by '|'.
    link.logBytes("x:", bytes, 3);
    link.logBytes("r ch4:", zelutil::stringToBuffer("AB"));
    link.logMessage(L"wide \u0141");
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"x:00|0A|FF|", "r ch4:41|42|", "wide A"}));
}

// A raw serial buffer and the text formatSerialNumber must make of it.
struct SerialCase {
    Bytes bytes;
    const char* text;
};

// Cases print as their expected text.
void PrintTo(const SerialCase& c, std::ostream* os)
{
    *os << c.text;
}

class SerialFormatTest : public ::testing::TestWithParam<SerialCase> {};

TEST_P(SerialFormatTest, FormatsAsTheControllerShowsIt)
{
    const Bytes& b = GetParam().bytes;
    zelutil::CBuffer serial;
    serial.assign(b.data(), b.size());
    EXPECT_EQ(qorcode::LinkProtocol::formatSerialNumber(serial), GetParam().text);
}

// Eight bytes: byte 0 in decimal, at least two digits; bytes 2 to 5 big-endian in decimal, at
// least six digits (00 01 E2 40 = 123456); bytes 6 and 7 as four hex digits; byte 1 is not shown.
// Sixteen bytes behind the tag: the tag, bytes 10 to 13 space-padded to eight, then bytes 14 and
// 15 in hex. With one tag letter changed, the first eight bytes take the eight-byte layout: 'Q' =
// 81, 'RVAN' = 1381384526.
INSTANTIATE_TEST_SUITE_P(
    Serials, SerialFormatTest,
    ::testing::Values(SerialCase{{0x01, 0x99, 0x00, 0x01, 0xE2, 0x40, 0xAB, 0xCD}, "01-123456-ABCD"},
                      SerialCase{{0x01, 0x00, 0x00, 0x00, 0x00, 0x2A, 0x00, 0x07}, "01-000042-0007"},
                      SerialCase{{0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "255-4294967295-FFFF"},
                      SerialCase{{'Q', 'O', 'R', 'V', 'A', 'N', 'T', 'A', 0x00, 0x00, 0x00, 0xBC, 0x61, 0x4E, 0x0A,
                                  0xFF},
                                 "QORVANTA-12345678-0AFF"},
                      SerialCase{{'Q', 'O', 'R', 'V', 'A', 'N', 'T', 'A', 0x00, 0x00, 0x00, 0x00, 0x00, 0x2A, 0x00,
                                  0x01},
                                 "QORVANTA-      42-0001"},
                      SerialCase{{'Q', 'O', 'R', 'V', 'A', 'N', 'T', 'B', 0x00, 0x00, 0x00, 0x00, 0x00, 0x2A, 0x00,
                                  0x01},
                                 "81-1381384526-5442"}));

TEST(SerialFormat, TooShortBuffersFailWithTheIndexError)
{
    // Eight bytes that match the tag, and four bytes, are both too short for the layout they are
    // read with.
    const Bytes tagOnly = {'Q', 'O', 'R', 'V', 'A', 'N', 'T', 'A'};
    const Bytes four = {1, 2, 3, 4};
    for (const Bytes& b : {tagOnly, four}) {
        zelutil::CBuffer serial;
        serial.assign(b.data(), b.size());
        const auto e =
            testsupport::failure<zelutil::Exception>([&] { qorcode::LinkProtocol::formatSerialNumber(serial); });
        ASSERT_TRUE(e);
        EXPECT_STREQ(e->what(), "buffer index out of range");
    }
}

TEST(SerialValue, ReadsTheNumberByLength)
{
    zelutil::CBuffer sixteen;
    const Bytes s16 = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x12, 0x34, 0x56, 0x78, 0, 0};
    sixteen.assign(s16.data(), s16.size());
    // Sixteen bytes: bytes 10 to 13 big-endian, giving 0x12345678.
    EXPECT_EQ(qorcode::LinkProtocol::serialNumberValue(sixteen), 0x12345678u);
    zelutil::CBuffer eight;
    const Bytes s8 = {0, 0, 0x00, 0x01, 0xE2, 0x40, 0, 0};
    eight.assign(s8.data(), s8.size());
    // Eight bytes: bytes 2 to 5, 0x0001E240 = 123456.
    EXPECT_EQ(qorcode::LinkProtocol::serialNumberValue(eight), 123456u);
    // Seven bytes match neither length and give 0.
    EXPECT_EQ(qorcode::LinkProtocol::serialNumberValue(zelutil::stringToBuffer("1234567")), 0u);
}

} // namespace
