// Hostile controller replies to the connection steps, the configuration load and the write-out, through the real
// HID port, link and command set: replies made up from the input alone, or the simulated controller with stored
// values and replies that the input spoils. The fault check keeps at most 64 untriggered entries, every command
// that goes out is well formed, a write-out that returns has written every change, and failures are the
// library's exceptions.
#include "app/config/ConnectedDevice.h"
#include "app/config/DeviceConfiguration.h"
#include "link/CHIDPort.h"
#include "link/vuCANInterface.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzDevice.h"
#include "tests/fuzz/QuietLog.h"
#include "tests/sim/controller/Controller.h"
#include "tests/sim/controller/ControllerState.h"
#include "util/Throwable.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

using fuzzsupport::FuzzDevice;
using vucansim::Frame;
using vucansim::Simulator;

namespace {

const uint8_t kFilterRecordsCommand = 0x4C;

// The controller's answer to one request, as the input says; an input that has run out answers with an error.
std::optional<Frame> reply(FuzzedDataProvider& in, const Frame& request)
{
    if (in.remaining_bytes() == 0)
        return Simulator::errorReply(1);
    const uint8_t kind = in.ConsumeIntegral<uint8_t>();
    switch (kind % 8) {
    case 0:
        return Simulator::ack();
    case 1:
        return Simulator::errorReply(in.ConsumeIntegral<uint8_t>());
    case 2:
        return std::nullopt;
    case 3: {
        const uint8_t code = in.ConsumeIntegral<uint8_t>();
        return Simulator::reply(code, in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 251)));
    }
    default: // the request's own code, the usual success
        return Simulator::reply(request.code, in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 96)));
    }
}

// The simulated controller in the factory state of some product, with stored values and replies the input
// spoils.
void hostileController(FuzzedDataProvider& in)
{
    using vucansim::ControllerState;
    ControllerState state = ControllerState::forProduct(in.ConsumeIntegralInRange<uint32_t>(0, 12));
    // Every kind of fault code, the list of untriggered filters above all (up to 250 where 64 fit: with its count
    // byte, as many as one reply frame holds).
    static const int kFaultCodes[] = {0, 8, 1, 3, 6, 7, 9, -1};
    const int faultCode = kFaultCodes[in.ConsumeIntegralInRange<size_t>(0, 7)];
    state.faultCode = faultCode >= 0 ? static_cast<uint8_t>(faultCode) : in.ConsumeIntegral<uint8_t>();
    if (state.faultCode == 8)
        state.untriggeredFilters = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 250));
    const int spoiled = in.ConsumeIntegralInRange<int>(0, 8);
    for (int i = 0; i < spoiled; ++i) {
        switch (in.ConsumeIntegralInRange<int>(0, 2)) {
        case 0: {
            ControllerState::Filter& f = state.filters[in.ConsumeIntegralInRange<size_t>(0, ControllerState::kFilters - 1)];
            f.a = in.ConsumeIntegral<uint8_t>();
            f.b = in.ConsumeIntegral<uint8_t>();
            f.c = in.ConsumeIntegral<int32_t>();
            f.d = in.ConsumeIntegral<int32_t>();
            f.e = in.ConsumeIntegral<uint8_t>();
            break;
        }
        case 1: {
            const std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(ControllerState::kBlockSize);
            std::copy(bytes.begin(), bytes.end(), state.memory[ControllerState::kHardwareBlock].begin());
            break;
        }
        default: {
            const std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(state.versions.size());
            std::copy(bytes.begin(), bytes.end(), state.versions.begin());
            break;
        }
        }
    }
    vucansim::Controller::instance().setState(state);

    const int faults = in.ConsumeIntegralInRange<int>(0, 4);
    for (int i = 0; i < faults; ++i) {
        vucansim::Match match;
        match.nth = in.ConsumeIntegralInRange<int>(1, 80);
        vucansim::ReplyFault fault;
        switch (in.ConsumeIntegralInRange<int>(0, 7)) {
        case 0: fault.silent = true; break;
        case 1: fault.linkError = in.ConsumeIntegral<uint8_t>(); break;
        case 2: fault.code = in.ConsumeIntegral<uint8_t>(); break;
        case 3: fault.payloadBytes = in.ConsumeIntegralInRange<size_t>(0, 40); break;
        case 4: fault.extraPayload = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(1, 16)); break;
        case 5: fault.checksumXor = in.ConsumeIntegral<uint8_t>(); break;
        case 6: fault.leading = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(1, 8)); break;
        default: fault.raw = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 40)); break;
        }
        Simulator::instance().injectReply(match, fault);
    }
}

// Every filter-record command: [count <= 8] then count records [number][mask of A-E][present values], in at most
// 64 bytes.
void requireWellFormedRecords()
{
    for (const vucansim::HostFrame& f : Simulator::instance().hostFrames()) {
        if (f.frame.type != 'S' || f.frame.code != kFilterRecordsCommand)
            continue;
        const std::vector<uint8_t>& p = f.frame.payload;
        FUZZ_REQUIRE(!p.empty() && p.size() <= 64, "filter-record payload of %zu bytes", p.size());
        FUZZ_REQUIRE(p[0] >= 1 && p[0] <= 8, "%u filter records in one command", p[0]);
        size_t at = 1;
        for (unsigned r = 0; r < p[0]; ++r) {
            FUZZ_REQUIRE(at + 2 <= p.size(), "record %u cut short", r);
            const uint8_t mask = p[at + 1];
            FUZZ_REQUIRE((mask & ~0x1Fu) == 0, "presence mask %02X", mask);
            at += 2 + ((mask & 1) ? 1 : 0) + ((mask & 2) ? 1 : 0) + ((mask & 4) ? 4 : 0) + ((mask & 8) ? 4 : 0) +
                  ((mask & 16) ? 1 : 0);
        }
        FUZZ_REQUIRE(at == p.size(), "records take %zu of %zu bytes", at, p.size());
    }
}

// Settings a user might choose (valid values only: the untrusted side here is the controller).
void changeSettings(FuzzedDataProvider& in, DevConfig::DeviceConfiguration& config)
{
    const int changes = in.ConsumeIntegralInRange<int>(0, 6);
    for (int i = 0; i < changes; ++i) {
        const int set = in.ConsumeIntegralInRange<int>(0, 1);
        switch (in.ConsumeIntegralInRange<int>(0, 11)) {
        case 0: config.SetCircuitOverride(in.ConsumeIntegralInRange<int>(0, 3), in.ConsumeBool()); break;
        case 1: config.SetOffWithTurnSignal(set, in.ConsumeBool()); break;
        case 2: config.SetStrobeWithHorn(set, in.ConsumeBool()); break;
        case 3: config.SetStrobeOnFlashToPass(set, in.ConsumeBool()); break;
        case 4: config.SetInverseHazardFlashing(set, in.ConsumeBool()); break;
        case 5: config.SetAccessoryEnabled(in.ConsumeBool()); break;
        case 6: config.SetHornEnabled(in.ConsumeBool()); break;
        case 7:
            config.SetBrightness(set, static_cast<BrightnessKind>(in.ConsumeIntegralInRange<int>(0, 7)),
                                 in.ConsumeIntegralInRange<unsigned>(0, 100));
            break;
        case 8: config.SetAccessoryTimeout(in.ConsumeIntegralInRange<int>(0, 600)); break;
        case 9: config.SetBrakeFlashSpeedThreshold(in.ConsumeIntegralInRange<int>(0, 150)); break;
        case 10:
            config.SetBrakeFlashingMode(static_cast<BrakeFlashingMode>(in.ConsumeIntegralInRange<int>(0, 4)));
            break;
        default:
            config.SetOutputAssignment(static_cast<OutputAssignment>(in.ConsumeIntegralInRange<int>(0, 3)));
            break;
        }
    }
}

// Runs one step against the controller; false when it failed with one of the library's exceptions.
template <typename Step>
bool attempt(Step step)
{
    return fuzzsupport::completes<zelutil::Throwable>(step);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const uint8_t mode = in.ConsumeIntegral<uint8_t>();
    fuzzsupport::QuietLog::install(mode & 1);
    const bool scripted = mode & 2;
    FuzzDevice device(fuzzsupport::kFramedVendor, 64,
                      scripted ? fuzzsupport::Answers::None : fuzzsupport::Answers::Controller);
    if (scripted)
        Simulator::instance().setFallbackHandler([&in](const Frame& request) { return reply(in, request); });
    else
        hostileController(in);

    std::unique_ptr<qor::CHIDPort> port = qorcode::vuCANInterface::createPort();
    port->Open();
    qorcode::vuCANInterface link;
    link.setPort(port.get());

    ConnectedDevice connected;
    connected.SetInterface(&link);
    if (attempt([&] { connected.ReadProductId(); }) && attempt([&] { connected.CreateConfiguration(); })) {
        attempt([&] { connected.CheckConfigurationFault(); });
        FUZZ_REQUIRE(connected.GetUntriggeredFilterCount() <= ConnectedDevice::kMaxUntriggeredFilters,
                     "%u untriggered entries", connected.GetUntriggeredFilterCount());
        const std::shared_ptr<DevConfig::DeviceConfiguration> config = connected.GetCurrentConfiguration();
        FUZZ_REQUIRE(config != nullptr, "a created configuration is missing");
        attempt([&] { config->LoadFromDevice(); });
        attempt([&] {
            changeSettings(in, *config);
            config->ApplyChanges();
            FUZZ_REQUIRE(config->FirstDirtyFlag() == -1, "write-out returned with setting %d unwritten",
                         config->FirstDirtyFlag());
        });
        if (in.ConsumeBool()) {
            connected.SavePreviousConfiguration();
            attempt([&] { connected.RestorePreviousConfiguration(); });
        }
    }
    requireWellFormedRecords();
    device.requireWellFormedHost();
    port->Close();
    return 0;
}
