#!/usr/bin/env bash
# The settings fuzzer, long: any bytes as a settings file, for the seconds given (600 without
# an argument), under AddressSanitizer and UndefinedBehaviorSanitizer. Prints how many inputs
# it tried; a fault stops it with the input that caused it, saved as build/fuzz/crash-*.
#
#   fuzz/run.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
usage="fuzz/run.sh [seconds]    (default: 600; a whole number from 1)"
case "${1:-}" in -h|--help) echo "usage: $usage"; exit 0 ;; esac
[ $# -le 1 ] || taxi_usage "$usage" "one argument at most, not $#: $*"
seconds=${1:-600}
[[ $seconds =~ ^[1-9][0-9]{0,6}$ ]] ||
    taxi_usage "$usage" "seconds must be a whole number from 1, in plain digits, not \"$seconds\""
taxi_setup

echo "run.sh: building the fuzzer (build/fuzz)" >&2
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
corpus=build/fuzz/long-corpus
mkdir -p "$corpus"
echo "run.sh: fuzzing the settings parser for $seconds s; silent until the end" >&2
log=build/fuzz/long-run.log
status=0
build/fuzz/fuzz/settings_fuzz -max_total_time="$seconds" -max_len=8192 -timeout=10 \
    -artifact_prefix=build/fuzz/ -print_final_stats=1 "$corpus" fuzz/seeds >"$log" 2>&1 || status=$?
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
echo "inputs tried: ${runs:-unknown}; corpus: $(find "$corpus" -type f | wc -l) inputs"
if [ "$status" -ne 0 ]; then
    echo "a fault was found; see $log and build/fuzz/crash-*" >&2
    exit 1
fi
echo "faults found: 0"
