// Raw channel frames [id][length][data][XOR] sent and received beside the link frames.
#include "tests/commands/CommandTestSupport.h"
#include "tests/support/Failures.h"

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
