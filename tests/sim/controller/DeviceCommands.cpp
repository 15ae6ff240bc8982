/*
 * Handles the 'S' device commands that read or change the application-mode ControllerState. Each
 * handler checks the payload length, and the channel where one is given, answering Reply::invalid
 * on a mismatch. Otherwise it returns a stored record with the request's code, or changes the
 * state and acknowledges. entries holds the code-to-handler table, built on first use.
 */
#include "tests/sim/controller/DeviceCommands.h"

#include "tests/sim/controller/Reply.h"

namespace vucansim {

namespace {

// disableOutput addresses channels 0-3 as selectors 3-6; threeWireConfiguration takes the channel
// number itself.
constexpr uint8_t kFirstOutputSelector = 3; // outputs are addressed as channel + 3

std::optional<Frame> versions(ControllerState& s, const Frame& req)
{
    if (!req.payload.empty())
        return Reply::invalid();
    return Reply::data(req.code, {s.versions.begin(), s.versions.end()});
}

std::optional<Frame> datapackInformation(ControllerState& s, const Frame& req)
{
    if (!req.payload.empty())
        return Reply::invalid();
    return Reply::data(req.code, {s.datapackInfo.begin(), s.datapackInfo.end()});
}

// Stores both selections where the datapack query reports them back.
std::optional<Frame> setVehicleAndDatapack(ControllerState& s, const Frame& req)
{
    // Eight bytes fill bytes 0-7 of the record; bytes 8-11, the datapack version, are left as they
    // were.
    if (req.payload.size() != 8)
        return Reply::invalid();
    for (size_t i = 0; i < 8; ++i)
        s.datapackInfo[i] = req.payload[i];
    return Reply::ack();
}

std::optional<Frame> temperature(ControllerState& s, const Frame& req)
{
    if (!req.payload.empty())
        return Reply::invalid();
    std::vector<uint8_t> p;
    // Sends the 16 bits of the signed value, so -550 (-5.50 °C) goes out as 0xFDDE.
    Reply::putLe16(p, static_cast<uint16_t>(s.temperature));
    return Reply::data(req.code, p);
}

// [channel + 3][on]: 0 switches the output off, anything else on again.
std::optional<Frame> disableOutput(ControllerState& s, const Frame& req)
{
    if (req.payload.size() != 2 || req.payload[0] < kFirstOutputSelector ||
        req.payload[0] >= kFirstOutputSelector + ControllerState::kChannels)
        return Reply::invalid();
    // [5][0] switches channel 2 off, and [5][1] switches it back on.
    s.outputDisabled[req.payload[0] - kFirstOutputSelector] = req.payload[1] == 0;
    return Reply::ack();
}

// [channel][wiring][code]; mirrored into the hardware block, where the tool reads the three-wire mode back.
std::optional<Frame> threeWireConfiguration(ControllerState& s, const Frame& req)
{
    if (req.payload.size() != 3 || req.payload[0] >= ControllerState::kChannels)
        return Reply::invalid();
    // The wiring value is stored without a check. Channel 1 lands in bytes 6 and 7 of block 31.
    s.wiring[req.payload[0]] = ControllerState::Wiring{req.payload[1], req.payload[2]};
    s.syncHardwareBlock();
    return Reply::ack();
}

} // namespace

const std::vector<CommandEntry>& DeviceCommands::entries()
{
    static const std::vector<CommandEntry> table{
        {'S', 0x13, &disableOutput},
        {'S', 0x14, &versions},
        {'S', 0x1E, &temperature},
        {'S', 0x4E, &setVehicleAndDatapack},
        {'S', 0x4F, &datapackInformation},
        {'S', 0xAD, &threeWireConfiguration},
    };
    return table;
}

} // namespace vucansim
