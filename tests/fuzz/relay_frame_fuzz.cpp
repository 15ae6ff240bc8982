// Frames the update server asks the tool to relay, through the exchange's relay and the controller's link, with
// hostile controller replies. Invariants: the wire gets exactly the one well-formed frame of the given type that
// carries the bytes, or nothing when it cannot be sent; each relayed command adds exactly one result; a result
// holds only what the controller's reply carried, and nothing when no frame went out.
#include "link/CHIDPort.h"
#include "link/vuCANSecureInterface.h"
#include "tests/fuzz/FuzzDevice.h"
#include "tests/fuzz/QuietLog.h"
#include "tests/fuzz/RecordingPort.h"
#include "update/CRPCFuture.h"
#include "util/Throwable.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using fuzzsupport::FuzzDevice;

namespace {

class RelayJob : public CRPCFuture {
public:
    bool Call() override { return true; }
};

// The bytes a frame of this type carrying data must be on the wire, or none when it cannot be sent.
std::vector<uint8_t> expectedWire(uint8_t type, const std::string& data)
{
    std::vector<uint8_t> frame;
    if (type == qorcode::vuCANSecureInterface::kWideChannel) {
        const size_t total = data.size() + 4;
        if (total > 0xFFFF)
            return frame;
        frame = {type, static_cast<uint8_t>(total & 0xFF), static_cast<uint8_t>(total >> 8)};
    } else {
        if (data.size() > 252)
            return frame;
        frame = {type, static_cast<uint8_t>(data.size() + 3)};
    }
    frame.insert(frame.end(), data.begin(), data.end());
    uint8_t check = 0;
    for (uint8_t b : frame)
        check ^= b;
    frame.push_back(check);
    return frame;
}

bool isSubsequence(const std::string& part, const std::vector<uint8_t>& whole)
{
    size_t at = 0;
    for (uint8_t b : whole)
        if (at < part.size() && static_cast<uint8_t>(part[at]) == b)
            ++at;
    return at == part.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static RelayJob* job = new RelayJob; // the relay uses no HTTP: one job serves every input
    FuzzedDataProvider in(data, size);
    FuzzDevice device(fuzzsupport::kFramedVendor, fuzzsupport::reportLengthFor(in.ConsumeIntegral<uint8_t>()),
                      fuzzsupport::Answers::RecordBytes);
    const uint8_t flags = in.ConsumeIntegral<uint8_t>();
    fuzzsupport::QuietLog::install(flags & 1);

    static const int32_t kTypes[] = {'S', 'T', 4, 10, 0, 'M', 0x10A, -1};
    const int32_t frameType = (flags & 2) ? in.ConsumeIntegral<int32_t>()
                                          : kTypes[in.ConsumeIntegralInRange<size_t>(0, 7)];
    qor::pbIFCommand command;
    command.set_frame_type(frameType);
    const bool hasData = !(flags & 4);
    if (hasData)
        command.set_frame_data(in.ConsumeBytesAsString(in.ConsumeIntegralInRange<size_t>(0, 300)));
    // The controller's replies, queued before the frame goes out.
    while (in.remaining_bytes() > 0)
        device.inject(in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(1, device.reportLength() + 4)));

    qor::CHIDPort hid;
    hid.vendorId = device.vendorId();
    hid.productId = fuzzsupport::kProduct;
    hid.Open();
    fuzzsupport::RecordingPort port(hid);
    qorcode::vuCANSecureInterface controller;
    controller.setPort(&port);
    controller.setFrameLogging(flags & 1);

    qorcode::pbRequest request;
    request.set_type(qorcode::pbRequest::CONTINUE);
    try {
        job->ExecuteCommand(controller, command, request);
    } catch (const zelutil::Throwable&) {
        // A failed reconnection after a restart command may end the relay; the checks below still hold.
    }

    const uint8_t type = static_cast<uint8_t>(frameType & 0xFF);
    if (!hasData) {
        FUZZ_REQUIRE(device.hostBytes.empty() && request.command_results().responses_size() == 0,
                     "a command without a frame sent %zu bytes", device.hostBytes.size());
        hid.Close();
        return 0;
    }
    const std::vector<uint8_t> wire = expectedWire(type, command.frame_data());
    FUZZ_REQUIRE(device.hostBytes.empty() || device.hostBytes == wire,
                 "%zu bytes on the wire for a frame of type %u carrying %zu", device.hostBytes.size(), type,
                 command.frame_data().size());
    FUZZ_REQUIRE(!wire.empty() || device.hostBytes.empty(), "a frame that cannot be sent reached the wire");
    FUZZ_REQUIRE(request.command_results().responses_size() == 1, "%d results for one command",
                 request.command_results().responses_size());

    const std::string& result = request.command_results().responses(0).response_data();
    if (device.hostBytes.empty())
        FUZZ_REQUIRE(result.empty(), "a result of %zu bytes when nothing was sent", result.size());
    if (!result.empty()) {
        FUZZ_REQUIRE(result.size() >= 3 && static_cast<uint8_t>(result[0]) == type &&
                         static_cast<uint8_t>(result[1]) == static_cast<uint8_t>(result.size() + 1),
                     "result header %zu bytes", result.size());
        const std::vector<uint8_t>& taken = port.taken;
        const std::string body = result.substr(2);
        FUZZ_REQUIRE(isSubsequence(body, taken), "the result holds %zu bytes the replies did not carry",
                     body.size());
        if (type == qorcode::LinkProtocol::kTypeCommand)
            FUZZ_REQUIRE(std::search(taken.begin(), taken.end(), body.begin(), body.end(),
                                     [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); }) != taken.end(),
                         "the reply's code and payload are not one piece of one frame");
    }
    FUZZ_REQUIRE(port.taken.size() <= device.carried.size() &&
                     std::equal(port.taken.begin(), port.taken.end(), device.carried.begin()),
                 "the link took bytes that the reports did not carry in that order");
    hid.Close();
    return 0;
}
