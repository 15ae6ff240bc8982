/*
 * Four status queries, none of which takes a payload; any payload is answered with the
 * invalid-command error. Each reply carries the request's code and one field of ControllerState:
 * the fault code, the untriggered filter list, the last EEPROM error, or the 32-bit status word.
 * entries() maps them to 'S' codes 0x0C, 0x91, 0x92 and 0xF8.
 */
#include "tests/sim/controller/StatusCommands.h"

#include "tests/sim/controller/Reply.h"

#include <algorithm>

namespace vucansim {

namespace {

std::optional<Frame> configurationFault(ControllerState& s, const Frame& req)
{
    if (!req.payload.empty())
        return Reply::invalid();
    return Reply::data(req.code, {s.faultCode});
}

// [count][filter numbers]; a list longer than a byte can count is cut at 255.
std::optional<Frame> untriggeredFilters(ControllerState& s, const Frame& req)
{
    if (!req.payload.empty())
        return Reply::invalid();
    // For example 300 untriggered filters reply with a count of 255 followed by the first 255
    // filter numbers.
    const size_t n = std::min<size_t>(s.untriggeredFilters.size(), 255);
    std::vector<uint8_t> p{static_cast<uint8_t>(n)};
    p.insert(p.end(), s.untriggeredFilters.begin(), s.untriggeredFilters.begin() + static_cast<long>(n));
    return Reply::data(req.code, p);
}

std::optional<Frame> lastEepromError(ControllerState& s, const Frame& req)
{
    if (!req.payload.empty())
        return Reply::invalid();
    return Reply::data(req.code, {s.lastEepromError});
}

std::optional<Frame> status(ControllerState& s, const Frame& req)
{
    if (!req.payload.empty())
        return Reply::invalid();
    std::vector<uint8_t> p;
    // Four bytes, low byte first.
    Reply::putLe32(p, s.statusWord);
    return Reply::data(req.code, p);
}

} // namespace

const std::vector<CommandEntry>& StatusCommands::entries()
{
    static const std::vector<CommandEntry> table{
        {'S', 0x0C, &status},
        {'S', 0x91, &untriggeredFilters},
        {'S', 0x92, &configurationFault},
        {'S', 0xF8, &lastEepromError},
    };
    return table;
}

} // namespace vucansim
