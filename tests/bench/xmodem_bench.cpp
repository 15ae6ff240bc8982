// Firmware images sent by XMODEM through qor::CHIDPort to the simulated controller's bootloader, on the real
// clock. Reported against the stop-and-wait ceiling: each 133-byte block costs 3 output reports and 1 input
// report (its ACK) of the simulated report interval.
#include "link/CHIDPort.h"
#include "link/CXModem.h"
#include "tests/sim/Simulator.h"
#include "tests/sim/controller/Bootloader.h"
#include "tests/sim/controller/Controller.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

namespace {

constexpr int kReportsPerBlock = 4;

void xmodemUpload(benchmark::State& state)
{
    const unsigned intervalMicros = static_cast<unsigned>(state.range(0));
    const size_t length = static_cast<size_t>(state.range(1));
    std::vector<uint8_t> image(length);
    for (size_t i = 0; i < length; ++i)
        image[i] = static_cast<uint8_t>(i * 7);

    vucansim::Simulator& sim = vucansim::Simulator::instance();
    int64_t blocks = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sim.reset();
        sim.setReportIntervalMicros(intervalMicros);
        vucansim::Controller::instance().update([](vucansim::ControllerState& s) { s.boot.startIntervalMillis = 1; });
        vucansim::Bootloader::enter(sim, vucansim::BootState::Mode::Bootloader);
        qor::CHIDPort port;
        port.vendorId = 0x1C40;
        port.productId = 0x044A;
        port.setTimeouts(3000, 3000);
        port.Open();
        qorcode::CXModem xmodem;
        xmodem.stopOnGarbage = true;
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        const int32_t sent = xmodem.send(&port, image.data(), static_cast<int32_t>(length), false);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        state.PauseTiming();
        if (sent < static_cast<int32_t>(length))
            state.SkipWithError("transfer failed");
        blocks += sent / qorcode::CXModem::kBlockData;
        port.Close();
        state.ResumeTiming();
    }
    state.counters["image_bytes_per_s"] =
        benchmark::Counter(static_cast<double>(length) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    // The time the reports alone take over the time spent: 1.0 is the stop-and-wait ceiling.
    const double ceilingSeconds = static_cast<double>(blocks) * kReportsPerBlock * intervalMicros / 1e6;
    state.counters["ceiling_ratio"] = seconds > 0 ? ceilingSeconds / seconds : 0;
    if (!sim.violations().empty())
        state.SkipWithError(sim.violations().front().c_str());
}

} // namespace

// Arguments: the simulated cost of each report transfer in microseconds (1000 is full-speed USB HID), the image
// length in bytes.
BENCHMARK(xmodemUpload)
    ->Args({1000, 256 * 1024})
    ->Args({1000, 16 * 1024})
    ->Args({0, 16 * 1024})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
