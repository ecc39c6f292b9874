#!/usr/bin/env bash
# The long soak: a million random frames against the simulated host, under the sanitizers
# of the native build.
#   bench/soak.sh [frames] [seed]    (defaults: 1000000, 1)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
usage="bench/soak.sh [frames] [seed]    (defaults: 1000000, 1; whole numbers, frames from 1)"
case "${1:-}" in -h|--help) echo "usage: $usage"; exit 0 ;; esac
[ $# -le 2 ] || taxi_usage "$usage" "two arguments at most, not $#: $*"
frames=${1:-1000000}
seed=${2:-1}
# Plain digits only: "1e6" or "1,000,000" would reach the test as 1 frame, "abc" as none.
# At most 15 digits, which every counter on the way holds.
[[ $frames =~ ^[1-9][0-9]{0,14}$ ]] ||
    taxi_usage "$usage" "frames must be a whole number from 1, in plain digits, not \"$frames\""
[[ $seed =~ ^(0|[1-9][0-9]{0,14})$ ]] ||
    taxi_usage "$usage" "the seed must be a whole number, in plain digits, not \"$seed\""
taxi_setup bench
echo "soak.sh: building the native tests, with the sanitizers" >&2
cmake --preset native >/dev/null
cmake --build --preset native -j "$(nproc)" --target taxi_tests >/dev/null
echo "soak.sh: running $frames frames, seed $seed; silent until the end unless a frame fails" >&2
start=$(date +%s.%N)
TAXI_SOAK_FRAMES=$frames TAXI_SOAK_SEED=$seed \
    build/native/tests/taxi_tests --gtest_filter='SoakTest.*' --gtest_brief=1
end=$(date +%s.%N)
printf 'soak of %d frames, seed %d: %.1f s\n' "$frames" "$seed" "$(echo "$end - $start" | bc)"
