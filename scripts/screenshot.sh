#!/usr/bin/env bash
# Builds the window, opens it under a virtual display (Xvfb) on the bundled sample catalogue, plans
# a small set with key presses and saves the picture as docs/screenshot.png (or the first path
# given); then searches sets for two skills in the set finder and saves that window as
# docs/set_finder.png (or the second path given).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
output="${1:-$root/docs/screenshot.png}"
finder_output="${2:-$root/docs/set_finder.png}"

scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVARN_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j2 --target varn-screenshot

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp data/varn_all_s.csv "$work/"
case "$output" in /*) ;; *) output="$root/$output" ;; esac
case "$finder_output" in /*) ;; *) finder_output="$root/$finder_output" ;; esac
mkdir -p "$(dirname "$output")" "$(dirname "$finder_output")"
cd "$work"
xvfb-run -a -s "-screen 0 1280x1024x24" "$root/build/release/src/app/varn-screenshot" "$output" "$finder_output"
echo "saved $output and $finder_output"
