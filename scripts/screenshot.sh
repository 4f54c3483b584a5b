#!/usr/bin/env bash
# Builds the window, opens it under a virtual display (Xvfb) on the bundled sample catalogue, plans
# a small set with key presses and saves the picture as docs/screenshot.png (or the path given).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
output="${1:-$root/docs/screenshot.png}"

scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVARN_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j2 --target varn-screenshot

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp data/varn_all_s.csv "$work/"
mkdir -p "$(dirname "$output")"
case "$output" in /*) ;; *) output="$root/$output" ;; esac
cd "$work"
xvfb-run -a -s "-screen 0 1280x1024x24" "$root/build/release/src/app/varn-screenshot" "$output"
echo "saved $output"
