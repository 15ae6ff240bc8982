// Replies of the standard controller to every application command, byte for byte, and state that round-trips.
#include "tests/sim/controller/ControllerFixture.h"

namespace vucansim::testing {
namespace {

using ReplyTest = ControllerFixture;

// Compared as whole frames rather than through replyBytes, so the framing is pinned too: the
// second byte is the frame's total length, 14 and 4 here.
TEST_F(ReplyTest, VersionsAndAcknowledgementAreTheLiteralFrames)
{
    EXPECT_EQ(host().request(0x14), (Bytes{0x4D, 0x0E, 0x14, 0x00, 0x23, 0x00, 0x03, 0x00, 0x1C, 0x00, 0x00, 0x14, 0x00, 0x7F}));
    EXPECT_EQ(host().request(0x49), (Bytes{0x4D, 0x04, 0xFE, 0xB7}));
}

// One request and its exact reply. request is the payload after the code, and replyCode differs
// from code where the controller acknowledges with 0xFE or rejects with 0xFF.
struct GoldenCase {
    const char* name;
    uint8_t code;
    Bytes request;
    uint8_t replyCode;
    Bytes reply;
};

// Tail of a 32-byte memory block after 12 written bytes; unwritten bytes read back as 0xFF, as the
// erased block 0 case shows.
const Bytes kErased20(20, 0xFF);

// Takes a by value, so the result is a fresh copy with b appended.
Bytes concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Builds a 0x4B reply payload: 22 zero bytes with the filter number first, then the 11 given
// bytes, 33 in all.
Bytes filterReply(uint8_t filter, const Bytes& abecd)
{
    Bytes p(22, 0);
    p[0] = filter;
    return concat(p, abecd);
}

// Reply bytes of the standard state. Multi-byte values are little-endian, e.g. the 10 A fuse's
// 0x10 0x27 is 0x2710 = 10000 mA.
const GoldenCase kGolden[] = {
    {"serial", 0x04, {}, 0x04, {0x01, 0x00, 0x00, 0x01, 0xE2, 0x40, 0xAB, 0xCD}},
    {"info block 0 carries the serial", 0x09, {0x00}, 0x09,
     {0x00, 0x01, 0x00, 0x00, 0x01, 0xE2, 0x40, 0xAB, 0xCD, 0, 0, 0, 0, 0, 0, 0}},
    {"battery", 0x12, {0x00}, 0x12, {0x00, 0x38, 0x31, 0x00, 0x00}},
    {"can bus", 0x12, {0x04}, 0x12, {0x04, 0xC4, 0x09, 0x00, 0x00}},
    {"horn input", 0x12, {0x07}, 0x12, {0x07, 0x00, 0x00, 0x00, 0x00}},
    {"interface voltage", 0xC8, {0x00}, 0xC8, {0x38, 0x31}},
    {"temperature", 0x1E, {}, 0x1E, {0xC4, 0x09}},
    {"fuse parameters 10 A", 0xA8, {0x00}, 0xA8,
     {0x00, 0x32, 0x00, 0x00, 0x00, 0x10, 0x27, 0x00, 0x00, 0x00, 0x12, 0x7A, 0x00}},
    {"fuse parameters 4 A", 0xA8, {0x02}, 0xA8,
     {0x02, 0x14, 0x00, 0x00, 0x00, 0xA0, 0x0F, 0x00, 0x00, 0x00, 0xD4, 0x30, 0x00}},
    {"fuse state", 0xA5, {0x01}, 0xA5, {0x01, 0x00}},
    {"average current", 0xA4, {0x03}, 0xA4, {0x03, 0x00, 0x00, 0x00, 0x00}},
    {"peak current", 0xA6, {0x02}, 0xA6, {0x02, 0x00, 0x00, 0x00, 0x00}},
    {"slow-blow accumulator without channel", 0xA7, {}, 0xA7, {0x00, 0x00, 0x00, 0x00, 0x00}},
    {"fault code", 0x92, {}, 0x92, {0x00}},
    {"untriggered filters", 0x91, {}, 0x91, {0x00}},
    {"last eeprom error", 0xF8, {}, 0xF8, {0x00}},
    {"status word", 0x0C, {}, 0x0C, {0x01, 0x00, 0x00, 0x00}},
    {"status byte", 0x03, {}, 0x03, {0x00}},
    {"blink code", 0x3F, {}, 0x3F, {0x00}},
    {"k-line", 0x30, {}, 0x30, {0x00, 0x00}},
    {"k-line of the base command", 0x82, {}, 0x82, {0x00, 0x00}},
    {"diagnostic bus value", 0x3C, {}, 0x3C, {0x00, 0x00}},
    {"diagnostic bus query without a bus", 0x32, {0x01, 0x05, 0xFF, 0xB8, 0x03, 0xB8, 0x03}, 0xFF, {0x00, 0x04}},
    {"datapack", 0x4F, {}, 0x4F, {0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0}},
    {"speed threshold filter", 0x4B, {32}, 0x4B, filterReply(32, {0, 0, 0, 0xDC, 0x05, 0, 0, 0, 0, 0, 0})},
    {"deceleration filter", 0x4B, {30}, 0x4B, filterReply(30, {0, 0, 0, 0xE7, 0xFD, 0x64, 0x00, 0, 0, 0, 0})},
    {"brake filter", 0x4B, {38}, 0x4B, filterReply(38, {0, 0, 4, 0x20, 0x23, 0xFF, 0xFF, 0x08, 0x05, 0x01, 0x00})},
    {"hardware block", 0x1A, {31}, 0x1A,
     concat({0x00, 0x00, 0x00, 0x00, 0x02, 0x01, 0x02, 0x05, 0x02, 0x04, 0x02, 0x03}, kErased20)},
    {"erased block", 0x1A, {0}, 0x1A, Bytes(32, 0xFF)},
    {"self test passes", 0x90, {0x02}, 0xFE, {}},
    {"self test in another mode", 0x90, {0x01}, 0xFF, {0x00, 0x12, 0x07}},
    {"fuse reset", 0xA0, {0x00}, 0xFE, {}},
    {"fuse max current", 0xA1, {0x00, 0x32}, 0xFE, {}},
    {"fuse lower threshold", 0xA2, {0x00, 0x0A}, 0xFE, {}},
    {"fuse upper threshold", 0xA3, {0x00, 0x00, 0x12, 0x7A, 0x00}, 0xFE, {}},
    {"filter re-arm", 0x49, {}, 0xFE, {}},
    {"no filter records", 0x4C, {0x00}, 0xFE, {}},
    {"factory restore", 0x4D, {}, 0xFE, {}},
    {"disable output 0", 0x13, {0x03, 0x00}, 0xFE, {}},
    {"three-wire configuration", 0xAD, {0x00, 0x02, 0x01}, 0xFE, {}},
    {"vehicle and datapack", 0x4E, {1, 0, 0, 0, 2, 0, 0, 0}, 0xFE, {}},
    {"diagnostic bus 31", 0x31, {0x01, 0x03, 0x04, 0x02, 0xA0, 0x28, 0, 0, 0, 0, 0xAA, 0xBB}, 0xFE, {}},
    {"diagnostic bus 33", 0x33, {0x01, 0xB2, 0xA1, 0x00, 0x00, 0x01, 0x02, 0x03, 0x00, 0x00}, 0xFE, {}},
    {"diagnostic bus 35", 0x35, {0x00, 0x00, 0xAA}, 0xFE, {}},
    {"diagnostic bus 36", 0x36, {0x01}, 0xFE, {}},
    {"diagnostic bus 3A", 0x3A, {}, 0xFE, {}},
    {"diagnostic bus 3B", 0x3B, {}, 0xFE, {}},
    {"diagnostic bus 3D", 0x3D, {}, 0xFE, {}},
    {"diagnostic bus 3E", 0x3E, {0x01, 0x02}, 0xFE, {}},
    // Last: the controller then restarts into its bootloader.
    {"start bootloader", 0x06, {}, 0xFE, {}},
};

// The loop keeps going after a mismatch and names the failing case.
TEST_F(ReplyTest, EveryCommandAnswersWithItsGoldenReply)
{
    for (const GoldenCase& c : kGolden) {
        // Resets the state so that writes of earlier cases, such as 0xA1 or 0x4D, do not leak into
        // later ones.
        controller().setState(ControllerState::standard());
        EXPECT_EQ(host().request(c.code, c.request), replyBytes(c.replyCode, c.reply)) << c.name;
    }
}

TEST_F(ReplyTest, BootloaderFramesGoUnansweredAndUnknownCommandsAreRejected)
{
    // 0x01, 0x02 and 0x09 reach the bootloader table's handlers, which stay silent outside
    // bootloader mode; 0x0A and 0x0B are in no table, and the fallback handler drops every 'T'
    // frame.
    for (uint8_t code : {0x01, 0x02, 0x09, 0x0A, 0x0B})
        EXPECT_FALSE(host().exchange('T', code).has_value()) << int(code);
    // 0x77 is in no table, so the fallback handler answers FF 00 01 directly; this bypasses
    // Controller::handle, and no violation is recorded.
    EXPECT_EQ(host().request(0x77), (Bytes{0x4D, 0x06, 0xFF, 0x00, 0x01, 0xB5}));
}

// Writes are applied in order and each must be acknowledged; then one query runs, whose payload
// must equal expected.
struct RoundTrip {
    const char* name;
    std::vector<std::pair<uint8_t, Bytes>> writes;
    uint8_t queryCode;
    Bytes query;
    Bytes expected;
};

// In 0xA8 replies, byte 0 is the channel and bytes 5 to 8 hold the rating. Writing 0x07 with 0xA2
// reads back as 0x1B58 = 7000 mA, 0xA1 sets byte 1, and 0xA3 sets bytes 9 to 12.
const RoundTrip kRoundTrips[] = {
    {"lower threshold reads back as the rating in mA", {{0xA2, {0x01, 0x07}}}, 0xA8, {0x01},
     {0x01, 0x32, 0, 0, 0, 0x58, 0x1B, 0, 0, 0x00, 0x12, 0x7A, 0x00}},
    {"max current", {{0xA1, {0x02, 0x19}}}, 0xA8, {0x02},
     {0x02, 0x19, 0, 0, 0, 0xA0, 0x0F, 0, 0, 0x00, 0xD4, 0x30, 0x00}},
    {"upper threshold", {{0xA3, {0x03, 0x78, 0x56, 0x34, 0x12}}}, 0xA8, {0x03},
     {0x03, 0x14, 0, 0, 0, 0xA0, 0x0F, 0, 0, 0x78, 0x56, 0x34, 0x12}},
    {"three-wire wiring lands in the hardware block", {{0xAD, {0x00, 0x03, 0x01}}, {0xAD, {0x01, 0x04, 0x01}}}, 0x1A,
     {31}, concat({0, 0, 0, 0, 0x03, 0x01, 0x04, 0x01, 0x02, 0x04, 0x02, 0x03}, kErased20)},
    {"factory restore keeps the hardware block", {{0xAD, {0x00, 0x03, 0x01}}, {0x4D, {}}}, 0x1A, {31},
     concat({0, 0, 0, 0, 0x03, 0x01, 0x02, 0x05, 0x02, 0x04, 0x02, 0x03}, kErased20)},
    {"factory restore brings the fuse ratings back", {{0xA1, {0x02, 0x19}}, {0xA2, {0x02, 0x07}}, {0x4D, {}}},
     0xA8, {0x02}, {0x02, 0x14, 0, 0, 0, 0xA0, 0x0F, 0, 0, 0x00, 0xD4, 0x30, 0x00}},
    {"factory restore brings the filters back", {{0x4C, {0x01, 9, 0x08, 100, 50, 0, 0}}, {0x4D, {}}}, 0x4B, {9},
     filterReply(9, {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0})},
    {"re-arming keeps the stored filters", {{0x4C, {0x01, 33, 0x08, 80, 80, 0, 0}}, {0x49, {}}}, 0x4B, {33},
     filterReply(33, {0, 0, 4, 0, 0, 0, 0, 80, 80, 0, 0})},
    {"vehicle and datapack", {{0x4E, {1, 0, 0, 0, 2, 0, 0, 0}}}, 0x4F, {}, {1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0}},
    {"memory block", {{0x1B, concat({5}, Bytes(32, 0x5A))}}, 0x1A, {5}, Bytes(32, 0x5A)},
    {"device memory write", {{0x08, concat({6}, Bytes(32, 0x11))}}, 0x1A, {6}, Bytes(32, 0x11)},
};

// Three-wire writes land at bytes 4 to 7 of block 31, two bytes per channel: channel 0 at 4 and 5,
// channel 1 at 6 and 7. Factory restore leaves them there.
TEST_F(ReplyTest, WrittenStateReadsBack)
{
    for (const RoundTrip& c : kRoundTrips) {
        controller().setState(ControllerState::standard());
        for (const auto& [code, payload] : c.writes)
            ASSERT_EQ(host().request(code, payload), replyBytes(0xFE)) << c.name;
        EXPECT_EQ(host().request(c.queryCode, c.query), replyBytes(c.queryCode, c.expected)) << c.name;
    }
}

// Block 31's byte 0 becomes productId and its byte 4 becomes channel 0's wiring; both are read
// from the state rather than from a reply.
TEST_F(ReplyTest, WritingTheHardwareBlockChangesProductAndWiring)
{
    Bytes block = concat({0x04, 0x00, 0x00, 0x00, 0x03, 0x01, 0x02, 0x05, 0x02, 0x04, 0x02, 0x03}, kErased20);
    ASSERT_EQ(host().request(0x1B, concat({31}, block)), replyBytes(0xFE));
    const ControllerState s = controller().state();
    EXPECT_EQ(s.productId, 4u);
    EXPECT_EQ(s.wiring[0].wiring, 3);
}

TEST_F(ReplyTest, DisableOutputSwitchesTheAddressedOutputOnly)
{
    // Payload byte 0x05 disables element 2 only. The golden case names 0x03 output 0, and 0x02 and
    // 0x07 are rejected as malformed.
    ASSERT_EQ(host().request(0x13, {0x05, 0x00}), replyBytes(0xFE));
    EXPECT_EQ(controller().state().outputDisabled, (std::array<bool, 4>{false, false, true, false}));
    // Factory restore re-enables every output.
    ASSERT_EQ(host().request(0x4D), replyBytes(0xFE));
    EXPECT_EQ(controller().state().outputDisabled, (std::array<bool, 4>{}));
}

// Tripped state 1 and a 31000 mA peak are set directly; 31000 = 0x7918 reads back as 18 79 00 00.
TEST_F(ReplyTest, FuseResetClearsATrippedFuse)
{
    controller().update([](ControllerState& s) {
        s.fuses[1].state = 1;
        s.fuses[1].peakMa = 31000;
    });
    EXPECT_EQ(host().request(0xA5, {0x01}), replyBytes(0xA5, {0x01, 0x01}));
    EXPECT_EQ(host().request(0xA6, {0x01}), replyBytes(0xA6, {0x01, 0x18, 0x79, 0x00, 0x00}));
    // A fuse reset on channel 1 clears both the state and the peak of that channel.
    ASSERT_EQ(host().request(0xA0, {0x01}), replyBytes(0xFE));
    EXPECT_EQ(host().request(0xA5, {0x01}), replyBytes(0xA5, {0x01, 0x00}));
    EXPECT_EQ(host().request(0xA6, {0x01}), replyBytes(0xA6, {0x01, 0, 0, 0, 0}));
}

// Each value checks byte order or sign: -200 is 0xFF38 and goes out as 38 FF, 12051 = 0x2F13 goes
// out as 13 2F after the input byte, and 0x01020304 goes out as 04 03 02 01.
TEST_F(ReplyTest, SignedAndWideValuesGoLittleEndian)
{
    controller().update([](ControllerState& s) {
        s.temperature = -200;
        s.adcMv[0] = 12051;
        s.statusWord = 0x00012345;
        s.fuses[3].averageMa = 0x01020304;
        s.untriggeredFilters = {11, 43};
        s.faultCode = 8;
        s.selfTestResult = 6;
        s.kLineStates = {0, 3};
    });
    EXPECT_EQ(host().request(0x1E), replyBytes(0x1E, {0x38, 0xFF}));
    EXPECT_EQ(host().request(0x12, {0x00}), replyBytes(0x12, {0x00, 0x13, 0x2F, 0x00, 0x00}));
    EXPECT_EQ(host().request(0x0C), replyBytes(0x0C, {0x45, 0x23, 0x01, 0x00}));
    EXPECT_EQ(host().request(0xA4, {0x03}), replyBytes(0xA4, {0x03, 0x04, 0x03, 0x02, 0x01}));
    EXPECT_EQ(host().request(0x92), replyBytes(0x92, {0x08}));
    // The untriggered-filter reply is a count followed by the filter numbers.
    EXPECT_EQ(host().request(0x91), replyBytes(0x91, {0x02, 11, 43}));
    // A nonzero self-test result turns the acknowledged 0x90 into an error reply ending in that
    // result, 6.
    EXPECT_EQ(host().request(0x90, {0x02}), replyBytes(0xFF, {0x00, 0x12, 0x06}));
    EXPECT_EQ(host().request(0x30), replyBytes(0x30, {0x00, 0x03}));
}

TEST_F(ReplyTest, FactoryRestoreClearsAConfigurationFault)
{
    controller().update([](ControllerState& s) {
        s.faultCode = 8;
        s.untriggeredFilters = {11, 43};
    });
    ASSERT_EQ(host().request(0x92), replyBytes(0x92, {0x08}));
    ASSERT_EQ(host().request(0x4D), replyBytes(0xFE));
    EXPECT_EQ(host().request(0x92), replyBytes(0x92, {0x00}));
    EXPECT_EQ(host().request(0x91), replyBytes(0x91, {0x00}));
}

// A request that must get the invalid-command error FF 00 01 and change nothing.
struct Malformed {
    uint8_t code;
    Bytes payload;
};

// Each entry breaks one rule. Some have a missing or extra payload, some an index past its range
// (fuse channel 4, filter 64, block 32, output byte 0x07), and some a wrong length (a 31-byte
// block, or three bytes for 0x4E where eight are written).
const Malformed kMalformed[] = {
    {0x4C, {}},
    {0x4C, concat({9}, Bytes(18, 0))},
    {0x4C, {0x01, 64, 0x00}},
    {0x4C, {0x01, 9, 0x20}},
    {0x4C, {0x01, 9, 0x08, 100, 50}},
    {0x4C, {0x01, 9, 0x01, 2, 0xFF}},
    {0x4C, {0x02, 9, 0x01, 2}},
    {0x4B, {64}},
    {0x4B, {}},
    {0xA8, {0x04}},
    {0xA8, {}},
    {0xA2, {0x00}},
    {0xA3, {0x00, 1, 2, 3}},
    {0xA7, {0x04}},
    {0x13, {0x07, 0x00}},
    {0x13, {0x02, 0x00}},
    {0xAD, {0x04, 0x03, 0x01}},
    {0x1A, {32}},
    {0x1B, concat({32}, Bytes(32, 0))},
    {0x1B, concat({0}, Bytes(31, 0))},
    {0x12, {0x08}},
    {0x09, {0x05}},
    {0x19, Bytes(63, 0)},
    {0x14, {0x00}},
    {0x4E, {1, 2, 3}},
};

TEST_F(ReplyTest, MalformedRequestsAreRejectedAndChangeNothing)
{
    // Each malformed request records one violation, because Controller::handle reports every
    // invalid-command reply that no injection caused.
    expectViolations();
    const ControllerState before = controller().state();
    for (const Malformed& m : kMalformed) {
        // Cleared before each request, so the size check counts only this request's violation.
        Simulator::instance().clearRecords();
        EXPECT_EQ(host().request(m.code, m.payload), replyBytes(0xFF, {0x00, 0x01})) << std::hex << int(m.code);
        EXPECT_EQ(Simulator::instance().violations().size(), 1u) << std::hex << int(m.code);
    }
    // Only the parts the malformed writes aim at are compared: filters (0x4C), memory (0x1B),
    // outputs (0x13) and fuse 0's rating (0xA2 on channel 0).
    const ControllerState after = controller().state();
    EXPECT_EQ(after.filters, before.filters);
    EXPECT_EQ(after.memory, before.memory);
    EXPECT_EQ(after.outputDisabled, before.outputDisabled);
    EXPECT_EQ(after.fuses[0].ratingMa, before.fuses[0].ratingMa);
}

} // namespace
} // namespace vucansim::testing
