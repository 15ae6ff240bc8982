// Hostile controller replies, as input reports, through the real HID port, link frames and both command sets.
// Invariants: the link takes only bytes that reports carried, in order; a frame read stops at its checksum and
// hands back what the frame held; requests go out as well-formed reports and frames; decoded lists stay within
// their bounds; failures are the library's exceptions, never anything else.
#include "link/C3PinInterface.h"
#include "link/CHIDPort.h"
#include "link/CLinkException.h"
#include "link/DeviceVersions.h"
#include "link/FilterParameters.h"
#include "link/FuseParameters.h"
#include "link/vuCANInterface.h"
#include "tests/fuzz/FuzzDevice.h"
#include "tests/fuzz/QuietLog.h"
#include "tests/fuzz/RecordingPort.h"
#include "util/CBuffer.h"
#include "util/Throwable.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

using fuzzsupport::FuzzDevice;
using qorcode::C3PinInterface;
using qorcode::Response;
using qorcode::vuCANInterface;

namespace {

// Bundles what every operation needs. base may be the controller seen as a C3PinInterface, so the
// same calls run either through the base command set or through the controller's overrides.
struct Links {
    C3PinInterface& base; // the interface's own command set, or the controller's when it overrides
    vuCANInterface& controller;
    // The port that every link reads through; its taken vector records, in order, each byte the
    // links took.
    fuzzsupport::RecordingPort& port;
};

// Reads one frame and checks it against the bytes the link took for it.
void readFrame(FuzzedDataProvider& in, Links& l)
{
    // Both letters and small raw values are used, so replies whose type matches the expected one
    // and replies whose type does not are both tried.
    static const uint8_t kTypes[] = {'M', 'S', 'T', 4, 10, 0};
    const uint8_t expected = kTypes[in.ConsumeIntegralInRange<size_t>(0, sizeof kTypes - 1)];
    const size_t before = l.port.taken.size();
    const Response r = l.base.readResponse(expected);
    // A frame is the payload plus four bytes: type, length and code before it, and a check byte
    // after it. A 2-byte payload gives a 6-byte frame.
    const size_t frameLength = r.payload.getLength() + 4;
    const std::vector<uint8_t>& taken = l.port.taken;
    // The frame must be the last frameLength bytes taken; anything taken after its check byte
    // would break this.
    FUZZ_REQUIRE(taken.size() - before >= frameLength, "frame of %zu bytes from %zu bytes read", frameLength,
                 taken.size() - before);
    // Stray bytes before a reply are bounded (more than a frame can hold means no reply is coming).
    FUZZ_REQUIRE(taken.size() - before - frameLength <= 255, "%zu stray bytes skipped",
                 taken.size() - before - frameLength);
    const uint8_t* frame = taken.data() + taken.size() - frameLength;
    // The length byte counts the whole frame, header and check byte included.
    FUZZ_REQUIRE(frame[0] == expected && frame[1] == frameLength && frame[2] == r.code, "header differs");
    FUZZ_REQUIRE(r.payload.getLength() == 0 || std::equal(frame + 3, frame + 3 + r.payload.getLength(),
                                                          r.payload.getData()),
                 "payload differs");
    // XOR over the whole frame, check byte included, must be zero. For 'S' (0x53), length 4 and
    // code 0x10, the check byte is 0x53 ^ 0x04 ^ 0x10 = 0x47.
    uint8_t check = 0;
    for (size_t i = 0; i < frameLength; ++i)
        check ^= frame[i];
    FUZZ_REQUIRE(check == 0, "accepted a frame whose XOR is %02X", check);
}

void untriggered(FuzzedDataProvider&, Links& l)
{
    // The list has room for exactly the bound, so a decoder that writes more entries than the
    // bound overruns the vector, which a memory checker catches.
    std::vector<uint8_t> list(vuCANInterface::kMaxUntriggeredFilters);
    uint8_t count = 0xEE;
    l.controller.getUntriggeredFilters(count, list.data());
    FUZZ_REQUIRE(count <= vuCANInterface::kMaxUntriggeredFilters, "%u untriggered entries", count);
}

void filterRecords(FuzzedDataProvider& in, Links& l)
{
    // Up to 10 records with any combination of the five presence flags. Only the C and D values
    // are drawn from the input.
    std::vector<qorcode::FilterParameters> records(in.ConsumeIntegralInRange<size_t>(0, 10));
    for (qorcode::FilterParameters& f : records) {
        f.filterNumber = in.ConsumeIntegral<uint8_t>();
        // Only the low five bits become flags; bits 5 to 7 are dropped.
        const uint8_t mask = in.ConsumeIntegral<uint8_t>();
        f.hasA = mask & 1;
        f.hasB = mask & 2;
        f.hasC = mask & 4;
        f.hasD = mask & 8;
        f.hasE = mask & 16;
        f.valueC = in.ConsumeIntegral<int32_t>();
        f.valueD = in.ConsumeIntegral<int32_t>();
    }
    l.controller.setFilterParameters(static_cast<unsigned>(records.size()), records.data());
}

void memoryBlocks(FuzzedDataProvider& in, Links& l)
{
    zelutil::CBuffer out;
    // -1 is in both ranges, so negative sizes and block numbers are tried as well.
    const int size = in.ConsumeIntegralInRange<int>(-1, 200);
    const int first = in.ConsumeIntegralInRange<int>(-1, 33);
    l.base.readMemoryBlocks(out, size, first);
    // When the call returns with a non-negative size, it must have filled exactly that many bytes.
    FUZZ_REQUIRE(size < 0 || out.getLength() == static_cast<size_t>(size), "%zu bytes for %d", out.getLength(),
                 size);
}

void channelData(FuzzedDataProvider& in, Links& l)
{
    const int channel = in.ConsumeIntegralInRange<int>(1, 2);
    // Counts go up to 300, and the call must never report more bytes handed over than were asked
    // for.
    const unsigned count = in.ConsumeIntegralInRange<unsigned>(0, 300);
    std::vector<char> out(count);
    const unsigned handed = l.base.readChannelData(channel, out.data(), count);
    FUZZ_REQUIRE(handed <= count, "handed %u of %u", handed, count);
}

typedef std::function<void(FuzzedDataProvider&, Links&)> Operation;

// Built once, as a static local, and indexed by the input. The lambdas cover calls that need
// nothing but a target or a single byte from the input.
const std::vector<Operation>& operations()
{
    static const std::vector<Operation> ops = {
        readFrame,
        untriggered,
        filterRecords,
        memoryBlocks,
        channelData,
        [](FuzzedDataProvider&, Links& l) { uint8_t v[3]; l.base.getVersion(v); },
        [](FuzzedDataProvider& in, Links& l) { l.base.readVoltage(in.ConsumeIntegral<uint8_t>()); },
        [](FuzzedDataProvider&, Links& l) { wxString t; l.base.getSerialNumber(t); },
        [](FuzzedDataProvider&, Links& l) { int32_t a, b; l.base.readEncryptedValues(&a, &b); },
        [](FuzzedDataProvider&, Links& l) { zelutil::CBuffer out; l.base.readEncryptedData(out); },
        [](FuzzedDataProvider&, Links& l) { zelutil::CBuffer out; l.base.readInfoRecord(out); },
        [](FuzzedDataProvider& in, Links& l) { zelutil::CBuffer out; l.base.readInfoBlock(in.ConsumeIntegral<uint8_t>(), out); },
        [](FuzzedDataProvider&, Links& l) { l.base.diagBusCommand3C(); },
        [](FuzzedDataProvider&, Links& l) { l.base.getBlinkCodeStatus(); },
        [](FuzzedDataProvider&, Links& l) { uint8_t v[3]; l.base.getBootloaderVersion(v); },
        [](FuzzedDataProvider&, Links& l) { uint8_t s; l.base.getStatusByte(&s); },
        [](FuzzedDataProvider&, Links& l) {
            // The K-line reply is fed straight into the text decoder, so whatever the hostile
            // reply held is formatted too.
            const Response r = l.base.diagnoseKLine();
            wxString a, b;
            l.base.kLineStatesText(r, a, b);
        },
        [](FuzzedDataProvider&, Links& l) { uint8_t v[3]; qorcode::LinkProtocol::probeLegacyVersion(&l.port, v); },
        [](FuzzedDataProvider&, Links& l) { qorcode::DeviceVersions v; l.controller.getVersions(v); },
        [](FuzzedDataProvider&, Links& l) { uint8_t d[vuCANInterface::kDatapackInfoSize]; l.controller.getDatapackInformation(d); },
        [](FuzzedDataProvider& in, Links& l) { l.controller.getADCInputValue(in.ConsumeIntegral<uint8_t>()); },
        [](FuzzedDataProvider&, Links& l) { int16_t t; l.controller.getTemperature(t); },
        [](FuzzedDataProvider& in, Links& l) { uint32_t v; l.controller.getFuseAverageCurrent(in.ConsumeIntegral<uint8_t>(), v); },
        [](FuzzedDataProvider& in, Links& l) { uint8_t v; l.controller.getFuseState(in.ConsumeIntegral<uint8_t>(), v); },
        [](FuzzedDataProvider& in, Links& l) { uint32_t v; l.controller.getFuseMaxCurrent(in.ConsumeIntegral<uint8_t>(), v); },
        [](FuzzedDataProvider& in, Links& l) { uint32_t v; l.controller.getFuseSlowBlowMaxAccumulated(in.ConsumeIntegral<uint8_t>(), v); },
        [](FuzzedDataProvider& in, Links& l) { qorcode::FuseParameters p; l.controller.getFuseParameters(in.ConsumeIntegral<uint8_t>(), p); },
        [](FuzzedDataProvider& in, Links& l) { qorcode::FilterParameters f; l.controller.getFilterParameters(in.ConsumeIntegral<uint8_t>(), f); },
        [](FuzzedDataProvider&, Links& l) { l.controller.checkConfigurationFault(); },
        [](FuzzedDataProvider&, Links& l) { l.controller.getProductId(); },
        [](FuzzedDataProvider& in, Links& l) { l.controller.isThreeWireChannel(in.ConsumeIntegralInRange<uint8_t>(0, 4)); },
        [](FuzzedDataProvider&, Links& l) { l.controller.getLastEepromError(); },
        [](FuzzedDataProvider&, Links& l) { l.controller.getStatus(); },
        [](FuzzedDataProvider&, Links& l) { l.controller.getBootloaderStatus(); },
        [](FuzzedDataProvider&, Links& l) { l.controller.getFunctionStack(); },
        [](FuzzedDataProvider&, Links& l) { l.controller.getConfigurationRegisters(); },
        [](FuzzedDataProvider&, Links& l) { l.controller.resetDevice(); },
        [](FuzzedDataProvider&, Links& l) { wxString t; l.controller.getSerialNumber(t); },
        [](FuzzedDataProvider& in, Links& l) {
            // Any command code with up to 8 payload bytes and type 'S' is sent through the resend
            // path.
            const uint8_t code = in.ConsumeIntegral<uint8_t>();
            const std::vector<uint8_t> payload = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 8));
            l.controller.transactWithResend(qorcode::Command(code, payload.data(), payload.size(), 'S'));
        },
    };
    return ops;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    // This chooses between raw and framed report layouts, whose vendor IDs the port sees when it
    // opens.
    const bool raw = in.ConsumeBool();
    FuzzDevice device(raw ? fuzzsupport::kRawVendor : fuzzsupport::kFramedVendor,
                      fuzzsupport::reportLengthFor(in.ConsumeIntegral<uint8_t>()),
                      fuzzsupport::Answers::None);
    // Bit 0 sets both the log and the frame logging, so logging of hostile frames is exercised;
    // bit 1 picks the controller as base.
    const uint8_t flags = in.ConsumeIntegral<uint8_t>();
    fuzzsupport::QuietLog::install(flags & 1);

    qor::CHIDPort hid;
    hid.vendorId = device.vendorId();
    hid.productId = fuzzsupport::kProduct;
    hid.Open();
    fuzzsupport::RecordingPort port(hid);
    C3PinInterface interface;
    vuCANInterface controller;
    // Both links share the one recording port, so taken holds the bytes of every command in the
    // order they were taken.
    for (qorcode::LinkProtocol* link : {static_cast<qorcode::LinkProtocol*>(&interface),
                                        static_cast<qorcode::LinkProtocol*>(&controller)}) {
        link->setPort(&port);
        link->setFrameLogging(flags & 1);
    }
    // A non-const reference cannot bind to the result of a conditional that mixes an lvalue with a
    // cast, so both branches are lvalues of C3PinInterface.
    Links links{(flags & 2) ? static_cast<C3PinInterface&>(controller) : interface, controller, port};

    const std::vector<Operation>& ops = operations();
    // A few commands per input: each one that times out costs ten reads, and an input is about the replies.
    int commandsLeft = 4;
    while (in.remaining_bytes() > 0 && commandsLeft > 0) {
        // Input can arrive before a command, so some replies are already waiting and others arrive
        // as the command reads.
        if (in.ConsumeBool()) {
            device.inject(
                in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, device.reportLength() + 4)));
            continue;
        }
        --commandsLeft;
        const Operation& op = ops[in.ConsumeIntegralInRange<size_t>(0, ops.size() - 1)];
        // A library exception ends only that one command; the checks below still run on whatever
        // the command left behind.
        try {
            op(in, links);
        } catch (const zelutil::Throwable&) {
            // Every failure of a hostile reply is one of the library's exceptions; anything else escapes.
        }
        // Whatever a command did, the bytes taken must be a prefix of what the reports carried.
        const std::vector<uint8_t>& taken = port.taken;
        FUZZ_REQUIRE(taken.size() <= device.carried.size() &&
                         std::equal(taken.begin(), taken.end(), device.carried.begin()),
                     "the link took %zu bytes that the reports did not carry in that order", taken.size());
        // Bytes still held in the port can only be carried bytes that have not yet been taken.
        FUZZ_REQUIRE(hid.getPendingCount() <= device.carried.size() - taken.size(),
                     "the port holds bytes no report carried");
        device.requireWellFormedHost();
    }
    hid.Close();
    return 0;
}
