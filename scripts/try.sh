#!/usr/bin/env bash
# Installs what building needs (scripts/packages/program.list), builds pktgaze
# and decodes the shipped sample capture. CMake's output ends with the
# features found: which compressed captures this build reads.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --only program
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DPKTGAZE_TESTS=OFF -DPKTGAZE_BENCH=OFF
cmake --build build --target pktgaze
build/pktgaze -n -v -r samples/sample.pcap
