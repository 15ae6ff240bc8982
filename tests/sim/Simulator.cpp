/*
 * Simulates one HID device behind the hid_* calls: enumeration, open, write, read and close all
 * act on a single State guarded by one recursive mutex. OutputReportChecker checks each host
 * write, and its data bytes go to HostFrameDecoder or to a stream handler. Each decoded frame is
 * dispatched to a handler keyed by type and code, and the reply passes through ReplyShaper into
 * the InputQueue, which read() drains as input reports. Leaving the bus bumps a generation
 * counter, so handles opened earlier fail. Tests arm faults and read back records of every
 * exchange, and reset() replaces the whole State.
 */
#include "tests/sim/Simulator.h"

#include "tests/sim/EnvironmentConfig.h"
#include "tests/sim/HostFrameDecoder.h"
#include "tests/sim/InputQueue.h"
#include "tests/sim/OutputReportChecker.h"
#include "tests/sim/ReplyShaper.h"
#include "tests/sim/SimClock.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <set>

namespace vucansim {
namespace {

// Reply codes for a positive acknowledgement and for an error; the error reply's payload is 0x00
// followed by the link error code.
constexpr uint8_t kAck = 0xFE;
constexpr uint8_t kError = 0xFF;
// The link error code that the fallback handler returns for any request without a handler of its
// own.
constexpr uint8_t kInvalidLinkCommand = 1;
// Codes of the two built-in 'S' requests, answered by the handlers that reset() installs.
constexpr uint8_t kVersionCommand = 0x02;
constexpr uint8_t kResetCommand = 0x01;
const std::wstring kDisconnected = L"Device disconnected";

using Lock = std::lock_guard<std::recursive_mutex>;

// One lock for the one simulator; it outlives the state that reset() replaces.
std::recursive_mutex& mutex()
{
    // The mutex is recursive because handlers run under the lock and call back into locking
    // methods such as setAbsentFor.
    static std::recursive_mutex m;
    return m;
}

// Records are for tests to read back. Preloaded into the program nobody reads them, and a demo that polls for
// hours must not grow without end, so only the latest are kept there.
#ifdef VUCANSIM_PRELOAD
constexpr size_t kRecordLimit = 512;
#else
constexpr size_t kRecordLimit = SIZE_MAX;
#endif

// Appends, then drops the older half once the limit is passed (amortised constant time).
template <typename T> void keepRecord(std::vector<T>& records, T&& item)
{
    records.push_back(std::forward<T>(item));
    // e.g. with a limit of 512, the 513th record drops the oldest 256, leaving 257.
    if (records.size() > kRecordLimit)
        records.erase(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(records.size() / 2));
}

uint8_t replyTypeFor(uint8_t requestType)
{
    // Replies to 'S' requests go out as type 'M'; any other request type is answered with its own
    // type.
    return requestType == 'S' ? 'M' : requestType;
}

} // namespace

// Everything the simulator knows and records. reset() swaps the whole object, and only the two
// record file paths are carried over.
struct Simulator::State {
    // What a handle was opened on. The device settings are copied at open time, so a later
    // setDevice does not change an open handle.
    struct Handle {
        DeviceSettings device;
        bool answers = false;     // the simulated controller, not a listed bystander
        uint64_t generation = 0;  // bus generation at open time
    };
    // A reply fault with counters: seen counts matching requests and applied counts firings,
    // checked against Match::nth and Match::times in dispatch.
    struct ArmedFault {
        Match match;
        ReplyFault fault;
        int seen = 0;
        int applied = 0;
    };
    // A HID fault that fires when remaining counts down to zero, one step per write or read call.
    struct CountedFault {
        HidFault fault;
        int remaining = 0;
    };

    DeviceSettings device;
    std::vector<DeviceSettings> extraEntries;
    bool presentFlag = true;
    bool unplugged = false;
    // INT64_MIN means no timed absence; setAbsentFor sets the time at which the device returns.
    int64_t absentUntil = INT64_MIN;
    uint64_t generation = 0;      // grows whenever the device leaves the bus
    std::wstring goneError = kDisconnected;
    // The generation at which the controller was last opened; an open after the device left the
    // bus clears queued input once.
    uint64_t openedGeneration = 0;
    std::map<int, Handle> handles;
    int nextHandle = 1;

    // Keyed by type in the high byte and code in the low byte, so all handlers of one type sit
    // next to each other in the map.
    std::map<uint16_t, Handler> handlers;
    Handler fallback;
    StreamHandler stream;
    std::vector<uint8_t> streamPending;
    std::set<uint8_t> extraTypes;
    std::vector<uint8_t> idleBytes;
    int64_t idlePeriod = 0;
    // The next idle output is due at idleLast + idlePeriod.
    int64_t idleLast = 0;
    uint8_t versionMajor = 1;
    uint8_t versionMinor = 5;
    char versionLetter = 'A';
    int64_t resetAbsentMillis = 0;
    unsigned intervalMicros = 0;
    // The number of answers after which replies are dropped; -1 means never.
    int silentAfter = -1;
    int answered = 0;

    int failOpens = 0;
    int writesToUnplug = 0; // the write that finds the plug pulled, counted down; 0: none
    std::wstring unplugError;
    std::vector<CountedFault> writeFaults;
    std::vector<CountedFault> readFaults;
    InputQueue::Shape shape;
    std::vector<ArmedFault> replyFaults;
    std::vector<InputQueue::Item> lateItems;

    OutputReportChecker checker;
    HostFrameDecoder decoder;
    InputQueue input;

    std::vector<HostReport> hostReports;
    std::vector<HostFrame> hostFrames;
    std::vector<std::vector<uint8_t>> deviceReports;
    std::vector<std::string> violations;
    int initCalls = 0;
    int exitCalls = 0;
    std::string violationsFile;
    std::string framesFile;

    bool presentNow() const
    {
        return presentFlag && !unplugged && SimClock::nowMillis() >= absentUntil;
    }

    // Handles open at the time stay broken, with this text, even after the device is back.
    void leaveBus(const std::wstring& why = kDisconnected)
    {
        ++generation;
        goneError = why;
    }

    bool acceptsType(uint8_t type) const
    {
        // 'S', 'T', 4, 10 and added types are always accepted; any other type is accepted only
        // while some handler is registered for it.
        if (type == 'S' || type == 'T' || type == 4 || type == 10 || extraTypes.count(type))
            return true;
        // lower_bound on type << 8 finds the first key of that type; e.g. type 0x20 searches from
        // 0x2000 and accepts when the found key's high byte is 0x20.
        auto it = handlers.lower_bound(static_cast<uint16_t>(type << 8));
        return it != handlers.end() && (it->first >> 8) == type;
    }
};

Simulator& Simulator::instance()
{
    // Never destroyed: a program may still close its device from a static destructor. The pointer is set
    // before the hooks run, so a hook may itself ask for the instance.
    static std::atomic<Simulator*> sim{nullptr};
    // Once the instance exists, this fast path returns it without taking the lock.
    if (Simulator* ready = sim.load())
        return *ready;
    Lock lock(mutex());
    // Checked again under the lock so that two threads cannot both create an instance.
    if (!sim.load()) {
        auto* fresh = new Simulator();
        sim.store(fresh);
        fresh->reset();
#ifdef VUCANSIM_PRELOAD
        fresh->configureFromEnvironment();
#endif
    }
    return *sim.load();
}

Simulator::Simulator() : state_(std::make_unique<State>()) {}

Simulator::~Simulator() = default;

void Simulator::reset()
{
    Lock lock(mutex());
    // A new State drops handlers, faults, queues and records; only the record file paths carry
    // over.
    auto fresh = std::make_unique<State>();
    if (state_) {
        fresh->violationsFile = state_->violationsFile;
        fresh->framesFile = state_->framesFile;
    }
    state_ = std::move(fresh);
    // Requests without a handler get an error reply carrying link error 1.
    state_->fallback = [](const Frame&) { return std::optional<Frame>(errorReply(kInvalidLinkCommand)); };
    // The handler reads the version when it is called, so a setInterfaceVersion after reset still
    // takes effect. Locking again inside dispatch is allowed because the mutex is recursive.
    setHandler('S', kVersionCommand, [this](const Frame&) {
        Lock inner(mutex());
        return std::optional<Frame>(reply(kVersionCommand, {state_->versionMajor, state_->versionMinor,
                                                            static_cast<uint8_t>(state_->versionLetter)}));
    });
    setHandler('S', kResetCommand, [this](const Frame&) {
        Lock inner(mutex());
        // A configured reset absence takes the device off the bus and breaks open handles, while
        // the ack is still queued once the handler returns.
        if (state_->resetAbsentMillis > 0)
            setAbsentFor(state_->resetAbsentMillis);
        return std::optional<Frame>(ack());
    });
    // Called only when the hook is non-null, after the built-in handlers, so it can replace them.
    if (vucansim_attach_controller)
        vucansim_attach_controller(*this);
}

// ---- command dispatch ----

void Simulator::setHandler(uint8_t type, uint8_t code, Handler handler)
{
    Lock lock(mutex());
    // An empty handler removes the entry, which can make acceptsType reject that type again.
    const uint16_t key = static_cast<uint16_t>(type << 8 | code);
    if (handler)
        state_->handlers[key] = std::move(handler);
    else
        state_->handlers.erase(key);
}

bool Simulator::hasHandler(uint8_t type, uint8_t code) const
{
    Lock lock(mutex());
    return state_->handlers.count(static_cast<uint16_t>(type << 8 | code)) != 0;
}

void Simulator::setFallbackHandler(Handler handler)
{
    Lock lock(mutex());
    state_->fallback = std::move(handler);
}

void Simulator::setStreamHandler(StreamHandler handler)
{
    Lock lock(mutex());
    state_->stream = std::move(handler);
    // Setting a stream handler discards any bytes collected for the previous one.
    state_->streamPending.clear();
}

void Simulator::addFrameType(uint8_t type)
{
    Lock lock(mutex());
    state_->extraTypes.insert(type);
}

void Simulator::queueFrame(const Frame& frame, uint8_t requestType)
{
    queueBytes(encode(frame, requestType));
}

void Simulator::setIdleOutput(const std::vector<uint8_t>& bytes, int64_t periodMillis, int64_t firstAfterMillis)
{
    Lock lock(mutex());
    state_->idleBytes = bytes;
    state_->idlePeriod = periodMillis;
    // idleLast is set one period back, so the first idle output comes due firstAfterMillis from
    // now; e.g. period 100 and first 20 give idleLast = now - 80.
    state_->idleLast = SimClock::nowMillis() + firstAfterMillis - periodMillis;
}

void Simulator::queueBytes(const std::vector<uint8_t>& bytes)
{
    Lock lock(mutex());
    InputQueue::Item item;
    item.bytes = bytes;
    state_->input.push(std::move(item));
}

Frame Simulator::ack()
{
    return Frame{kReplyType, kAck, {}};
}

Frame Simulator::errorReply(uint8_t linkErrorCode)
{
    return Frame{kReplyType, kError, {0x00, linkErrorCode}};
}

Frame Simulator::reply(uint8_t code, std::vector<uint8_t> payload)
{
    return Frame{kReplyType, code, std::move(payload)};
}

std::vector<uint8_t> Simulator::encode(const Frame& frame, uint8_t requestType)
{
    // Reply frames take their type from the request, while other frames keep their own type.
    const uint8_t type = frame.type == kReplyType ? replyTypeFor(requestType) : frame.type;
    std::vector<uint8_t> bytes;
    bytes.reserve(frame.payload.size() + 4);
    bytes.push_back(type);
    // The length byte counts type, length, code and checksum along with the payload; e.g. an empty
    // payload gives length 4.
    bytes.push_back(static_cast<uint8_t>(frame.payload.size() + 4));
    bytes.push_back(frame.code);
    bytes.insert(bytes.end(), frame.payload.begin(), frame.payload.end());
    uint8_t check = 0;
    for (uint8_t b : bytes)
        check ^= b;
    // The checksum is the XOR of all preceding bytes, so the XOR over the whole frame is zero.
    bytes.push_back(check);
    return bytes;
}

// ---- device settings ----

DeviceSettings Simulator::device() const
{
    Lock lock(mutex());
    return state_->device;
}

void Simulator::setDevice(const DeviceSettings& settings)
{
    Lock lock(mutex());
    state_->device = settings;
}

void Simulator::setIds(uint16_t vendorId, uint16_t productId)
{
    Lock lock(mutex());
    state_->device.vendorId = vendorId;
    state_->device.productId = productId;
}

void Simulator::setReportLength(int length)
{
    Lock lock(mutex());
    state_->device.reportLength = length;
}

void Simulator::setReportIntervalMicros(unsigned int micros)
{
    Lock lock(mutex());
    state_->intervalMicros = micros;
}

void Simulator::setPresent(bool present)
{
    Lock lock(mutex());
    // Only a change from present to absent leaves the bus, so switching off twice bumps the
    // generation once.
    if (!present && state_->presentFlag)
        state_->leaveBus();
    state_->presentFlag = present;
}

void Simulator::setAbsentFor(int64_t millis)
{
    Lock lock(mutex());
    state_->leaveBus();
    // The absence is timed from now; calling this again restarts the period and bumps the
    // generation again.
    state_->absentUntil = SimClock::nowMillis() + millis;
}

bool Simulator::present() const
{
    Lock lock(mutex());
    return state_->presentNow();
}

void Simulator::unplug(const std::wstring& error)
{
    Lock lock(mutex());
    state_->leaveBus(error);
    // An unplug lasts until plugIn, and handles opened before it stay broken afterwards because
    // the generation has moved on.
    state_->unplugged = true;
}

void Simulator::plugIn()
{
    Lock lock(mutex());
    state_->unplugged = false;
}

void Simulator::addEnumerationEntry(const DeviceSettings& settings)
{
    Lock lock(mutex());
    state_->extraEntries.push_back(settings);
}

void Simulator::setInterfaceVersion(uint8_t major, uint8_t minor, char letter)
{
    Lock lock(mutex());
    state_->versionMajor = major;
    state_->versionMinor = minor;
    state_->versionLetter = letter;
}

void Simulator::setResetAbsentMillis(int64_t millis)
{
    Lock lock(mutex());
    state_->resetAbsentMillis = millis;
}

// ---- HID-level injections ----

void Simulator::failOpen(int times)
{
    Lock lock(mutex());
    // kForever is stored as INT_MAX, so openPath keeps failing for that many attempts.
    state_->failOpens = times == kForever ? INT_MAX : times;
}

void Simulator::failWrite(const HidFault& fault)
{
    Lock lock(mutex());
    // remaining starts at nth, so the fault fires on the nth write from now; several faults can be
    // armed at once.
    state_->writeFaults.push_back({fault, fault.nth});
}

void Simulator::unplugAtWrite(int nth, const std::wstring& error)
{
    Lock lock(mutex());
    // Counted down on each write; the write that reaches zero finds the device unplugged with this
    // error.
    state_->writesToUnplug = nth;
    state_->unplugError = error;
}

void Simulator::failRead(const HidFault& fault)
{
    Lock lock(mutex());
    state_->readFaults.push_back({fault, fault.nth});
}

void Simulator::injectInputReport(const std::vector<uint8_t>& report)
{
    Lock lock(mutex());
    InputQueue::Item item;
    item.bytes = report;
    item.verbatim = true;
    state_->input.push(std::move(item));
}

void Simulator::injectEmptyReports(int count)
{
    Lock lock(mutex());
    // Empty reports are at least 4 bytes so the framed header fits; byte 0 is report id 1, and the
    // chunk byte stays 0.
    const size_t length = static_cast<size_t>(std::max(state_->device.reportLength, 4));
    for (int i = 0; i < count; ++i) {
        InputQueue::Item item;
        item.bytes.assign(length, 0);
        item.bytes[0] = 0x01;
        item.verbatim = true;
        state_->input.push(std::move(item));
    }
}

void Simulator::streamForever(const std::vector<uint8_t>& bytes, bool verbatim)
{
    Lock lock(mutex());
    InputQueue::Item item;
    item.bytes = bytes;
    item.verbatim = verbatim;
    item.endless = true;
    state_->input.push(std::move(item));
}

void Simulator::setInputChunk(int bytes)
{
    Lock lock(mutex());
    state_->shape.chunk = bytes;
}

void Simulator::setPackFrames(bool pack)
{
    Lock lock(mutex());
    state_->shape.pack = pack;
}

void Simulator::setGarbageSequence(bool garbage)
{
    Lock lock(mutex());
    state_->shape.garbageSeq = garbage;
}

// ---- frame-level injections ----

void Simulator::injectReply(const Match& match, const ReplyFault& fault)
{
    Lock lock(mutex());
    // Counters start at zero, and the fault stays in the list even after it has stopped firing.
    state_->replyFaults.push_back({match, fault, 0, 0});
}

// ---- records ----

std::vector<HostReport> Simulator::hostReports() const
{
    Lock lock(mutex());
    return state_->hostReports;
}

std::vector<HostFrame> Simulator::hostFrames() const
{
    Lock lock(mutex());
    return state_->hostFrames;
}

std::vector<std::vector<uint8_t>> Simulator::deviceReports() const
{
    Lock lock(mutex());
    return state_->deviceReports;
}

std::vector<std::string> Simulator::violations() const
{
    Lock lock(mutex());
    return state_->violations;
}

void Simulator::recordViolation(const std::string& text)
{
    Lock lock(mutex());
    state_->violations.push_back(text);
    // Each violation is also appended to the file, which is opened and closed for each line, so
    // the file holds every violation as soon as it is recorded.
    if (!state_->violationsFile.empty())
        std::ofstream(state_->violationsFile, std::ios::app) << text << '\n';
}

void Simulator::clearRecords()
{
    Lock lock(mutex());
    state_->hostReports.clear();
    state_->hostFrames.clear();
    state_->deviceReports.clear();
    state_->violations.clear();
    // The library call counters are cleared along with the records.
    state_->initCalls = 0;
    state_->exitCalls = 0;
}

int Simulator::initCalls() const
{
    Lock lock(mutex());
    return state_->initCalls;
}

int Simulator::exitCalls() const
{
    Lock lock(mutex());
    return state_->exitCalls;
}

int Simulator::openHandles() const
{
    Lock lock(mutex());
    return static_cast<int>(state_->handles.size());
}

int64_t Simulator::nowMillis()
{
    return SimClock::nowMillis();
}

void Simulator::countLibraryCall(bool init)
{
    Lock lock(mutex());
    ++(init ? state_->initCalls : state_->exitCalls);
}

// ---- environment ----

void Simulator::setSilentAfter(int answers)
{
    Lock lock(mutex());
    state_->silentAfter = answers;
}

void Simulator::setRecordFiles(const std::string& violationsFile, const std::string& framesFile)
{
    Lock lock(mutex());
    state_->violationsFile = violationsFile;
    state_->framesFile = framesFile;
}

void Simulator::configureFromEnvironment()
{
    EnvironmentConfig::apply(*this);
    if (vucansim_configure_controller)
        vucansim_configure_controller(*this);
}

// ---- the hid_* side ----

std::vector<DeviceSettings> Simulator::enumerate(uint16_t vendorId, uint16_t productId)
{
    Lock lock(mutex());
    // Extra entries come first and the controller last, and a zero id matches any value.
    std::vector<DeviceSettings> all = state_->extraEntries;
    if (state_->presentNow())
        all.push_back(state_->device);
    std::vector<DeviceSettings> listed;
    for (const DeviceSettings& d : all) {
        if ((vendorId == 0 || d.vendorId == vendorId) && (productId == 0 || d.productId == productId))
            listed.push_back(d);
    }
    return listed;
}

int Simulator::openPath(const std::string& path, std::wstring& errorOut)
{
    Lock lock(mutex());
    // Open failures are counted down before anything else, even for paths that do not exist.
    if (state_->failOpens > 0) {
        --state_->failOpens;
        errorOut = L"Permission denied";
        return -1;
    }
    State::Handle handle;
    // Only an open of the controller's path while the device is present yields an answering
    // handle.
    if (state_->presentNow() && path == state_->device.path) {
        handle.device = state_->device;
        handle.answers = true;
        handle.generation = state_->generation;
        // A new connection: nothing half-sent or half-received survives it.
        state_->checker.reset();
        state_->decoder.clear();
        state_->streamPending.clear();
        // Queued input is dropped only when the device has left the bus since the previous open;
        // reopening within one generation keeps replies not yet read.
        if (state_->openedGeneration != state_->generation) {
            state_->input.clear();
            state_->lateItems.clear();
            state_->openedGeneration = state_->generation;
        }
    } else {
        // Bystander entries with an empty path cannot be opened.
        auto it = std::find_if(state_->extraEntries.begin(), state_->extraEntries.end(),
                               [&](const DeviceSettings& d) { return !d.path.empty() && d.path == path; });
        if (it == state_->extraEntries.end()) {
            errorOut = L"No such device";
            return -1;
        }
        handle.device = *it;
    }
    // Handle ids only increase, so they are never reused within one State.
    const int id = state_->nextHandle++;
    state_->handles[id] = handle;
    return id;
}

int Simulator::openIds(uint16_t vendorId, uint16_t productId, const wchar_t* serial, std::wstring& errorOut)
{
    for (const DeviceSettings& d : enumerate(vendorId, productId)) {
        // The first listed entry with a path and a matching serial is opened, so extra entries are
        // tried before the controller.
        if (!d.path.empty() && (!serial || d.serialNumber == serial))
            return openPath(d.path, errorOut);
    }
    errorOut = L"No HID devices with requested VID/PID/serial_number";
    return -1;
}

void Simulator::close(int handle)
{
    Lock lock(mutex());
    state_->handles.erase(handle);
}

DeviceSettings Simulator::handleDevice(int handle) const
{
    Lock lock(mutex());
    auto it = state_->handles.find(handle);
    // An unknown handle reports the current device settings instead of failing.
    return it == state_->handles.end() ? state_->device : it->second.device;
}

namespace {

// Counts down one-off faults; returns the one that fires on this call, if any.
template <typename Faults>
const HidFault* firing(Faults& faults, HidFault& fired)
{
    bool hit = false;
    for (auto it = faults.begin(); it != faults.end();) {
        // Every armed fault counts down on each call and every one that reaches zero is removed,
        // yet only the first in arming order is returned.
        if (--it->remaining <= 0) {
            if (!hit) {
                fired = it->fault;
                hit = true;
            }
            it = faults.erase(it);
        } else {
            ++it;
        }
    }
    // fired lives in the caller, so the returned pointer stays valid after the erase.
    return hit ? &fired : nullptr;
}

} // namespace

int Simulator::write(int handle, const unsigned char* data, size_t length, std::wstring& errorOut)
{
    // interval is set only for a write the controller took, and it passes after the lock is
    // released.
    unsigned interval = 0;
    int result = -1;
    {
        Lock lock(mutex());
        State& s = *state_;
        HostReport record;
        record.bytes.assign(data, data + length);
        record.atMillis = SimClock::nowMillis();
        // Counted before the handle is checked, so a write on a bad handle still counts toward the
        // unplug.
        if (s.writesToUnplug > 0 && --s.writesToUnplug == 0) {
            s.leaveBus(s.unplugError);
            s.unplugged = true;
        }
        auto it = s.handles.find(handle);
        HidFault fired;
        std::vector<uint8_t> bytes;
        bool deliver = false;
        bool lastOfWrite = false;
        if (it == s.handles.end()) {
            errorOut = L"Invalid device handle";
        } else if (it->second.answers && (!s.presentNow() || it->second.generation != s.generation)) {
            errorOut = s.goneError;
        } else if (firing(s.writeFaults, fired)) {
            result = fired.result;
            errorOut = fired.error;
            const bool raw = s.device.rawLayout();
            if (raw && it->second.answers && result >= 2 && static_cast<size_t>(result) <= length) {
                // A raw report taken in part: its first result - 1 data bytes arrived, and the host sends the
                // rest in its next report.
                bytes.assign(data + 1, data + result);
                deliver = true;
            } else if (it->second.answers) {
                // The host abandons the rest of this write: a frame it had begun will never be completed.
                s.checker.reset();
                s.decoder.clear();
            }
        } else {
            // A normal write reports its whole length as written, even when the checker found
            // violations.
            result = static_cast<int>(length);
            errorOut.clear();
            if (it->second.answers) {
                interval = s.intervalMicros;
                std::vector<std::string> found;
                if (s.device.rawLayout())
                    bytes = s.checker.takeRaw(data, length, s.device.reportLength, found);
                else
                    bytes = s.checker.takeFramed(data, length, s.device.reportLength, found, lastOfWrite);
                for (const std::string& v : found)
                    recordViolation(v);
                deliver = true;
            }
        }
        record.result = result;
        // Every write is recorded with its result, failed ones included.
        keepRecord(s.hostReports, std::move(record));
        // Bytes reach the decoder while the lock is still held, so frames from concurrent writes
        // are dispatched in write order.
        if (deliver)
            takeHostBytes(bytes, s.device.rawLayout(), lastOfWrite);
    }
    // The report interval passes after the lock is released, so other threads are not blocked
    // while a real clock sleeps.
    SimClock::pass(interval);
    return result;
}

void Simulator::takeHostBytes(const std::vector<uint8_t>& bytes, bool raw, bool endOfWrite)
{
    Lock lock(mutex());
    State& s = *state_;
    if (s.stream) {
        // The stream handler gets all bytes since the last open or handler change and does its own
        // framing, so no frames are decoded, checked or recorded.
        s.streamPending.insert(s.streamPending.end(), bytes.begin(), bytes.end());
        // The handler is copied before the call, so it may replace itself without destroying the
        // function that is running.
        StreamHandler stream = s.stream;
        stream(s.streamPending);
        return;
    }
    std::vector<std::string> found;
    std::vector<HostFrame> frames = s.decoder.feed(
        bytes, raw, [&s](uint8_t type) { return s.acceptsType(type); }, found, SimClock::nowMillis());
    // The link sends each frame with one write: a frame still open when the write ends was cut short.
    if (endOfWrite && s.decoder.pending() > 0) {
        found.push_back("write ended " + std::to_string(s.decoder.pending()) + " bytes into a frame");
        s.decoder.clear();
    }
    for (const std::string& v : found)
        recordViolation(v);
    for (HostFrame& f : frames)
        dispatch(f);
}

void Simulator::dispatch(const HostFrame& hostFrame)
{
    Lock lock(mutex());
    State& s = *state_;
    keepRecord(s.hostFrames, HostFrame(hostFrame));
    // Each frame is appended to the frames file as one line of uppercase hex.
    if (!s.framesFile.empty()) {
        std::ofstream out(s.framesFile, std::ios::app);
        char hex[4];
        for (uint8_t b : hostFrame.bytes) {
            std::snprintf(hex, sizeof hex, "%02X", b);
            out << hex;
        }
        out << '\n';
    }
    // A reply held back until now meets this request first.
    for (InputQueue::Item& item : s.lateItems)
        s.input.push(std::move(item));
    s.lateItems.clear();

    const Frame& request = hostFrame.frame;
    auto handler = s.handlers.find(static_cast<uint16_t>(request.type << 8 | request.code));
    // An empty fallback gives no reply at all.
    Handler fn = handler != s.handlers.end() ? handler->second : s.fallback;
    std::optional<Frame> answer = fn ? fn(request) : std::nullopt;
    State& t = *state_; // a handler may have reset the simulator
    if (&t != &s)
        return;
    // After silentAfter answers, further replies are dropped, but reply faults still count the
    // request.
    if (s.silentAfter >= 0 && s.answered >= s.silentAfter)
        answer.reset();
    if (answer)
        ++s.answered;

    std::vector<ReplyFault> hits;
    for (State::ArmedFault& armed : s.replyFaults) {
        const Match& m = armed.match;
        // kAny in the match stands for any type or any code.
        if ((m.type != kAny && m.type != request.type) || (m.code != kAny && m.code != request.code))
            continue;
        ++armed.seen;
        // Fires from the nth matching request on, for times requests or forever; e.g. nth 2 and
        // times 1 hits only the second match.
        if (armed.seen >= m.nth && (m.times == kForever || armed.applied < m.times)) {
            ++armed.applied;
            hits.push_back(armed.fault);
        }
    }
    ReplyShaper::Result shaped =
        ReplyShaper::shape(answer, request.type, hits, s.device.reportLength, SimClock::nowMillis());
    if (shaped.payloadTooLong)
        recordViolation("simulator reply to code " + std::to_string(request.code) +
                        " has a payload above 251 bytes; cut to 251");
    for (InputQueue::Item& item : shaped.items) {
        // Late items wait in lateItems until the next host frame is dispatched.
        if (shaped.late)
            s.lateItems.push_back(std::move(item));
        else
            s.input.push(std::move(item));
    }
    // The absence starts only after the reply has been queued.
    if (shaped.absentMillisAfter > 0)
        setAbsentFor(shaped.absentMillisAfter);
}

int Simulator::read(int handle, unsigned char* data, size_t length, int milliseconds, std::wstring& errorOut)
{
    // Loops until a report is delivered, the time-out is used up, or an error occurs; each pass
    // waits outside the lock.
    for (;;) {
        int64_t waitMicros = 0;
        bool giveUp = false;
        int delivered = -1;
        {
            Lock lock(mutex());
            State& s = *state_;
            auto it = s.handles.find(handle);
            if (it == s.handles.end()) {
                errorOut = L"Invalid device handle";
                return -1;
            }
            HidFault fired;
            // Read faults fire before presence is checked and before any input is taken.
            if (firing(s.readFaults, fired)) {
                errorOut = fired.error;
                return fired.result;
            }
            const State::Handle& h = it->second;
            const int64_t now = SimClock::nowMillis();
            int64_t dueAt = 0;
            // Bystander handles never receive input.
            InputQueue::Status status = h.answers ? s.input.status(now, dueAt) : InputQueue::Status::Empty;
            // Idle output fills in only when nothing else is queued and the handle is still live.
            if (status == InputQueue::Status::Empty && h.answers && !s.idleBytes.empty() && s.presentNow() &&
                h.generation == s.generation) {
                // An idle report that is not yet due makes the read wait for it, like any other
                // item that is not due.
                dueAt = s.idleLast + s.idlePeriod;
                status = InputQueue::Status::NotDue;
                if (dueAt <= now) {
                    InputQueue::Item item;
                    item.bytes = s.idleBytes;
                    s.input.push(std::move(item));
                    s.idleLast = now;
                    status = s.input.status(now, dueAt);
                }
            }
            if (status == InputQueue::Status::Ready) {
                InputQueue::Shape shape = s.shape;
                shape.reportLength = s.device.reportLength;
                shape.raw = s.device.rawLayout();
                // The configured shape, plus the current report length and layout, decides how
                // queued bytes are cut into this report.
                std::vector<uint8_t> report = s.input.nextReport(shape, now);
                keepRecord(s.deviceReports, std::vector<uint8_t>(report));
                // A buffer shorter than the report truncates it, and the record keeps only what
                // was copied.
                const size_t n = std::min(length, report.size());
                std::copy_n(report.begin(), n, data);
                s.deviceReports.back().resize(n);
                errorOut.clear();
                delivered = static_cast<int>(n);
                waitMicros = s.intervalMicros;
            } else {
                // Queued input that is ready is still delivered after the device leaves; only an
                // empty or waiting queue reports the departure.
                if (h.answers && (!s.presentNow() || h.generation != s.generation)) {
                    errorOut = s.goneError;
                    return -1;
                }
                if (status == InputQueue::Status::Held)
                    s.input.consumeHold();
                // A negative time-out waits until the item is due; otherwise the read waits only
                // if the item comes due within the time-out, then loops to deliver it.
                if (status == InputQueue::Status::NotDue && (milliseconds < 0 || dueAt - now <= milliseconds)) {
                    waitMicros = (dueAt - now) * 1000;
                } else {
                    // Nothing due within the time-out: the whole time-out passes (at once on a virtual clock).
                    waitMicros = milliseconds > 0 ? int64_t(milliseconds) * 1000 : 0;
                    giveUp = true;
                }
            }
        }
        // The transfer time or the wait passes outside the lock.
        SimClock::pass(waitMicros);
        if (delivered >= 0)
            return delivered;
        if (giveUp)
            return 0;
    }
}

} // namespace vucansim
