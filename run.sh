#!/usr/bin/env bash
# Installs what is missing, builds in Release and starts the simulator in a working folder that
# holds the catalogue: run/ (prepared from the bundled sample), or the folder given as argument.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
cd "$root"

scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVARN_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j"$(nproc)"

workdir="${1:-$root/run}"
mkdir -p "$workdir"
if [ $# -eq 0 ] && [ ! -f "$workdir/varn_all_s.csv" ]; then
  cp data/varn_all_s.csv "$workdir/"
fi
cd "$workdir"
exec "$root/build/release/src/cli/varn-cli" summary
