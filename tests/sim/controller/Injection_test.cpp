// Command faults: matched by type, code and count, applied to the hit replies, the rest untouched.
#include "tests/sim/controller/ControllerHostTest.h"

#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>

namespace vucansim::testing {
namespace {

using InjectionTest = ControllerHostTest;

struct FaultCase {
    const char* name;
    CommandInjection injection;
    uint8_t code;
    Bytes request;
    std::optional<Bytes> faulty; // reply of the hit request; nothing = no reply
};

// The ten-byte payload of the standard state's 0x14 reply, reused for the wrong-code and
// short-payload cases.
const Bytes kVersions{0x00, 0x23, 0x00, 0x03, 0x00, 0x1C, 0x00, 0x00, 0x14, 0x00};

// Every case fires on the second matching request; short payload drops the last of the ten bytes,
// and wrong channel echo answers a channel 2 query as channel 3.
const FaultCase kFaults[] = {
    {"silence", CommandInjection::silence(0x92, 2), 0x92, {}, std::nullopt},
    {"error reply", CommandInjection::errorReply(0x14, 5, 2), 0x14, {}, replyBytes(0xFF, {0x00, 0x05})},
    {"eeprom error reply", CommandInjection::errorReply(0x4B, 19, 2), 0x4B, {32}, replyBytes(0xFF, {0x00, 0x13})},
    {"wrong code", CommandInjection::wrongCode(0x14, 0x15, 2), 0x14, {}, replyBytes(0x15, kVersions)},
    {"short payload", CommandInjection::shortPayload(0x14, 9, 2), 0x14, {},
     replyBytes(0x14, Bytes(kVersions.begin(), kVersions.end() - 1))},
    {"wrong channel echo", CommandInjection::wrongChannel(0xA8, 3, 2), 0xA8, {0x02},
     replyBytes(0xA8, {0x03, 0x14, 0, 0, 0, 0xA0, 0x0F, 0, 0, 0x00, 0xD4, 0x30, 0x00})},
};

TEST_F(InjectionTest, OnlyTheNthRequestIsHit)
{
    for (const FaultCase& c : kFaults) {
        // Each case starts from a fresh standard state so that earlier cases' counts and
        // injections do not carry over.
        controller().setState(ControllerState::standard());
        controller().inject(c.injection);
        const Bytes normal = host().request(c.code, c.request);
        EXPECT_EQ(normal[2], c.code) << c.name;
        // exchange rather than request, because a silenced case yields no reply and request would
        // throw.
        EXPECT_EQ(host().exchange('S', c.code, c.request), c.faulty) << c.name;
        // The third reply equals the first, so the fault hit only the second request.
        EXPECT_EQ(host().request(c.code, c.request), normal) << c.name;
    }
}

TEST_F(InjectionTest, SilenceCostsTheReadTimeOutInVirtualTime)
{
    controller().inject(CommandInjection::silence(0x12));
    const int64_t before = Simulator::nowMillis();
    EXPECT_FALSE(host().exchange('S', 0x12, {0x00}).has_value());
    // The silent exchange must advance the simulator's virtual clock by at least the host's read
    // time-out.
    EXPECT_GE(Simulator::nowMillis() - before, TestHost::kReadTimeoutMs);
    EXPECT_EQ(host().request(0x12, {0x00}), replyBytes(0x12, {0x00, 0x38, 0x31, 0x00, 0x00}));
}

TEST_F(InjectionTest, RejectedSettersAreNotCarriedOut)
{
    controller().inject(CommandInjection::errorReply(0xA2, 5));
    controller().inject(CommandInjection::silence(0x4C));
    EXPECT_EQ(host().request(0xA2, {0x00, 0x07}), replyBytes(0xFF, {0x00, 0x05}));
    // Neither the refused rating of 7 A nor the silenced 0x4C request may change state, checked on
    // the next two lines.
    EXPECT_FALSE(host().exchange('S', 0x4C, {0x01, 9, 0x08, 1, 2, 0, 0}).has_value());
    EXPECT_EQ(controller().state().fuses[0].ratingMa, 10000u);
    EXPECT_EQ(controller().state().filters[9].d, 0);
    // The resend goes through.
    EXPECT_EQ(host().request(0xA2, {0x00, 0x07}), replyBytes(0xFE));
    // Once no fault is left, the same request sets 7 A, stored as 7000 mA.
    EXPECT_EQ(controller().state().fuses[0].ratingMa, 7000u);
}

TEST_F(InjectionTest, EepromErrorLeavesItsCodeForTheEepromQuery)
{
    CommandInjection inj = CommandInjection::errorReply(0xA0, 19);
    inj.eepromError = 9;
    controller().inject(inj);
    // Frame 'M' (0x4D), length 6, code FF, [00][19 = 0x13], and the XOR checksum 4D^06^FF^00^13 =
    // A7.
    EXPECT_EQ(host().request(0xA0, {0x00}), (Bytes{0x4D, 0x06, 0xFF, 0x00, 0x13, 0xA7}));
    EXPECT_EQ(host().request(0xF8), replyBytes(0xF8, {0x09}));
}

TEST_F(InjectionTest, OtherErrorCodesLeaveTheEepromErrorAlone)
{
    controller().inject(CommandInjection::errorReply(0xA0, 4));
    EXPECT_EQ(host().request(0xA0, {0x00}), replyBytes(0xFF, {0x00, 0x04}));
    // Link error 4 leaves the last EEPROM error at 0 even though eepromError was not set here.
    EXPECT_EQ(host().request(0xF8), replyBytes(0xF8, {0x00}));
}

TEST_F(InjectionTest, ForeverFromTheNthOn)
{
    // The first request is answered normally; every one from the second on gets error 19 until the
    // injections are cleared.
    controller().inject(CommandInjection::errorReply(0x92, 19, 2, vucansim::kForever));
    EXPECT_EQ(host().request(0x92), replyBytes(0x92, {0x00}));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(host().request(0x92), replyBytes(0xFF, {0x00, 0x13}));
    controller().clearInjections();
    EXPECT_EQ(host().request(0x92), replyBytes(0x92, {0x00}));
}

TEST_F(InjectionTest, ACountOfZeroIsRefused)
{
    // Zero once meant "for ever" here; now it would be a fault that never fires.
    const std::pair<int, int> counts[] = {{0, 1}, {1, 0}, {1, -2}, {-1, 1}};
    for (const auto& [nth, times] : counts)
        EXPECT_THROW(CommandInjection::silence(0x14, nth, times), std::invalid_argument) << nth << "*" << times;
}

struct CountCase {
    int nth;
    int times;
    // One character per request in a row of six: '.' answered, 'x' silenced.
    const char* hit; // of six requests in a row: 'x' is hit
};

const CountCase kCounts[] = {
    {1, 1, "x....."},
    {2, 1, ".x...."},
    {2, 3, ".xxx.."},
    {3, vucansim::kForever, "..xxxx"},
    {1, vucansim::kForever, "xxxxxx"},
};

// Runs every count case twice: once as a wire fault and once as a controller injection.
class CountTest : public ControllerHostTest, public ::testing::WithParamInterface<std::tuple<CountCase, bool>> {};

// The wire's faults and the controller's count in the same words: the same nth and times hit the same requests.
TEST_P(CountTest, WireAndControllerFaultsCountAlike)
{
    const auto& [c, onTheWire] = GetParam();
    if (onTheWire) {
        ReplyFault silent;
        silent.silent = true;
        // The wire fault uses the same nth and times through a Match on type 'S', code 0x92.
        sim().injectReply(Match{'S', 0x92, c.nth, c.times}, silent);
    } else {
        controller().inject(CommandInjection::silence(0x92, c.nth, c.times));
    }
    std::string seen;
    for (int i = 0; i < 6; ++i)
        seen += host().exchange('S', 0x92).has_value() ? '.' : 'x';
    EXPECT_EQ(seen, c.hit);
}

INSTANTIATE_TEST_SUITE_P(Counts, CountTest, ::testing::Combine(::testing::ValuesIn(kCounts), ::testing::Bool()));

TEST_F(InjectionTest, ConsecutiveTimesThenNormal)
{
    controller().inject(CommandInjection::silence(0x14, 1, 3));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(host().exchange('S', 0x14).has_value());
    EXPECT_EQ(host().request(0x14), replyBytes(0x14, kVersions));
}

// Two 0xA8 requests are sent before the injection, so they must not count toward its nth.
TEST_F(InjectionTest, OccurrencesCountFromTheInjectionAndPerCode)
{
    host().request(0xA8, {0x00});
    host().request(0xA8, {0x00});
    controller().inject(CommandInjection::wrongChannel(0xA8, 1, 1));
    EXPECT_EQ(host().request(0xA5, {0x00}), replyBytes(0xA5, {0x00, 0x00}));
    // The injection with nth 1 hits the next 0xA8 request, not the third overall, and the 0xA5
    // request in between does not count toward it; reply byte 3 then echoes channel 1 instead of
    // 0.
    EXPECT_EQ(host().request(0xA8, {0x00})[3], 0x01);
    // The controller's own request counter still counts all three 0xA8 requests, the hit one
    // included.
    EXPECT_EQ(controller().requests('S', 0xA8), 3u);
    EXPECT_EQ(controller().requests('S', 0xA5), 1u);
}

TEST_F(InjectionTest, ATypeMismatchDoesNotHit)
{
    CommandInjection inj = CommandInjection::errorReply(0x14, 5);
    inj.type = 'T';
    controller().inject(inj);
    // With type 'T' the injection does not match an 'S' request, so the normal version reply comes
    // back.
    EXPECT_EQ(host().request(0x14), replyBytes(0x14, kVersions));
}

} // namespace
} // namespace vucansim::testing
