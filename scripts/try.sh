#!/usr/bin/env bash
# Installs what is missing, builds pktgaze and decodes the shipped sample capture.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DPKTGAZE_TESTS=OFF -DPKTGAZE_BENCH=OFF >/dev/null
cmake --build build --target pktgaze
build/pktgaze -n -v -r samples/sample.pcap
