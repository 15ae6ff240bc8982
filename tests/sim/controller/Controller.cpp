/*
 * Runs the one simulated controller. It merges every command family's table and installs each
 * entry as a simulator handler. Each request that comes through a handler or answer() goes through
 * handle, which counts requests per type and code under the mutex, applies the first matching
 * injection, runs the command on the shared ControllerState, drops spent injections and reports
 * invalid-command replies not caused by an injection as violations. attach resets state,
 * injections and counts, while configure and inject start an injection's count from the requests
 * already seen. Environment settings go through ControllerEnvironment, and Bootloader is then told
 * of each one.
 */
#include "tests/sim/controller/Controller.h"
#include "tests/sim/controller/ExternalControl.h"

#include "tests/sim/controller/Bootloader.h"
#include "tests/sim/controller/BootloaderCommands.h"
#include "tests/sim/controller/RawChannelCommands.h"

#include "tests/sim/controller/ControllerEnvironment.h"
#include "tests/sim/controller/DeviceCommands.h"
#include "tests/sim/controller/DiagnosticCommands.h"
#include "tests/sim/controller/FilterCommands.h"
#include "tests/sim/controller/FuseCommands.h"
#include "tests/sim/controller/InterfaceCommands.h"
#include "tests/sim/controller/Reply.h"
#include "tests/sim/controller/StatusCommands.h"
#include "tests/sim/controller/ValueCipher.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace vucansim {

namespace {

// Link error code under which an ErrorReply injection also sets lastEepromError from the
// injection's eepromError.
constexpr uint8_t kEepromLinkError = 19;
// The encrypted record starts at this block; at 32 bytes a block, as the 0x1A replies show, 320
// bytes are blocks 6 to 15.
constexpr unsigned kRecordFirstBlock = 6;
constexpr size_t kRecordBytes = 320;

// Packs the type into the high byte and the code into the low byte, e.g. 'S' 0x04 gives 0x5304.
uint16_t key(uint8_t type, uint8_t code)
{
    return static_cast<uint16_t>(type << 8 | code);
}

// Matches only the invalid-command error: code kError with two payload bytes, the second being
// kInvalidCommand. Other error replies are not violations.
bool isInvalidCommandReply(const std::optional<Frame>& reply)
{
    return reply && reply->code == Reply::kError && reply->payload.size() == 2 &&
           reply->payload[1] == Reply::kInvalidCommand;
}

// Produces e.g. "controller: malformed request S 4C: 01 09". The fixed head needs 35 characters,
// within 48, and each byte needs " XX" plus the terminator, which is 4.
std::string describe(const Frame& request)
{
    char head[48];
    std::snprintf(head, sizeof head, "controller: malformed request %c %02X:", request.type, request.code);
    std::string text = head;
    for (uint8_t b : request.payload) {
        char byte[4];
        std::snprintf(byte, sizeof byte, " %02X", b);
        text += byte;
    }
    return text;
}

} // namespace

// Function-local static, so there is one controller per process, created on first use and shared
// by attach, answer and the free entry points below.
Controller& Controller::instance()
{
    static Controller controller;
    return controller;
}

Controller::Controller() : state_(ControllerState::standard()) {}

// Families are concatenated in this fixed order; answer() searches the result in the same order
// and takes the first match.
std::vector<CommandEntry> Controller::commandTable()
{
    std::vector<CommandEntry> all;
    for (const auto* family : {&InterfaceCommands::entries(), &DiagnosticCommands::entries(),
                               &DeviceCommands::entries(), &FuseCommands::entries(), &FilterCommands::entries(),
                               &StatusCommands::entries(), &BootloaderCommands::entries(),
                               &RawChannelCommands::entries()})
        all.insert(all.end(), family->begin(), family->end());
    return all;
}

void Controller::attach(Simulator& sim)
{
    {
        // Resets state, injections and counts before handlers are installed, so a re-attach starts
        // from the standard controller with no leftover faults.
        std::lock_guard<std::mutex> lock(mutex_);
        state_ = ControllerState::standard();
        injections_.clear();
        requests_.clear();
        sim_ = &sim;
    }
    // Each handler captures this and its entry by value and sends every request through handle,
    // which does the counting and injection.
    for (const CommandEntry& entry : commandTable())
        sim.setHandler(entry.type, entry.code, [this, entry](const Frame& request) { return handle(entry, request); });
    // In application mode the bootloader's frames go unanswered.
    sim.setFallbackHandler([](const Frame& request) -> std::optional<Frame> {
        // A 'T' frame with no handler is dropped; any other unknown command gets the
        // invalid-command error, which is not reported as a violation because handle is bypassed.
        if (request.type == 'T')
            return std::nullopt;
        return Reply::invalid();
    });
    // Comes after the handlers above, because it wraps the restarting commands' handlers, which
    // must already be installed.
    Bootloader::attach(sim);
}

std::optional<Frame> Controller::answer(const Frame& request)
{
    // Built once on the first call. Returns std::nullopt both for a command in no table and for a
    // command that chooses not to answer.
    static const std::vector<CommandEntry> table = commandTable();
    for (const CommandEntry& entry : table) {
        if (entry.type == request.type && entry.code == request.code)
            return handle(entry, request);
    }
    return std::nullopt;
}

// Returns the reply the host sees, or std::nullopt for silence.
std::optional<Frame> Controller::handle(const CommandEntry& entry, const Frame& request)
{
    std::optional<Frame> reply;
    bool injected = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Counts this request before matching, so the first request after an injection was added
        // gives seen - base = 1, which matches nth = 1.
        const unsigned seen = ++requests_[key(request.type, request.code)];
        const CommandInjection* hit = nullptr;
        // Only the first matching injection in insertion order applies; a later one for the same
        // command still counts this request toward its own window.
        for (const ActiveInjection& active : injections_) {
            const CommandInjection& inj = active.injection;
            if (inj.type == request.type && inj.code == request.code && inj.hits(seen - active.base)) {
                hit = &inj;
                break;
            }
        }
        using A = CommandInjection::Action;
        // Silence and ErrorReply skip entry.fn, so the command changes no state.
        if (hit && hit->action == A::Silence) {
            injected = true;
        } else if (hit && hit->action == A::ErrorReply) {
            injected = true;
            if (hit->value == kEepromLinkError)
                state_.lastEepromError = hit->eepromError;
            reply = Reply::error(hit->value);
        } else {
            // The other actions change the reply only after the command ran; a command that stays
            // silent on its own leaves injected false.
            reply = entry.fn(state_, request);
            if (hit && reply) {
                injected = true;
                // ShortPayload only shortens, so a length above the payload size keeps the payload
                // whole; WrongChannel is skipped on an empty payload.
                if (hit->action == A::WrongCode)
                    reply->code = hit->value;
                else if (hit->action == A::ShortPayload)
                    reply->payload.resize(std::min<size_t>(reply->payload.size(), hit->value));
                else if (hit->action == A::WrongChannel && !reply->payload.empty())
                    reply->payload[0] = hit->value;
            }
        }
        // Removes each injection on this command whose window ends at or before this count, e.g.
        // nth 2 with times 1 is spent at k = 2; a kForever injection never is.
        injections_.erase(std::remove_if(injections_.begin(), injections_.end(),
                                         [&](const ActiveInjection& a) {
                                             return a.injection.type == request.type &&
                                                    a.injection.code == request.code &&
                                                    a.injection.spent(seen - a.base);
                                         }),
                          injections_.end());
    }
    // Runs outside the lock because reportViolation takes the non-recursive mutex again.
    // Invalid-command replies caused by an injection are deliberate and not reported.
    if (!injected && isInvalidCommandReply(reply))
        reportViolation(describe(request));
    return reply;
}

void Controller::reportViolation(const std::string& text)
{
    // Copies the pointer under the lock and calls recordViolation unlocked; a null sim_ drops the
    // text.
    Simulator* sim;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        sim = sim_;
    }
    if (sim)
        sim->recordViolation(text);
}

void Controller::configureFromEnvironment()
{
    // Only variables that are set are applied; a value that does not parse is reported and the
    // remaining variables are still applied.
    for (const std::string& name : ControllerEnvironment::names()) {
        const char* value = std::getenv(name.c_str());
        if (value && !configure(name, value))
            reportViolation("controller: cannot use " + name + "=" + value);
    }
}

bool Controller::configure(const std::string& name, const std::string& value)
{
    Simulator* sim;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Applied to a copy, so a rejected value leaves both the state and the injections
        // untouched.
        ControllerState next = state_;
        std::vector<CommandInjection> added;
        if (!ControllerEnvironment::apply(name, value, next, added))
            return false;
        state_ = next;
        for (const CommandInjection& inj : added)
            injections_.push_back({inj, requests_[key(inj.type, inj.code)]});
        sim = sim_;
    }
    // Called after unlocking; the settings only reach the Bootloader once a simulator is attached.
    if (sim)
        Bootloader::settingApplied(*sim, name);
    return true;
}

ControllerState Controller::state() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
}

void Controller::setState(const ControllerState& state)
{
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = state;
}

void Controller::update(const std::function<void(ControllerState&)>& change)
{
    std::lock_guard<std::mutex> lock(mutex_);
    change(state_);
}

void Controller::inject(const CommandInjection& injection)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Same base rule as in configure: nth = 1 means the next matching request after this call.
    injections_.push_back({injection, requests_[key(injection.type, injection.code)]});
}

void Controller::clearInjections()
{
    std::lock_guard<std::mutex> lock(mutex_);
    injections_.clear();
}

unsigned Controller::requests(uint8_t type, uint8_t code) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = requests_.find(key(type, code));
    return it == requests_.end() ? 0 : it->second;
}

// Joins the record's blocks, takes the first 16 bytes as the IV and decrypts the remaining 304
// with ValueCipher's record key.
std::optional<std::vector<uint8_t>> Controller::encryptedRecord() const
{
    std::vector<uint8_t> bytes;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Stops once 320 bytes are gathered or the blocks run out; whole blocks are appended each
        // time.
        for (unsigned b = kRecordFirstBlock; bytes.size() < kRecordBytes && b < ControllerState::kBlocks; ++b)
            bytes.insert(bytes.end(), state_.memory[b].begin(), state_.memory[b].end());
    }
    ValueCipher::Iv iv;
    std::copy(bytes.begin(), bytes.begin() + 16, iv.begin());
    return ValueCipher::decryptBlocks(ValueCipher::recordKey(), iv,
                                      std::vector<uint8_t>(bytes.begin() + 16, bytes.end()));
}

} // namespace vucansim

// Free function that reaches the singleton; it installs the controller's handlers and resets its
// state on sim.
void vucansim_attach_controller(vucansim::Simulator& sim)
{
    vucansim::Controller::instance().attach(sim);
}

// Meant to run after attach, because configure passes settings to the Bootloader only when a
// simulator is attached; ExternalControl starts after the controller settings are applied.
void vucansim_configure_controller(vucansim::Simulator& sim)
{
    vucansim::Controller::instance().configureFromEnvironment();
    vucansim::ExternalControl::startFromEnvironment(sim);
}
