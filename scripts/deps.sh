#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need: every list in
# scripts/packages/*.list (one package a line, '#' comments), and for each
# group named on the command line scripts/packages/GROUP.group too. As root
# it runs apt-get, without recommended packages (a list names any a test
# needs); otherwise it prints the line to run and fails.
#   scripts/deps.sh mipsel          also what the cross build for MIPS needs
#   scripts/deps.sh --only program  only scripts/packages/program.list
set -euo pipefail
dir="$(dirname "$0")/packages"
lists=("$dir"/*.list)
if [ "${1:-}" = --only ]; then
    [ $# -eq 2 ] && [ -f "$dir/$2.list" ] || { echo "deps.sh: --only takes one list name" >&2; exit 1; }
    lists=("$dir/$2.list")
    shift 2
fi
for group in "$@"; do
    [ -f "$dir/$group.group" ] || { echo "deps.sh: unknown group $group" >&2; exit 1; }
    lists+=("$dir/$group.group")
done
mapfile -t packages < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' "${lists[@]}" | grep -v '^$' | sort -u)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
    echo "Missing packages. Run as root:" >&2
    echo "  apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
fi
