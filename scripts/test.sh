#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: an
# optimised build and an AddressSanitizer + UndefinedBehaviorSanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)
run_suite() {
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    (cd "$dir" && ctest --no-tests=error --output-on-failure -j "$jobs")
}
run_suite build-release -DCMAKE_BUILD_TYPE=Release
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_suite build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPKTGAZE_SANITIZE=ON -DPKTGAZE_BENCH=OFF
# The static program for 32-bit little-endian MIPS, its tests under qemu.
scripts/build-mipsel --test
