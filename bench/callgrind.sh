#!/usr/bin/env bash
# Instructions per call of each measured state, counted by callgrind: the optimised build
# (bench preset) runs every state N calls and 0 calls with only RunCalls collected, and
#   per call = (Ir of N calls - Ir of 0 calls) / N
# for the service, for the simulated host's bare traffic of the same calls (host) and for
# the replay alone (replay); "host only" is host - replay, "service's own" is service - that.
#   bench/callgrind.sh [N]    (N defaults to 2000; the pool walks run N/10)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
usage="bench/callgrind.sh [N]    (calls per state, 10 to 1000000; default 2000)"
case "${1:-}" in -h|--help) echo "usage: $usage"; exit 0 ;; esac
[ $# -le 1 ] || taxi_usage "$usage" "one argument at most, not $#: $*"
frames=${1:-2000}
# The pool walks run N/10 calls, and a per-call figure needs at least one.
if ! [[ $frames =~ ^[1-9][0-9]{0,6}$ ]] || [ "$frames" -lt 10 ] || [ "$frames" -gt 1000000 ]; then
    taxi_usage "$usage" "N must be a whole number from 10 to 1000000, not \"$frames\""
fi
taxi_setup bench

echo "callgrind.sh: building the bench preset" >&2
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)" --target taxi_frame_driver >/dev/null
driver=build/bench/bench/taxi_frame_driver
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Ir collected inside RunCalls for one run.
instructions() {
    local out="$work/callgrind.out"
    valgrind --tool=callgrind --toggle-collect=RunCalls --callgrind-out-file="$out" \
        "$driver" "$@" >/dev/null 2>"$work/valgrind.log" || {
        cat "$work/valgrind.log" >&2
        exit 1
    }
    awk '/^(summary|totals):/ { print $2; exit }' "$out"
}

# Per call, with the 0-call run taken off.
per_call() {
    local state=$1 n=$2 mode=$3
    local full zero
    full=$(instructions "$state" "$n" "$mode")
    zero=$(instructions "$state" 0 "$mode")
    echo "scale=1; ($full - $zero) / $n" | bc
}

states=(
    ProcessFrame/IdleOnFoot
    ProcessFrame/RidingMenuClosed
    ProcessFrame/RidingCursorHeld
    ProcessFrame/RidingCursorStep
    DrawTexts/Nothing
    DrawTexts/Both
    FindNearestCab/110slots40vehicles
    FindNearestCab/1000slots40vehicles
    FindNearestCab/1000slotsFull
)

echo "callgrind.sh: ${#states[@]} states, six runs each under valgrind, N = $frames; a row as each is done" >&2
printf '| State | Calls | Ir/call service | Ir/call host+replay | Ir/call replay | Ir/call host only | Ir/call service'"'"'s own | service / host |\n'
printf '|---|---:|---:|---:|---:|---:|---:|---:|\n'
for state in "${states[@]}"; do
    n=$frames
    [[ $state == FindNearestCab/* ]] && n=$((frames / 10))
    service=$(per_call "$state" "$n" service)
    host=$(per_call "$state" "$n" host)
    replay=$(per_call "$state" "$n" replay)
    bare=$(echo "scale=1; $host - $replay" | bc)
    own=$(echo "scale=1; $service - $bare" | bc)
    if [[ $(echo "$bare > 0" | bc) == 1 ]]; then
        ratio=$(echo "scale=2; $service / $bare" | bc)
    else
        ratio="-"
    fi
    printf '| %s | %d | %s | %s | %s | %s | %s | %s |\n' \
        "$state" "$n" "$service" "$host" "$replay" "$bare" "$own" "$ratio"
done
