#!/usr/bin/env bash
# Times the measured states with Google Benchmark (bench preset: optimised, no sanitizers)
# and prints the table: time per call of the service, the simulated host's bare cost of the
# same traffic (Host - Replay), their ratio, and heap allocations per call.
#   bench/run.sh [extra benchmark flags]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
usage="bench/run.sh [--benchmark_<flag>=<value>...]    (for example --benchmark_filter=Draw)"
case "${1:-}" in -h|--help) echo "usage: $usage"; exit 0 ;; esac
for flag in "$@"; do
    # The library takes its flags only in this form, and would drop another word silently.
    [[ $flag =~ ^--benchmark_[a-z_]+(=.*)?$ ]] ||
        taxi_usage "$usage" "\"$flag\" is not a benchmark flag (--benchmark_<flag>=<value>)"
done
taxi_setup bench
echo "run.sh: building the bench preset" >&2
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)" --target taxi_bench >/dev/null
json=$(mktemp)
trap 'rm -f "$json"' EXIT
echo "run.sh: timing every state 5 times (about two minutes, silent until the table)" >&2
# The library prints its context on stderr; its DEBUG warning needs a word of ours.
build/bench/bench/taxi_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_out="$json" --benchmark_out_format=json "$@" 2>&1 >/dev/null |
    while IFS= read -r line; do
        echo "$line"
        case $line in
            *"Library was built as DEBUG"*)
                echo "run.sh: that warning is about Debian's build of the Google Benchmark library," \
                    "not ours: the timed loop is compiled from the library's header into our" \
                    "optimised bench build; the library's own code only starts, stops and reports," \
                    "outside the timed iterations" ;;
        esac
    done >&2
python3 - "$json" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
median = {r["run_name"]: r for r in runs if r.get("aggregate_name") == "median"}
print("| State | Service ns/call | Host+replay ns | Replay ns | Host only ns | Service / host | Service's own ns | Host ops/call | Allocations/call |")
print("|---|---:|---:|---:|---:|---:|---:|---:|---:|")
for name, run in median.items():
    if not name.startswith("Service/"):
        continue
    state = name[len("Service/"):]
    service = run["real_time"]
    host = median["Host/" + state]
    replay = median["Replay/" + state]["real_time"]
    bare = host["real_time"] - replay
    ratio = f"{service / bare:.2f}" if bare > 0.5 else "-"
    print(f"| {state} | {service:.1f} | {host['real_time']:.1f} | {replay:.1f} | {bare:.1f} | "
          f"{ratio} | {service - bare:.1f} | {host['host_ops_per_call']:.1f} | "
          f"{run['allocs_per_call']:g} |")
PY
