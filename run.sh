#!/usr/bin/env bash
# Installs what is missing, builds in Release and opens the simulator window in a working folder
# that holds the catalogue: run/ (prepared from the bundled sample), or the folder given as
# argument. The window needs a display (DISPLAY or WAYLAND_DISPLAY).
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"

# Both checks come before the long build, so that a mistake is told at once.
if [ $# -gt 0 ]; then
  if [ ! -d "$1" ]; then
    echo "run.sh: there is no folder \"$1\"." >&2
    echo "Give a folder that holds the catalogue varn_all_s.csv, or no folder at all to use run/" >&2
    echo "with the bundled sample catalogue." >&2
    exit 1
  fi
  workdir="$(cd "$1" && pwd)"  # before leaving the caller's folder, so a relative path works
else
  workdir="$root/run"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: there is no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
  echo "Run it in a graphical session, or under a virtual display: xvfb-run -a ./run.sh $*" >&2
  exit 1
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
