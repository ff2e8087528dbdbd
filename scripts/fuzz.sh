#!/usr/bin/env bash
# Builds the libFuzzer target with clang and runs it for a while (default 300 s)
# on seeds taken from the decoder fixtures.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
scripts/deps.sh
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS="$flags" -DPKTGAZE_FUZZ=ON -DPKTGAZE_BENCH=OFF >/dev/null
cmake --build build-fuzz --target fuzz_decode pktgaze_tests
mkdir -p build-fuzz/corpus build-fuzz/seeds
ASAN_OPTIONS=detect_leaks=0 build-fuzz/pktgaze_tests --export-seeds build-fuzz/seeds
ASAN_OPTIONS=detect_leaks=0 build-fuzz/fuzz_decode -max_total_time="$seconds" -max_len=2048 \
    -print_final_stats=1 build-fuzz/corpus build-fuzz/seeds
