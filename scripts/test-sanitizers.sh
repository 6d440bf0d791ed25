#!/usr/bin/env bash
# Builds the unit tests with AddressSanitizer and UndefinedBehaviorSanitizer
# into build-asan/ and runs them. Any report fails the run; the only leak
# let through is the one fontconfig makes while loading its configuration
# (tests/sanitizers/lsan.supp).
#   usage: scripts/test-sanitizers.sh
set -euo pipefail
cd "$(dirname "$0")/.."

# shellcheck source=scripts/packages.sh
. scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="-O1 $flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
  -DDIALCLOCK_X11=OFF -DDIALCLOCK_BENCHMARKS=OFF
cmake --build build-asan --parallel "$(nproc)"

# The leak in fontconfig is matched by a function deep in its stack, which
# only the slow unwinder reaches: fontconfig is built without frame pointers.
export ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The soak test is left to the plain build: its 20,000 refresh cycles take
# minutes here, and its measure of the heap reads the C library's allocator,
# which the sanitizer's own allocator replaces.
ctest --test-dir build-asan --output-on-failure --parallel "$(nproc)" --timeout 600 \
  --exclude-regex 'SoakKeepsRegionsAndMemoryFlat'

