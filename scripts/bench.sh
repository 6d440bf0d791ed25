#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them; each prints its hot paths
# beside the floor of the same work, as ratios.
#   usage: scripts/bench.sh [benchmark options, e.g. --benchmark_filter=Draw]
# The side-by-side CPU comparison with xclock takes a minute of its own:
#   bench/compare-xclock.sh [SECONDS]   (after this script has built the clock)
# and the one of the states in which no one sees the clock, a stretch of a
# minute for each of eight states on X and five on sway:
#   bench/compare-unseen.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."

# shellcheck source=scripts/packages.sh
. scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DDIALCLOCK_TESTS=OFF -DDIALCLOCK_BENCHMARKS=ON
cmake --build build-bench --parallel "$(nproc)" --target bench_core bench_x11 bench_wayland dialclock_program
./build-bench/bench/bench_core "$@"
./build-bench/bench/bench_x11 "$@"
# The native Wayland clock against the X11 clock through Xwayland, 20 s each.
./build-bench/bench/bench_wayland
