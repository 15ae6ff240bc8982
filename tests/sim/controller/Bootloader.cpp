/*
 * Plays the controller's bootloader. Acknowledged start-bootloader ('S' 0x06) or reset ('T' 0x01)
 * commands switch the mode and take the device off the bus for rebootMillis. In bootloader mode
 * the host's bytes go to takeStream instead of the frame decoder. While the XMODEM receiver is
 * idle, whole frames are decoded and only 'T' ones are answered; all other bytes feed the
 * receiver, whose answers are queued and whose events store the image, pull the plug or restart
 * the start requests. The mode and settings live in the Controller's shared state, read through
 * bootState() copies; applySetting parses the VUCAN_SIM_* variables and settingApplied makes them
 * take effect.
 */
#include "tests/sim/controller/Bootloader.h"

#include "tests/sim/Simulator.h"
#include "tests/sim/controller/Controller.h"
#include "tests/sim/controller/ControllerEnvironment.h"
#include "tests/sim/controller/Reply.h"
#include "tests/sim/controller/XModemReceiver.h"

#include <memory>
#include <string>

namespace vucansim {

namespace {

constexpr uint8_t kAck = 0xFE;
constexpr uint8_t kStartBootloader = 0x06;
constexpr uint8_t kReset = 0x01;
constexpr uint8_t kWideChannel = 10;

bool isFrameType(uint8_t byte)
{
    // Only these types start a frame, and only while the receiver is idle; any other leading byte
    // goes to the XMODEM receiver.
    return byte == 'S' || byte == 'T' || byte == 4 || byte == kWideChannel;
}

// The settings of the bootloader without its image, which may be large.
BootState bootState()
{
    // Fields are copied one by one so the image vector is never copied; version,
    // versionsAfterImage and imagesTaken keep their defaults.
    BootState copy;
    Controller::instance().update([&](ControllerState& s) {
        copy.mode = s.boot.mode;
        copy.applicationValid = s.boot.applicationValid;
        copy.rebootMillis = s.boot.rebootMillis;
        copy.startRequest = s.boot.startRequest;
        copy.startIntervalMillis = s.boot.startIntervalMillis;
        copy.quietAfterFailureMillis = s.boot.quietAfterFailureMillis;
        copy.fault = s.boot.fault;
        copy.faultAfterBlocks = s.boot.faultAfterBlocks;
    });
    return copy;
}

// One whole frame from the front of pending, or nothing while it is incomplete; a frame whose checksum fails
// is dropped as the application's decoder would.
std::optional<Frame> takeFrame(Simulator& sim, std::vector<uint8_t>& pending, bool& complete)
{
    const uint8_t type = pending[0];
    // Type 10 has a two-byte little-endian length, other types one byte; the length counts the
    // whole frame, checksum included, so a 'T' frame with no payload has length 4.
    const size_t header = type == kWideChannel ? 3 : 2;
    complete = false;
    if (pending.size() < header)
        return std::nullopt;
    size_t length = pending[1];
    if (header == 3)
        length |= static_cast<size_t>(pending[2]) << 8;
    // A length too short for header, code and checksum cannot be a frame: dropping just the first
    // byte resynchronises, and complete lets the loop go on with the next byte.
    if (length < header + 2) {
        sim.recordViolation("bootloader: frame with length " + std::to_string(length));
        pending.erase(pending.begin());
        complete = true;
        return std::nullopt;
    }
    if (pending.size() < length)
        return std::nullopt;
    // XOR over every byte, the checksum byte included, is 0 for a correct frame.
    uint8_t check = 0;
    for (size_t i = 0; i < length; ++i)
        check ^= pending[i];
    Frame f;
    f.type = type;
    f.code = pending[header];
    // The payload lies between the code and the trailing checksum: with length 6 and header 2 the
    // code is byte 2, the payload bytes 3 and 4, the checksum byte 5.
    f.payload.assign(pending.begin() + header + 1, pending.begin() + length - 1);
    // The frame is consumed even when its checksum fails, so a bad frame never blocks the bytes
    // behind it.
    pending.erase(pending.begin(), pending.begin() + length);
    complete = true;
    if (check != 0) {
        sim.recordViolation("bootloader: frame with a wrong checksum");
        return std::nullopt;
    }
    return f;
}

// After a failed transfer the receiver keeps quiet for longer than the sender waits for a byte, so that the
// sender's flush of its input ends.
void askAgain(Simulator& sim, const BootState& boot)
{
    // The first request comes after quietAfterFailureMillis, then one every startIntervalMillis;
    // NoStart keeps the receiver silent.
    if (boot.fault != BootState::Fault::NoStart)
        sim.setIdleOutput({boot.startRequest}, boot.startIntervalMillis, boot.quietAfterFailureMillis);
}

void takeStream(Simulator& sim, XModemReceiver& receiver, std::vector<uint8_t>& pending)
{
    while (!pending.empty()) {
        // During a transfer every byte belongs to XMODEM, even one equal to a frame type.
        if (receiver.idle() && isFrameType(pending[0])) {
            bool complete = false;
            const std::optional<Frame> request = takeFrame(sim, pending, complete);
            // An incomplete frame stays in pending until the host's next write completes it.
            if (!complete)
                return;
            // The bootloader answers only its own frames.
            if (request && request->type == 'T') {
                if (std::optional<Frame> reply = Bootloader::command(sim, *request))
                    sim.queueFrame(*reply, 'T');
            }
            // 'S' and wide frames are consumed without an answer.
            continue;
        }
        const BootState boot = bootState();
        const bool wasIdle = receiver.idle();
        std::vector<uint8_t> answers;
        // The receiver keeps its violations across calls, so only those added by this take are
        // copied into the simulator's record.
        const size_t violationsBefore = receiver.violations().size();
        const XModemReceiver::Event event = receiver.take(pending, answers, boot.fault, boot.faultAfterBlocks);
        for (size_t i = violationsBefore; i < receiver.violations().size(); ++i)
            sim.recordViolation(receiver.violations()[i]);
        if (wasIdle && !receiver.idle())
            sim.setIdleOutput({}, 0, 0); // a receiver stops asking once blocks arrive
        if (!answers.empty())
            sim.queueBytes(answers);
        switch (event) {
        case XModemReceiver::Event::Complete:
            // A complete image makes the application valid; with versionsAfterImage set it counts
            // as new firmware, so the versions change and the configuration returns to factory.
            Controller::instance().update([&](ControllerState& s) {
                s.boot.image = receiver.image();
                s.boot.applicationValid = true;
                ++s.boot.imagesTaken;
                if (s.boot.versionsAfterImage) {
                    s.versions = *s.boot.versionsAfterImage;
                    s.restoreFactoryConfiguration();
                }
            });
            Bootloader::restart(sim, BootState::Mode::Application);
            return;
        case XModemReceiver::Event::Unplug:
            sim.unplug();
            return;
        case XModemReceiver::Event::Cancelled:
            askAgain(sim, boot);
            break;
        case XModemReceiver::Event::None:
            // Without a Cancelled event, going back to idle means the sender gave up.
            if (!wasIdle && receiver.idle())
                askAgain(sim, boot); // the sender gave up
            if (!pending.empty())
                return; // an incomplete block waits for its rest
            break;
        }
    }
}

} // namespace

void Bootloader::attach(Simulator& sim)
{
    // Both commands pass through command() so that only an acknowledgement restarts the device.
    for (uint8_t type : {uint8_t('S'), uint8_t('T')}) {
        const uint8_t code = type == 'S' ? kStartBootloader : kReset;
        sim.setHandler(type, code, [&sim](const Frame& request) { return command(sim, request); });
    }
    // The simulator's own reset-absent time follows the bootloader's reboot time.
    sim.setResetAbsentMillis(bootState().rebootMillis);
}

std::optional<Frame> Bootloader::command(Simulator& sim, const Frame& request)
{
    // Controller::answer builds the reply; an error reply leaves the mode unchanged.
    std::optional<Frame> reply = Controller::instance().answer(request);
    if (reply && reply->code == kAck) {
        if (request.type == 'S' && request.code == kStartBootloader)
            restart(sim, BootState::Mode::Bootloader);
        else if (request.type == 'T' && request.code == kReset)
            restart(sim, BootState::Mode::Application);
    }
    return reply;
}

void Bootloader::restart(Simulator& sim, BootState::Mode mode)
{
    enter(sim, mode);
    sim.setAbsentFor(bootState().rebootMillis);
}

void Bootloader::enter(Simulator& sim, BootState::Mode mode)
{
    Controller::instance().update([&](ControllerState& s) {
        // Without a valid application every restart lands in the bootloader; mode is captured by
        // reference so the branch below sees the override.
        if (!s.boot.applicationValid)
            mode = BootState::Mode::Bootloader;
        s.boot.mode = mode;
    });
    const BootState boot = bootState();
    if (mode == BootState::Mode::Application) {
        // Back in application mode the host's bytes go to the frame decoder again and the start
        // requests stop.
        sim.setStreamHandler({});
        sim.setIdleOutput({}, 0, 0);
        return;
    }
    // Each entry gets a fresh receiver, so a transfer starts from scratch; the stream handler owns
    // it through the shared pointer.
    auto receiver = std::make_shared<XModemReceiver>(boot.startRequest);
    sim.setStreamHandler([&sim, receiver](std::vector<uint8_t>& pending) { takeStream(sim, *receiver, pending); });
    // On entry the first start request comes after one interval, unlike after a failure.
    if (boot.fault != BootState::Fault::NoStart)
        sim.setIdleOutput({boot.startRequest}, boot.startIntervalMillis, boot.startIntervalMillis);
    else
        sim.setIdleOutput({}, 0, 0);
}

const std::vector<std::string>& Bootloader::settingNames()
{
    static const std::vector<std::string> names{"VUCAN_SIM_BOOT", "VUCAN_SIM_REBOOT_MS", "VUCAN_SIM_XMODEM_FAULT",
                                                 "VUCAN_SIM_VERSIONS_AFTER_IMAGE"};
    return names;
}

// Returns false when the name is not one of settingNames() or the value does not parse.
bool Bootloader::applySetting(const std::string& name, const std::string& value, ControllerState& state)
{
    BootState& boot = state.boot;
    if (name == "VUCAN_SIM_BOOT") {
        if (value != "application" && value != "bootloader" && value != "empty")
            return false;
        // "empty" is bootloader mode without a valid application, so command 0x09 reports state 1
        // instead of 4.
        boot.mode = value == "application" ? BootState::Mode::Application : BootState::Mode::Bootloader;
        boot.applicationValid = value != "empty";
        return true;
    }
    if (name == "VUCAN_SIM_REBOOT_MS") {
        const auto ms = ControllerEnvironment::number(value);
        if (!ms || *ms < 0)
            return false;
        boot.rebootMillis = *ms;
        return true;
    }
    if (name == "VUCAN_SIM_VERSIONS_AFTER_IMAGE") {
        boot.versionsAfterImage = ControllerEnvironment::versions(value);
        return boot.versionsAfterImage.has_value();
    }
    if (name != "VUCAN_SIM_XMODEM_FAULT")
        return false;
    // The value is a kind, optionally followed by @n: "cancel@3" plays Cancel after 3 acknowledged
    // blocks; @n is accepted only with cancel or unplug, and without @ the whole value is the
    // kind.
    const size_t at = value.find('@');
    const std::string kind = value.substr(0, at);
    unsigned after = 0;
    if (at != std::string::npos) {
        const auto n = ControllerEnvironment::number(value.substr(at + 1));
        if (!n || *n < 0 || (kind != "cancel" && kind != "unplug"))
            return false;
        after = static_cast<unsigned>(*n);
    }
    static const struct {
        const char* name;
        BootState::Fault fault;
    } kFaults[] = {{"nak", BootState::Fault::NakEveryBlock}, {"cancel", BootState::Fault::Cancel},
                   {"nostart", BootState::Fault::NoStart},   {"noeot", BootState::Fault::NoEotAck},
                   {"unplug", BootState::Fault::Unplug}};
    for (const auto& f : kFaults) {
        if (kind == f.name) {
            boot.fault = f.fault;
            boot.faultAfterBlocks = after;
            return true;
        }
    }
    return false;
}

// Mode and fault changes re-enter the current mode so that the stream handler and start requests
// match them.
void Bootloader::settingApplied(Simulator& sim, const std::string& name)
{
    if (name == "VUCAN_SIM_BOOT" || name == "VUCAN_SIM_XMODEM_FAULT")
        enter(sim, bootState().mode);
    else if (name == "VUCAN_SIM_REBOOT_MS")
        sim.setResetAbsentMillis(bootState().rebootMillis);
}

} // namespace vucansim
