#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) into build-fuzz/ and runs them all at once, each
# for the given number of seconds (60 by default), starting from the seed
# corpus in tests/fuzz/corpus/. New inputs go to build-fuzz/corpus/; an
# input that fails a check is saved in build-fuzz/artifacts/ and fails the run.
#   usage: scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

# shellcheck source=scripts/packages.sh
. scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"

flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DDIALCLOCK_FUZZ=ON -DDIALCLOCK_TESTS=OFF -DDIALCLOCK_BENCHMARKS=OFF -DDIALCLOCK_X11=OFF
cmake --build build-fuzz --parallel "$(nproc)" --target fuzz_region_stream fuzz_picture fuzz_placement

export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
pids=()
targets=(region_stream picture placement)
for target in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$target" build-fuzz/artifacts
  "build-fuzz/tests/fuzz/fuzz_$target" "build-fuzz/corpus/$target" "tests/fuzz/corpus/$target" \
    -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$target-" \
    > "build-fuzz/$target.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "fuzz_$target: $(grep -E '^stat::number_of_executed_units' "build-fuzz/$target.log" | awk '{print $2}') inputs, no failure"
  else
    status=1
    echo "fuzz_$target FAILED:" >&2
    tail -n 40 "build-fuzz/$target.log" >&2
  fi
done
exit $status
