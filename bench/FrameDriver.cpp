// Runs one state of the service for a number of calls, for instruction counts under
// callgrind: only RunCalls is collected (--toggle-collect=RunCalls).
//   taxi_frame_driver <state> <calls> [service|host|replay]
// service (the default) runs the service's operation; host replays the simulated host's
// bare traffic of the same calls; replay replays it against a host that does nothing.

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "bench/CountingAllocator.h"
#include "bench/HostTrace.h"
#include "bench/Scenes.h"

namespace {
bench::Scene* scene = nullptr;
host::Host* replayHost = nullptr;
const std::vector<bench::CallTrace>* traces = nullptr;
}  // namespace

extern "C" __attribute__((noinline)) void RunCalls(long count) {
    if (traces != nullptr) {
        std::size_t next = 0;
        for (long i = 0; i < count; ++i) {
            bench::Replay(*replayHost, (*traces)[next]);
            if (++next == traces->size()) next = 0;
        }
    } else {
        for (long i = 0; i < count; ++i) scene->Step();
    }
}

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: taxi_frame_driver <state> <calls> [service|host|replay]\nstates:\n",
                   stderr);
        for (const bench::ScenarioInfo& info : bench::scenarios) {
            std::fprintf(stderr, "  %s\n", info.name);
        }
        return 2;
    }
    const bench::ScenarioInfo* info = bench::FindScenario(argv[1]);
    if (info == nullptr) {
        std::fprintf(stderr, "no state %s\n", argv[1]);
        return 2;
    }
    const long count = std::atol(argv[2]);
    const std::string_view mode = argc > 3 ? argv[3] : "service";
    if (mode != "service" && mode != "host" && mode != "replay") {
        std::fprintf(stderr, "no mode %s\n", argv[3]);
        return 2;
    }

    bench::Scene theScene(info->scenario, mode != "service");
    scene = &theScene;
    bench::NullHost nothing;
    std::vector<bench::CallTrace> recorded;
    if (mode != "service") {
        recorded = theScene.Record(info->cycle);
        traces = &recorded;
        replayHost = mode == "host" ? static_cast<host::Host*>(&theScene.sim) : &nothing;
    }
    const std::uint64_t before = bench::AllocationCount();
    RunCalls(count);
    const std::uint64_t after = bench::AllocationCount();
    std::printf("%s, %ld calls, %.*s: %llu allocations\n", info->name, count,
                static_cast<int>(mode.size()), mode.data(),
                static_cast<unsigned long long>(after - before));
    return 0;
}
