#!/usr/bin/env bash
# The long soak: a million random frames against the simulated host, under the sanitizers
# of the native build.
#   bench/soak.sh [frames] [seed]    (defaults: 1000000, 1)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
taxi_setup bench
frames=${1:-1000000}
seed=${2:-1}
cmake --preset native >/dev/null
cmake --build --preset native -j "$(nproc)" --target taxi_tests >/dev/null
start=$(date +%s.%N)
TAXI_SOAK_FRAMES=$frames TAXI_SOAK_SEED=$seed \
    build/native/tests/taxi_tests --gtest_filter='SoakTest.*' --gtest_brief=1
end=$(date +%s.%N)
printf 'soak of %d frames, seed %d: %.1f s\n' "$frames" "$seed" "$(echo "$end - $start" | bc)"
