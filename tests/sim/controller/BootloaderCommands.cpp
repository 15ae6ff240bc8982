/*
 * Builds the bootloader's 'T' command table of reset, version and state. Each handler returns
 * std::nullopt unless the boot mode is Bootloader, so these frames go unanswered while the
 * application runs. Any request that carries a payload gets Reply::invalid().
 */
#include "tests/sim/controller/BootloaderCommands.h"

#include "tests/sim/controller/Reply.h"

namespace vucansim {

namespace {

bool inBootloader(const ControllerState& s)
{
    return s.boot.mode == BootState::Mode::Bootloader;
}

std::optional<Frame> reset(ControllerState& s, const Frame& req)
{
    if (!inBootloader(s))
        return std::nullopt;
    // Acknowledges without touching the state; the restart that follows an acknowledged reset is
    // not done here.
    return req.payload.empty() ? Reply::ack() : Reply::invalid();
}

std::optional<Frame> version(ControllerState& s, const Frame& req)
{
    if (!inBootloader(s))
        return std::nullopt;
    if (!req.payload.empty())
        return Reply::invalid();
    return Reply::data(req.code, {s.boot.version.begin(), s.boot.version.end()});
}

std::optional<Frame> state(ControllerState& s, const Frame& req)
{
    if (!inBootloader(s))
        return std::nullopt;
    if (!req.payload.empty())
        return Reply::invalid();
    return Reply::data(req.code, {s.boot.state()});
}

} // namespace

const std::vector<CommandEntry>& BootloaderCommands::entries()
{
    static const std::vector<CommandEntry> table{
        {'T', 0x01, &reset},
        {'T', 0x02, &version},
        {'T', 0x09, &state},
    };
    return table;
}

} // namespace vucansim
