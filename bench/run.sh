#!/usr/bin/env bash
# Times the measured states with Google Benchmark (bench preset: optimised, no sanitizers)
# and prints the table: time per call of the service, the simulated host's bare cost of the
# same traffic (Host - Replay), their ratio, and heap allocations per call.
#   bench/run.sh [extra benchmark flags]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
taxi_setup bench
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)" --target taxi_bench >/dev/null
json=$(mktemp)
trap 'rm -f "$json"' EXIT
build/bench/bench/taxi_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_out="$json" --benchmark_out_format=json "$@" >/dev/null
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
