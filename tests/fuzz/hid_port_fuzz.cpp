// Hostile input reports and arbitrary reads and writes through the real HID port, against a model of the bytes
// that the reports carry: Read is all-or-nothing and in order, Write sends well-formed reports or nothing.
#include "link/CHIDPort.h"
#include "tests/fuzz/FuzzDevice.h"
#include "tests/fuzz/QuietLog.h"
#include "util/IOException.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <vector>

using fuzzsupport::FuzzDevice;

namespace {

// faultArmed: a report read of the simulator is set to fail (it stays so until a Read reaches it).
void readStep(FuzzedDataProvider& in, FuzzDevice& device, qor::CHIDPort& port, bool& faultArmed)
{
    const unsigned n = in.ConsumeIntegralInRange<unsigned>(0, 2 * device.reportLength() + 8);
    if (!faultArmed && in.ConsumeIntegral<uint8_t>() < 32) {
        FuzzDevice::sim().failRead({1, -1, L"read fault"});
        faultArmed = true;
    }
    std::vector<unsigned char> buffer(n);
    int got = 0;
    try {
        got = port.Read(buffer.data(), n);
    } catch (const zelutil::IOException&) {
        // A failing report read loses nothing that arrived before it.
        FUZZ_REQUIRE(faultArmed, "Read threw without a failing report read");
        faultArmed = false;
        FUZZ_REQUIRE(port.getPendingCount() <= device.carried.size(), "FIFO holds bytes no report carried");
        return;
    }
    std::deque<uint8_t>& carried = device.carried;
    if (n == 0 || carried.size() < n) {
        FUZZ_REQUIRE(got == 0, "Read of %u returned %d with %zu bytes carried", n, got, carried.size());
    } else {
        FUZZ_REQUIRE(got == static_cast<int>(n), "Read of %u returned %d with %zu bytes carried", n, got,
                     carried.size());
        FUZZ_REQUIRE(std::equal(buffer.begin(), buffer.end(), carried.begin()), "Read returned other bytes");
        carried.erase(carried.begin(), carried.begin() + n);
    }
    FUZZ_REQUIRE(port.getPendingCount() <= carried.size(), "FIFO holds %zu bytes, reports carried %zu",
                 port.getPendingCount(), carried.size());
}

void writeStep(FuzzedDataProvider& in, FuzzDevice& device, qor::CHIDPort& port)
{
    const std::vector<uint8_t> bytes =
        in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 3 * device.reportLength() + 8));
    const size_t reportsBefore = FuzzDevice::sim().hostReports().size();
    const size_t hostBefore = device.hostBytes.size();
    int sent = 0;
    try {
        sent = port.Write(bytes.data(), static_cast<int>(bytes.size()));
    } catch (const zelutil::IOException&) {
        // A write the layout cannot describe is refused before any report goes out.
        FUZZ_REQUIRE(FuzzDevice::sim().hostReports().size() == reportsBefore, "refused write sent reports");
        return;
    }
    FUZZ_REQUIRE(sent == static_cast<int>(bytes.size()), "Write of %zu returned %d", bytes.size(), sent);
    device.requireWellFormedHost();
    const std::vector<uint8_t> arrived(device.hostBytes.begin() + hostBefore, device.hostBytes.end());
    if (device.raw()) {
        // Raw reports carry no count: the last one's unused bytes arrive too.
        FUZZ_REQUIRE(arrived.size() >= bytes.size() && std::equal(bytes.begin(), bytes.end(), arrived.begin()),
                     "raw write of %zu bytes delivered other bytes", bytes.size());
        FUZZ_REQUIRE(arrived.size() - bytes.size() < static_cast<size_t>(device.reportLength()),
                     "raw write sent a report too many");
    } else {
        FUZZ_REQUIRE(arrived == bytes, "framed write of %zu bytes delivered %zu other bytes", bytes.size(),
                     arrived.size());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::QuietLog::install();
    FuzzedDataProvider in(data, size);
    const bool raw = in.ConsumeBool();
    FuzzDevice device(raw ? fuzzsupport::kRawVendor : fuzzsupport::kFramedVendor,
                      fuzzsupport::reportLengthFor(in.ConsumeIntegral<uint8_t>()),
                      fuzzsupport::Answers::RecordBytes);

    qor::CHIDPort port;
    port.vendorId = device.vendorId();
    port.productId = fuzzsupport::kProduct;
    port.Open();
    FUZZ_REQUIRE(port.getInputReportLength() == device.reportLength(), "descriptor gave %d, device has %d",
                 port.getInputReportLength(), device.reportLength());

    bool faultArmed = false;
    while (in.remaining_bytes() > 0) {
        switch (in.ConsumeIntegralInRange<int>(0, 2)) {
        case 0:
            device.inject(
                in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, device.reportLength() + 4)));
            break;
        case 1:
            readStep(in, device, port, faultArmed);
            break;
        default:
            writeStep(in, device, port);
            break;
        }
    }
    port.Close();
    return 0;
}
