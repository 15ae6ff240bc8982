/*
 * Tests the base behaviour of zelutil::MPort through ScriptedPort, which plays back a script of
 * bytes, time-outs and errors for Read and records each Write. ReadUntil is checked to read one
 * byte per call and stop at a terminator, a full buffer or a failed read. WriteBuffer is checked
 * to pass a whole buffer in one Write, and the remaining virtuals and the MIONotifier hooks to do
 * nothing by default.
 */
#include "util/MIONotifier.h"
#include "util/MPort.h"

#include <deque>
#include <gtest/gtest.h>
#include <vector>

using zelutil::CBuffer;

namespace {

// A port that answers reads from a script: a byte, or nothing (time-out) when the script is empty or says -1.
class ScriptedPort : public zelutil::MPort {
public:
    std::deque<int> script;
    std::vector<unsigned int> readLengths;
    std::vector<std::vector<unsigned char>> writes;

    const char* getPortType() override { return "Test Port"; }
    void setTimeouts(int, int) override {}
    void Open() override {}
    void Close() override {}
    int Read(unsigned char* buffer, unsigned int length) override
    {
        readLengths.push_back(length);
        if (script.empty())
            return 0;
        const int next = script.front();
        script.pop_front();
        // A script entry of -1 plays a time-out (0 bytes); any other negative entry plays a read
        // error (-1).
        if (next < 0)
            return next == -1 ? 0 : -1;
        buffer[0] = static_cast<unsigned char>(next);
        return 1;
    }
    int Write(const unsigned char* data, int length) override
    {
        // A negative length is recorded as an empty write.
        writes.emplace_back(data, data + (length > 0 ? length : 0));
        return length;
    }
};

struct ReadUntilCase {
    const char* name;
    size_t capacity;
    std::deque<int> script;
    char terminator;
    int expected;
    std::vector<unsigned char> stored;
};

} // namespace

TEST(MPortTest, ReadUntilStopsAtTerminatorFullBufferOrFailedRead)
{
    // expected is ReadUntil's return, the count of bytes stored. The 0xFF terminator is a char, so
    // it checks that a byte above 127 still matches; "read error after one" returns 1, the byte
    // read before the error.
    const std::vector<ReadUntilCase> cases = {
        {"no terminator fills buffer", 4, {1, 2, 3, 4, 5}, '\n', 4, {1, 2, 3, 4}},
        {"terminator 0xFF second", 4, {7, 0xFF, 9}, static_cast<char>(0xFF), 2, {7, 0xFF}},
        {"first read times out", 4, {-1, 1}, '\n', 0, {}},
        {"read error after one", 4, {5, -2, 6}, '\n', 1, {5}},
        {"terminator is last byte", 3, {1, 2, '\n'}, '\n', 3, {1, 2, '\n'}},
        {"empty buffer reads nothing", 0, {1}, '\n', 0, {}},
    };
    for (const ReadUntilCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPort port;
        port.script = c.script;
        CBuffer buffer(c.capacity);
        buffer.zero();
        EXPECT_EQ(c.expected, port.ReadUntil(buffer, c.terminator));
        // ReadUntil returns a count and leaves the buffer's length at its capacity.
        EXPECT_EQ(c.capacity, buffer.getLength());
        EXPECT_EQ(c.stored, std::vector<unsigned char>(buffer.getData(), buffer.getData() + c.stored.size()));
        // Every read asks for exactly one byte, so no byte after the terminator is taken from the
        // port.
        for (unsigned int length : port.readLengths) {
            EXPECT_EQ(1u, length);
        }
        if (c.capacity == 0) {
            EXPECT_TRUE(port.readLengths.empty());
        }
    }
}

TEST(MPortTest, WriteBufferSendsWholeBufferInOneWrite)
{
    ScriptedPort port;
    // An empty CBuffer still causes one Write, of zero bytes, and returns 0.
    EXPECT_EQ(0, port.WriteBuffer(CBuffer()));
    CBuffer frame(3);
    frame.at(0) = 0x10;
    frame.at(1) = 0x20;
    frame.at(2) = 0x30;
    EXPECT_EQ(3, port.WriteBuffer(frame));
    ASSERT_EQ(2u, port.writes.size());
    EXPECT_TRUE(port.writes[0].empty());
    EXPECT_EQ((std::vector<unsigned char>{0x10, 0x20, 0x30}), port.writes[1]);
}

TEST(MPortTest, DefaultsStoreBaudRateAndDoNothingElse)
{
    ScriptedPort port;
    EXPECT_EQ(0u, port.getBaudRate());
    port.setBaudRate(9600);
    EXPECT_EQ(9600u, port.getBaudRate());
    port.Flush();
    port.Drain();
    port.setBreak(true);
    EXPECT_EQ(nullptr, port.getNotifier());
    // ScriptedPort does not override the class name, so this is the inherited one.
    EXPECT_STREQ("CZELObject", port.getClassName());
}

namespace {

class CountingNotifier : public zelutil::MIONotifier {
public:
    int txed = 0;
    void byteTxed() override { ++txed; }
};

} // namespace

TEST(MPortTest, NotifierDefaultsAreSilent)
{
    CountingNotifier notifier;
    ScriptedPort port;
    port.setNotifier(&notifier);
    zelutil::MIONotifier& base = notifier;
    base.byteRxed();
    base.dataTxed();
    base.dataRxed();
    // Calling the three defaulted hooks through the base must not reach byteTxed, the only
    // override.
    EXPECT_EQ(0, notifier.txed) << "a default reached the one hook that an implementer must provide";
    base.byteTxed();
    EXPECT_EQ(1, notifier.txed);
    EXPECT_EQ(&notifier, port.getNotifier());
}
