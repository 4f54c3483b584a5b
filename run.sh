#!/usr/bin/env bash
# Installs what is missing, builds in Release and opens the simulator window in a working folder
# that holds the catalogue: run/ (prepared from the bundled sample), or the folder given as
# argument. The window needs a display (DISPLAY or WAYLAND_DISPLAY).
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
if [ $# -gt 0 ]; then
  workdir="$(cd "$1" && pwd)"  # before leaving the caller's folder, so a relative path works
else
  workdir="$root/run"
fi
cd "$root"

scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVARN_BUILD_TESTS=OFF -DVARN_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build/release -j"$(nproc)"

mkdir -p "$workdir"
if [ $# -eq 0 ] && [ ! -f "$workdir/varn_all_s.csv" ]; then
  cp data/varn_all_s.csv "$workdir/"
fi
cd "$workdir"
exec "$root/build/release/src/app/varn-simulator"
