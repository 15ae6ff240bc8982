/*
 * Registers the diagnostic commands of the 'S' channel: each entry binds a command code to a
 * handler that first checks the request's payload length, answering invalid when it is wrong, and
 * then replies from fields of ControllerState. Tests steer the replies by setting kLineStates,
 * diagBusError, diagBusValue, blinkCode and selfTestResult before sending. Handlers never change
 * the state; the outcome lives only in the reply.
 */
#include "tests/sim/controller/DiagnosticCommands.h"

#include "tests/sim/controller/Reply.h"

namespace vucansim {

namespace {

constexpr uint8_t kSelfTestFailed = 18;
constexpr uint8_t kSelfTestMode = 0x02;
// Reason code sent when the mode byte is anything but kSelfTestMode, whatever selfTestResult
// holds.
constexpr uint8_t kSelfTestInvalidMode = 7;

std::optional<Frame> kLine(ControllerState& s, const Frame& req)
{
    if (!req.payload.empty())
        return Reply::invalid();
    // Both K-line states go back in order, index 0 first; codes 0x30 and 0x82 share this handler.
    return Reply::data(req.code, {s.kLineStates[0], s.kLineStates[1]});
}

// Requests the bus takes without an answer of its own: acknowledged once their length is right.
template <size_t MinSize, size_t MaxSize>
std::optional<Frame> accept(ControllerState&, const Frame& req)
{
    // Both bounds are inclusive: accept<10, 10> takes exactly ten bytes, and accept<0, 0> only an
    // empty payload.
    if (req.payload.size() < MinSize || req.payload.size() > MaxSize)
        return Reply::invalid();
    return Reply::ack();
}

// Used as MaxSize where only a minimum length is checked.
constexpr size_t kUnbounded = 255;

// The bus reports its outcome as a link error (no device on the bus: receive time-out).
std::optional<Frame> busQuery(ControllerState& s, const Frame& req)
{
    if (req.payload.size() != 7)
        return Reply::invalid();
    // A nonzero diagBusError replaces the data reply with an error frame carrying that code.
    if (s.diagBusError != 0)
        return Reply::error(s.diagBusError);
    return Reply::data(req.code, {0x01});
}

std::optional<Frame> busValue(ControllerState& s, const Frame& req)
{
    if (!req.payload.empty())
        return Reply::invalid();
    std::vector<uint8_t> p;
    // Two bytes, low byte first.
    Reply::putLe16(p, s.diagBusValue);
    return Reply::data(req.code, p);
}

std::optional<Frame> blinkCode(ControllerState& s, const Frame& req)
{
    if (!req.payload.empty())
        return Reply::invalid();
    return Reply::data(req.code, {s.blinkCode});
}

// A failed test answers FF [00][18][reason].
std::optional<Frame> selfTest(ControllerState& s, const Frame& req)
{
    if (req.payload.size() != 1)
        return Reply::invalid();
    // The mode is checked before selfTestResult, so a wrong mode fails even when the test result
    // is 0.
    if (req.payload[0] != kSelfTestMode)
        return Reply::data(Reply::kError, {0x00, kSelfTestFailed, kSelfTestInvalidMode});
    if (s.selfTestResult != 0)
        return Reply::data(Reply::kError, {0x00, kSelfTestFailed, s.selfTestResult});
    return Reply::ack();
}

} // namespace

const std::vector<CommandEntry>& DiagnosticCommands::entries()
{
    // Built on the first call and returned by reference afterwards.
    static const std::vector<CommandEntry> table{
        {'S', 0x30, &kLine},
        {'S', 0x31, &accept<10, kUnbounded>},
        {'S', 0x32, &busQuery},
        {'S', 0x33, &accept<10, 10>},
        {'S', 0x35, &accept<2, kUnbounded>},
        {'S', 0x36, &accept<1, 1>},
        {'S', 0x3A, &accept<0, 0>},
        {'S', 0x3B, &accept<0, 0>},
        {'S', 0x3C, &busValue},
        {'S', 0x3D, &accept<0, 0>},
        {'S', 0x3E, &accept<2, 2>},
        {'S', 0x3F, &blinkCode},
        {'S', 0x82, &kLine},
        {'S', 0x90, &selfTest},
    };
    return table;
}

} // namespace vucansim
