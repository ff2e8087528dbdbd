#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. As root it runs
# apt-get; otherwise it prints the line to run and fails.
#   scripts/deps.sh mipsel   also what the cross build for MIPS needs
set -euo pipefail
# clang's sanitizer and libFuzzer runtimes are only recommended by clang.
packages=(cmake ninja-build g++ clang libclang-rt-dev libpcap-dev libgtest-dev libbenchmark-dev pkg-config)
for group in "$@"; do
    case $group in
        # the cross compiler, the emulator, and what building libpcap from source takes
        mipsel) packages+=(g++-mipsel-linux-gnu qemu-user-static dpkg-dev flex bison file) ;;
        *) echo "deps.sh: unknown group $group" >&2; exit 1 ;;
    esac
done
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}"
else
    echo "Missing packages. Run as root:" >&2
    echo "  apt-get install -y ${missing[*]}" >&2
    exit 1
fi
