// Time per call of the service's hot operations against the simulated host, next to the
// simulated host's bare cost of the same traffic, and the heap allocations per call.
//   Service/<state>  the service's operation, one call per iteration
//   Host/<state>     the same host reads and calls, replayed without the service
//   Replay/<state>   the replay alone, against a host that does nothing
// The simulated host's bare cost of a state is Host - Replay.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "bench/CountingAllocator.h"
#include "bench/HostTrace.h"
#include "bench/Scenes.h"

namespace bench {
namespace {

// Counted outside the timed loop, over a window long enough for every cycle of a state.
constexpr std::size_t allocationWindow = 16 * 24 * 8;

void Service(benchmark::State& state, const ScenarioInfo* info) {
    Scene scene(info->scenario);
    for (auto _ : state) scene.Step();

    const std::uint64_t before = AllocationCount();
    for (std::size_t i = 0; i < allocationWindow; ++i) scene.Step();
    const std::uint64_t after = AllocationCount();
    state.counters["allocs_per_call"] =
        static_cast<double>(after - before) / static_cast<double>(allocationWindow);
}

// against: the simulated host, or the host that does nothing (the replay's own cost).
void Replayed(benchmark::State& state, const ScenarioInfo* info, bool againstSim) {
    Scene scene(info->scenario, true);
    const std::vector<CallTrace> traces = scene.Record(info->cycle);
    std::size_t ops = 0;
    for (const CallTrace& trace : traces) ops += trace.ops.size();

    NullHost nothing;
    host::Host& host = againstSim ? static_cast<host::Host&>(scene.sim) : nothing;
    std::size_t next = 0;
    for (auto _ : state) {
        Replay(host, traces[next]);
        if (++next == traces.size()) next = 0;
    }
    state.counters["host_ops_per_call"] =
        static_cast<double>(ops) / static_cast<double>(traces.size());
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
    for (const bench::ScenarioInfo& info : bench::scenarios) {
        benchmark::RegisterBenchmark((std::string("Service/") + info.name).c_str(), bench::Service,
                                     &info);
        benchmark::RegisterBenchmark((std::string("Host/") + info.name).c_str(), bench::Replayed,
                                     &info, true);
        benchmark::RegisterBenchmark((std::string("Replay/") + info.name).c_str(), bench::Replayed,
                                     &info, false);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
