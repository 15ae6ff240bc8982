// Raw channel frames [id][length][data][XOR] sent and received beside the link frames.
#include "tests/commands/CommandTestSupport.h"
#include "tests/support/CaseName.h"
#include "tests/support/Failures.h"

#include <ostream>
#include <utility>
#include <vector>

namespace cmdtest {
namespace {

class ChannelTest : public CommandTest {
protected:
    // A channel-4 reader as the update relay uses it: the channel-4 queue of the interface.
    class Reader : public qorcode::vuCANInterface {
    public:
        ByteQueue& queue4() { return channel4Queue; }
    };

    void SetUp() override
    {
        CommandTest::SetUp();
        reader.setPort(port.get());
    }

    Reader reader;
};

TEST_F(ChannelTest, FrameOfTheWantedChannelIsHandedOut)
{
    sim().queueBytes({0x04, 0x06, 0x02, 0x00, 0x07, 0x04 ^ 0x06 ^ 0x02 ^ 0x00 ^ 0x07});
    char out[8] = {};

    EXPECT_EQ(reader.readChannel(reader.queue4(), 4, out, 8, false), 3u);

    EXPECT_EQ(Bytes(out, out + 3), (Bytes{0x02, 0x00, 0x07}));
    EXPECT_EQ(reader.getCommandCtr(), 1);
}

TEST_F(ChannelTest, FrameLoggingShowsTheBytesHandedOut)
{
    reader.setFrameLogging(true);
    sim().queueBytes({0x04, 0x05, 0x02, 0x00, 0x04 ^ 0x05 ^ 0x02 ^ 0x00});
    char out[2];

    reader.readChannel(reader.queue4(), 4, out, 2, false);

    EXPECT_EQ(log.count("r ch4:02|00|"), 1);
}

TEST_F(ChannelTest, OutOfBandFrameIsLoggedAndSkipped)
{
    sim().queueBytes({0x05, 0x05, 0xAA, 0xBB, 0x05 ^ 0x05 ^ 0xAA ^ 0xBB});
    sim().queueBytes({0x04, 0x04, 0x09, 0x04 ^ 0x04 ^ 0x09});
    char out[1] = {};

    EXPECT_EQ(reader.readChannel(reader.queue4(), 4, out, 1, true), 1u);

    EXPECT_EQ(out[0], 0x09);
    EXPECT_EQ(log.at(wxLOG_Error), std::vector<std::string>{"OOB data received!"});
    EXPECT_EQ(log.count("OOB Data ch5: 05|05|AA|BB|11|"), 1);
}

TEST_F(ChannelTest, BytesAlreadyQueuedAreHandedOutWithoutReading)
{
    reader.queue4() = {1, 2, 3, 4};
    char out[2] = {};

    EXPECT_EQ(reader.readChannel(reader.queue4(), 4, out, 2, false), 2u);

    EXPECT_EQ(Bytes(out, out + 2), (Bytes{1, 2}));
    EXPECT_EQ(reader.queue4().size(), 2u);
}

TEST_F(ChannelTest, WaitForAllReadsFramesUntilTheCountIsThere)
{
    sim().queueBytes({0x04, 0x05, 0x01, 0x02, 0x04 ^ 0x05 ^ 0x01 ^ 0x02});
    sim().queueBytes({0x04, 0x05, 0x03, 0x04, 0x04 ^ 0x05 ^ 0x03 ^ 0x04});
    char out[3] = {};

    EXPECT_EQ(reader.readChannel(reader.queue4(), 4, out, 3, true), 3u);

    EXPECT_EQ(Bytes(out, out + 3), (Bytes{1, 2, 3}));
    EXPECT_EQ(reader.queue4().size(), 1u) << "the rest waits for the next read";
}

TEST_F(ChannelTest, BadChecksumFails)
{
    sim().queueBytes({0x04, 0x04, 0x09, 0x00});
    char out[1];
    const auto e =
        testsupport::failure<zelutil::IOException>([&] { reader.readChannel(reader.queue4(), 4, out, 1, false); });
    ASSERT_TRUE(e);
    EXPECT_STREQ(e->what(), "Checksum failed");
}

TEST_F(ChannelTest, NothingArrivingIsATimeout)
{
    char out[1];
    EXPECT_EQ(linkFailure([&] { reader.readChannel(reader.queue4(), 4, out, 1, false); }).getCode(), 3);
}

TEST_F(ChannelTest, LengthByteThatCannotHoldAFrameFails)
{
    sim().queueBytes({0x04, 0x02});
    char out[1];
    EXPECT_THROW(reader.readChannel(reader.queue4(), 4, out, 1, false), zelutil::IOException);
}

TEST_F(ChannelTest, ChannelTwoReadsFramesOfChannelOne)
{
    sim().queueBytes({0x01, 0x04, 0x33, 0x01 ^ 0x04 ^ 0x33});
    char out[1] = {};
    qorcode::LinkProtocol::ByteQueue queue;

    EXPECT_EQ(reader.readChannel(queue, 2, out, 1, false), 1u);
    EXPECT_EQ(out[0], 0x33);
}

// ---- a whole read against a stream of frames of its own channel, one frame a millisecond ----

const Bytes kEmptyFrame = {0x01, 0x03, 0x02};
const Bytes kOneByteFrame = {0x01, 0x04, 0x7E, 0x7B};

struct ProgressCase {
    const char* name;
    std::vector<std::pair<Bytes, int>> stream; // frames and how often each comes, in order
    int rounds;                                // the stream so often, then silence
    bool completes;                            // else a time-out
    int64_t spentMillis;                       // when the read ends
};

// A frame that brings bytes gives the read a whole new time-out (500 ms); an empty one gives nothing.
const ProgressCase kProgressCases[] = {
    {"empty_frames_end_at_the_time_out", {{kEmptyFrame, 5000}}, 1, false, 500},
    {"a_byte_renews_the_time_out_once", {{kEmptyFrame, 200}, {kOneByteFrame, 1}, {kEmptyFrame, 5000}}, 1, false, 701},
    {"a_byte_every_300_frames_completes", {{kEmptyFrame, 299}, {kOneByteFrame, 1}}, 4, true, 1200},
};

// Printed by name: the default dumps the case's raw bytes, addresses included.
void PrintTo(const ProgressCase& c, std::ostream* os)
{
    *os << c.name;
}

class ChannelProgressTest : public ChannelTest, public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(ChannelProgressTest, OnlyFramesThatBringBytesExtendTheRead)
{
    const ProgressCase& c = GetParam();
    sim().setReportIntervalMicros(1000); // one frame a report, a report a millisecond
    for (int round = 0; round < c.rounds; ++round)
        for (const auto& [frame, times] : c.stream)
            for (int i = 0; i < times; ++i)
                sim().queueBytes(frame);
    const int64_t before = clock().nowMillis();
    char data[4] = {};

    if (c.completes) {
        EXPECT_EQ(link.readChannelData(1, data, 4), 4u);
        EXPECT_EQ(Bytes(data, data + 4), (Bytes{0x7E, 0x7E, 0x7E, 0x7E}));
    } else {
        EXPECT_EQ(linkFailure([&] { link.readChannelData(1, data, 4); }).getCode(), qorcode::CLinkException::Timeout);
    }

    const int64_t spent = clock().nowMillis() - before;
    EXPECT_GE(spent, c.spentMillis);
    EXPECT_LE(spent, c.spentMillis + 10);
    // What came after the read's end is left for the next one.
    EXPECT_LE(sim().deviceReports().size(), static_cast<size_t>(c.spentMillis + 10));
}

INSTANTIATE_TEST_SUITE_P(Streams, ChannelProgressTest, ::testing::ValuesIn(kProgressCases), testsupport::CaseName());

TEST_F(ChannelTest, SentFrameCarriesLengthPlusThreeAndTheXor)
{
    sim().setStreamHandler([](std::vector<uint8_t>& pending) { pending.clear(); });
    const uint8_t data[2] = {0x03, 0x78};

    reader.sendChannel(4, data, 2);

    const auto reports = sim().hostReports();
    ASSERT_EQ(reports.size(), 1u);
    // Report header [01][count 5][seq 1][of 1], then the frame.
    EXPECT_EQ(Bytes(reports[0].bytes.begin(), reports[0].bytes.begin() + 9),
              (Bytes{0x01, 0x05, 0x01, 0x01, 0x04, 0x05, 0x03, 0x78, 0x04 ^ 0x05 ^ 0x03 ^ 0x78}));
}

TEST_F(ChannelTest, SendingWithoutPortOrWithTooMuchDataFails)
{
    qorcode::vuCANInterface unbound;
    const uint8_t data[253] = {};
    EXPECT_THROW(unbound.sendChannel(4, data, 1), zelutil::IOException);
    EXPECT_THROW(reader.sendChannel(4, data, 253), zelutil::IOException);
    EXPECT_TRUE(sim().hostReports().empty());
}

} // namespace
} // namespace cmdtest
