#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: an
# optimised build and an AddressSanitizer + UndefinedBehaviorSanitizer build;
# then fuzzes for a minute.
set -euo pipefail
cd "$(dirname "$0")/.."
# Every package, the cross build's too, before the first build.
scripts/deps.sh mipsel
# The decoder shape, and decoder code never including the front end.
scripts/lint-decoders
jobs=$(nproc)
run_suite() {
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    (cd "$dir" && ctest --no-tests=error --output-on-failure -j "$jobs")
}
run_suite build-release -DCMAKE_BUILD_TYPE=Release -DPKTGAZE_WERROR=ON
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_suite build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPKTGAZE_SANITIZE=ON -DPKTGAZE_BENCH=OFF \
    -DPKTGAZE_WERROR=ON
# A short fuzz run from the fixture seeds and the saved crash inputs; a crash
# fails the build.
PKTGAZE_SEED_EXPORTER=build-release/pktgaze_tests scripts/fuzz 60
# The static program for 32-bit little-endian MIPS, its tests under qemu.
scripts/build-mipsel --test
