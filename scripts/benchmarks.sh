#!/usr/bin/env bash
# Builds in Release, runs every benchmark and writes the medians with their targets into
# docs/performance.md.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DVARN_BUILD_TESTS=OFF >/dev/null
cmake --build build/bench -j"$(nproc)" --target varn_core_bench varn_window_bench

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
build/bench/bench/varn_core_bench --benchmark_repetitions=5 --benchmark_format=json >"$out/core.json"
QT_QPA_PLATFORM=offscreen build/bench/bench/varn_window_bench --benchmark_repetitions=5 \
  --benchmark_format=json >"$out/window.json" 2>/dev/null

python3 - "$out/core.json" "$out/window.json" >docs/performance.md <<'PY'
import json, platform, subprocess, sys

targets = {
    "catalogueLoad": ("catalogue load, 1202 rows of 162 fields", "at least 200 MB/s"),
    "catalogueText/cp932": ("catalogue text check, code page 932 file", "none"),
    "catalogueText/utf8": ("catalogue text conversion, UTF-8 file", "none"),
    "pieceChange": ("piece change (headless)", "under 50 µs"),
    "slotChange": ("slot change (headless)", "under 50 µs"),
    "filterChange": ("filter change (headless)", "none"),
    "skillSearch": ("skill search over the maximal catalogue (headless)", "none"),
    "setLoad": ("set load with refresh (headless)", "under 50 µs"),
    "report": ("text report (headless)", "under 50 µs"),
    "windowStartUp": ("window start-up to the first shown frame (Qt, offscreen)", "under 300 ms"),
    "windowPieceChange": ("piece change on the Qt window with widget updates", "under 5 ms"),
}
rows, context = [], None
for path in sys.argv[1:]:
    data = json.load(open(path))
    context = context or data["context"]
    for b in data["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        name = b["run_name"] if b["run_name"] in targets else b["run_name"].split("/")[0]
        value = f'{b["real_time"]:.1f} {b["time_unit"]}'
        if "bytes_per_second" in b:
            value += f' ({b["bytes_per_second"] / 1e6:.0f} MB/s)'
        what, target = targets.get(name, (name, "none"))
        rows.append(f"| {what} | {value} | {target} |")
cpu = subprocess.run(["sh", "-c", "grep -m1 'model name' /proc/cpuinfo | cut -d: -f2"], capture_output=True, text=True).stdout.strip()
print("# Performance\n")
print("Medians of five repetitions, written by `scripts/benchmarks.sh` (Release build).\n")
print(f"Machine: {cpu or platform.processor()}, {context['num_cpus']} CPUs, {platform.system()} {platform.release()}.\n")
print("| measurement | median | target |")
print("|---|---|---|")
print("\n".join(rows))
PY
cat docs/performance.md
