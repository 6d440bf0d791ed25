#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them; each prints its hot paths
# beside the floor of the same work, as ratios.
#   usage: scripts/bench.sh [benchmark options, e.g. --benchmark_filter=Draw]
set -euo pipefail
cd "$(dirname "$0")/.."

# shellcheck source=scripts/packages.sh
. scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DDIALCLOCK_TESTS=OFF
cmake --build build-bench --parallel "$(nproc)" --target bench_core
./build-bench/bench/bench_core "$@"
