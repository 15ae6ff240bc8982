// Command round trips (one 'S' command frame out, its reply in) through qor::CHIDPort and the link protocol
// against the simulated controller, on the real clock.
#include "link/CHIDPort.h"
#include "link/LinkProtocol.h"
#include "tests/sim/Simulator.h"

#include <benchmark/benchmark.h>

namespace {

// The link with the interface-level operations stubbed; the benchmark uses only the base class's transaction.
class BenchLink : public qorcode::LinkProtocol {
public:
    int getInterfaceType() const override { return 0; }
    const wchar_t* getLinkErrorText(uint8_t) override { return L""; }
    qorcode::Response getSerialNumber(wxString&) override { return {}; }
    void reserved10() override {}
    bool reserved12() override { return true; }
    bool isErrorResponse(const qorcode::Response& r) const override { return r.code == 0xFF; }
    bool isAckResponse(const qorcode::Response& r) const override { return r.code == 0xFE; }
    qorcode::Response sendDiagBusData(const unsigned char*, size_t) override { return {}; }
    qorcode::Response diagBusCommand33(uint32_t, uint8_t, uint8_t, uint8_t) override { return {}; }
    qorcode::Response diagBusCommand32(wxString&, uint8_t) override { return {}; }
    qorcode::Response diagBusCommand31(const unsigned char*, size_t, uint8_t, uint8_t, uint8_t, uint8_t) override
    {
        return {};
    }
    qorcode::Response diagBusCommand35(const unsigned char*, size_t) override { return {}; }
    qorcode::Response diagBusCommand3A(bool) override { return {}; }
    qorcode::Response diagBusCommand3B() override { return {}; }
    uint16_t diagBusCommand3C() override { return 0; }
    void readInfoRecord(zelutil::CBuffer&) override {}
    void writeInfoRecord(const zelutil::CBuffer&) override {}
    void writeEncryptedData(const zelutil::CBuffer&) override {}
    void readEncryptedData(zelutil::CBuffer&) override {}
    int reserved33() override { return 1; }
    void reserved34() override {}
    void readEncryptedValues(int32_t*, int32_t*) override {}
    void writeEncryptedValue(int32_t) override {}
    void writeMemoryBlocks(const zelutil::CBuffer&, int) override {}
    unsigned readChannel(ByteQueue&, int, char*, unsigned, bool) override { return 0; }
    void readMemoryBlocks(zelutil::CBuffer&, int, int) override {}
};

void roundTrips(benchmark::State& state)
{
    vucansim::Simulator& sim = vucansim::Simulator::instance();
    sim.reset();
    sim.setReportIntervalMicros(static_cast<unsigned>(state.range(0)));
    qor::CHIDPort port;
    port.vendorId = 0x1C40;
    port.productId = 0x044A;
    port.setTimeouts(500, 100);
    port.Open();
    BenchLink link;
    link.setPort(&port);

    const qorcode::Command version(0x02, nullptr, 0, 'S');
    for (auto _ : state) {
        const qorcode::Response reply = link.transact(version);
        benchmark::DoNotOptimize(reply.code);
    }
    state.counters["round_trips_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                             benchmark::Counter::kIsRate);
    if (!sim.violations().empty())
        state.SkipWithError(sim.violations().front().c_str());
    port.Close();
}

} // namespace

// Argument: the simulated cost of each report transfer in microseconds (1000 is full-speed USB HID).
BENCHMARK(roundTrips)->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
