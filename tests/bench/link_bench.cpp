// Command round trips (one 'S' command frame out, its reply in) through qor::CHIDPort and the link protocol
// against the simulated controller, on the real clock.
#include "link/CHIDPort.h"
#include "link/CommandCodes.h"
#include "link/LinkProtocol.h"
#include "tests/sim/Simulator.h"
#include "tests/support/StubLink.h"

#include <benchmark/benchmark.h>

namespace {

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
    testsupport::StubLink link; // only the base class's transaction runs
    link.setPort(&port);

    const qorcode::Command version(qorcode::cmd::kVersion, nullptr, 0, 'S');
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
