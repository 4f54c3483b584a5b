#!/usr/bin/env bash
# Builds in Release, runs every benchmark and writes the results with their goals into
# docs/performance.md: each generated part, between its "<!-- generated: NAME -->" and
# "<!-- end generated: NAME -->" lines, is written anew whole; the rest of the file stays as it is.
# With --finder-queries only the finder's query benchmark runs, and only its part is rewritten;
# with --program only the program's own benchmarks run, and only their part is rewritten.
set -euo pipefail
cd "$(dirname "$0")/.."
only_queries=false
only_program=false
if [[ "${1:-}" == --finder-queries ]]; then only_queries=true; fi
if [[ "${1:-}" == --program ]]; then only_program=true; fi
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

# Replaces the generated part NAME of document DOC with the contents of FILE; a document without
# that part is refused rather than added to.
splice() {
  python3 - "$@" <<'PY'
import sys
doc, name, path = sys.argv[1:]
text, part = open(doc).read(), open(path).read().rstrip("\n") + "\n"
begin, end = f"<!-- generated: {name} -->\n", f"<!-- end generated: {name} -->"
start, stop = text.find(begin), text.find(end)
if start < 0 or stop < start:
    sys.exit(f"{doc} has no generated part {name!r}")
open(doc, "w").write(text[:start + len(begin)] + part + text[stop:])
PY
}

# The finder on four catalogues as a player meets it: each catalogue, thread count and condition in a
# process of its own, so that the peak memory is theirs; each query under a cap of 10 s, and a group
# of queries left once enough of them reached it that its row's figure is known to be over the cap
# (--give-up). The other readings of the random queries with no negative skills search each query in
# the defence order just before reading it, and follow the defence order's run of the same queries,
# whose capped queries they leave unrun (--baseline: no ratio to show, and the cap not spent again).
# Three lines of runs side by side: the rest on 4 threads, the readings' runs on 4, and everything on
# 2 (10 threads busy at most).
readings_four=(folded fire slots decorations)
readings_two=(folded fire) # the orders by blocks search long: on 4 threads only
finder_queries() {
  local doc="$1" started=$SECONDS bench=build/bench/bench/varn_finder_query_bench
  query() { # catalogue threads name options...
    local catalogue="$1" threads="$2" name="$3"
    shift 3
    "$bench" --catalogue "$catalogue" --threads "$threads" --cap 10 "$@" >"$out/q-$catalogue-$threads-$name.jsonl"
  }
  read_each() { # catalogue threads readings...: of the random queries with no negative skills
    local catalogue="$1" threads="$2" reading
    shift 2
    for reading in "$@"; do
      query "$catalogue" "$threads" "random-nn-$reading" --queries random --no-negative --reading "$reading" \
        --baseline "$out/q-$catalogue-$threads-random-nn.jsonl" --give-up 10
    done
  }
  on_four() {
    for catalogue in general series crowded penalised; do
      query "$catalogue" 4 random --queries random
      query "$catalogue" 4 loose --queries loose,eight5
      query "$catalogue" 4 loose-nn --queries loose,eight5 --no-negative --give-up 2
      query "$catalogue" 4 closest --queries closest --give-up 3
      query "$catalogue" 4 closest-nn --queries closest --no-negative --give-up 3
      query "$catalogue" 4 extra-nn --queries extra,extraone --no-negative --give-up 1
    done
  }
  readings_on_four() {
    for catalogue in general series crowded penalised; do
      query "$catalogue" 4 random-nn --queries random --no-negative
      read_each "$catalogue" 4 "${readings_four[@]}"
    done
  }
  on_two() {
    for catalogue in general series crowded penalised; do
      query "$catalogue" 2 random --queries random
      query "$catalogue" 2 random-nn --queries random --no-negative
      read_each "$catalogue" 2 "${readings_two[@]}"
    done
  }
  on_four &
  local four=$!
  readings_on_four &
  local read_four=$!
  on_two &
  local two=$!
  wait "$four"
  wait "$read_four"
  wait "$two"
  python3 bench/finder_query_table.py $((SECONDS - started)) "$out"/q-*.jsonl >"$out/queries.md"
  splice "$doc" finder-queries "$out/queries.md"
  # The raw runs stay for a closer look (one JSON object a query).
  rm -rf build/bench/finder-queries
  mkdir -p build/bench/finder-queries
  cp "$out"/q-*.jsonl build/bench/finder-queries/
}

if $only_queries; then
  cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DVARN_BUILD_TESTS=OFF "${launcher[@]}" >/dev/null
  cmake --build build/bench -j"$(nproc)" --target varn_finder_query_bench
  cp docs/performance.md "$out/performance.md"
  finder_queries "$out/performance.md"
  cp "$out/performance.md" docs/performance.md
  cat docs/performance.md
  exit 0
fi

scripts/install-deps.sh
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DVARN_BUILD_TESTS=OFF "${launcher[@]}" >/dev/null
cmake --build build/bench -j"$(nproc)" --target varn_core_bench varn_window_bench varn_finder_bench \
  varn_finder_query_bench varn-cli
build/bench/bench/varn_core_bench --benchmark_repetitions=5 --benchmark_format=json >"$out/core.json"
QT_QPA_PLATFORM=offscreen build/bench/bench/varn_window_bench --benchmark_repetitions=5 \
  --benchmark_format=json >"$out/window.json" 2>/dev/null
# The finder's benchmarks one a process, so that each reports its own peak memory.
finder=()
for name in 'targets3$' 'targets4$' 'targets6$' 'targets8$' 'targets8many$' 'targets8other$' \
  'targets8half(/|$)' 'targets8none$' \
  'smallByFinder/first200$' 'smallByFinder/all$' 'smallByBruteForce' 'streamToFile' \
  'extraSkills$' 'extraSkillsOfOneSet$' 'extraSkillsRandom' 'extraSkillsOfOneSetRandom' \
  'closestSetsRandom/targets4'; do
  file="$out/finder-${#finder[@]}.json"
  repetitions=3
  case "$name" in smallByBruteForce | streamToFile | smallByFinder/all\$ | targets8many\$ | 'targets8half(/|$)' | *Random*) repetitions=1 ;; esac
  build/bench/bench/varn_finder_bench --benchmark_filter="$name" --benchmark_repetitions=$repetitions \
    --benchmark_report_aggregates_only=true --benchmark_format=json >"$file"
  finder+=("$file")
done

python3 - "$out/core.json" "$out/window.json" "${finder[@]}" >"$out/head.md" <<'PY'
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
# The finder window on a huge answer: what the player waits for, and the longest event on the GUI
# thread meanwhile, which must stay under 30 ms.
window = {
    "finderScrollHugeAnswer": ("finder window: scrolling a huge answer, a new place's rows on show", "page"),
    "finderJumpToRank": ("finder window: a jump to a rank, its rows on show", "jump"),
    "finderJumpByFreeSlots": ("finder window: in 空きスロット順, a jump to a rank or a number of free slots, "
                              "its rows on show", "jump"),
    "finderJumpByDecorations": ("finder window: in 装飾品順, a jump to a rank or a number of decorations, "
                                "its rows on show", "jump"),
}
# The set finder: what each benchmark asks, and its goal in milliseconds (None: no goal).
finder = {
    "countAndFirst200/targets3": ("3 targets, 攻撃力UP【中】 心眼 体力+10", 300),
    "countAndFirst200/targets4": ("4 targets, the 3 and 防御+20", 300),
    "countAndFirst200/targets6": ("6 targets, 10 points each", 1000),
    "countAndFirst200/targets8": ("8 targets, 3 at 10 points and 5 at 5", 3000),
    "countAndFirst200/targets8many": ("8 targets, 2 at 10 points and 6 at 5", 3000),
    "countAndFirst200/targets8other": ("8 targets, other skills, 2 at 10 points and 6 at 5", 3000),
    "countAndFirst200/targets8half": ("8 targets, 5 points each", 3000),
    "countAndFirst200/targets8none": ("8 targets, 10 points each: no set", 3000),
}
# The follow-up answers: one query each, and random queries (median, 90th percentile, slowest).
follow = {
    "extraSkills": ("extra skills of a search, every other system, the 3 targets above", 1000),
    "extraSkillsOfOneSet": ("extra skills of one found set (all five parts fixed)", 50),
}
spread = {
    "extraSkillsRandom/targets3": ("extra skills, random searches of 3 targets", 1000),
    "extraSkillsOfOneSetRandom/targets3": ("extra skills of each one's first set", 50),
    "closestSetsRandom/targets4": ("closest sets and their first 200, random searches of 4 targets without sets", None),
}
def meets(b, target):
    # "under N us|µs|ms" against the time, "at least N MB/s" against the throughput; "none" is met.
    words = target.split()
    if words[:1] == ["under"]:
        scale = {"ns": 1e-3, "us": 1.0, "µs": 1.0, "ms": 1e3, "s": 1e6}
        return b["real_time"] * scale[b["time_unit"]] < float(words[1]) * scale[words[2]]
    if words[:2] == ["at", "least"]:
        return b.get("bytes_per_second", 0) / 1e6 >= float(words[2])
    return True

def verdict(met):
    return "" if met else " — **missed**"

rows, context, runs, peak = [], None, {}, 0.0
for path in sys.argv[1:]:
    data = json.load(open(path))
    context = context or data["context"]
    for b in data["benchmarks"]:
        if b.get("aggregate_name") not in ("median", None) or b.get("run_type") == "iteration" and b.get("repetitions", 1) > 1:
            continue
        name = b["run_name"].split("/iterations")[0]
        if name.startswith(("finderFirstPage/", "finderFirstPageRandom/")):
            continue
        if name in finder or name in follow or name in spread or name in window or name.startswith(("smallBy", "streamToFile")):
            runs[name] = b
            continue
        name = name if name in targets else name.split("/")[0]
        value = f'{b["real_time"]:.1f} {b["time_unit"]}'
        if "bytes_per_second" in b:
            value += f' ({b["bytes_per_second"] / 1e6:.0f} MB/s)'
        what, target = targets.get(name, (name, "none"))
        rows.append(f"| {what} | {value} | {target}{verdict(meets(b, target))} |")

for name, (what, prefix) in window.items():
    b = runs.get(name)
    if b:
        worst = b["worstEventMs"]
        rows.append(f'| {what} | median {b[prefix + "MedianMs"]:.0f} ms, 90% {b[prefix + "P90Ms"]:.0f} ms, '
                    f'slowest {b[prefix + "MaxMs"]:.0f} ms; longest GUI-thread event {worst:.1f} ms | '
                    f'event under 30 ms{verdict(worst < 30)} |')
# The finder window's first page through its runner: per thread count, the time until the first
# page is on show and until the count is exact.
for b in json.load(open(sys.argv[2]))["benchmarks"]:
    if not b["run_name"].startswith("finderFirstPage/") or b.get("aggregate_name") not in ("median", None):
        continue
    if b.get("run_type") == "iteration" and b.get("repetitions", 1) > 1:
        continue
    query, threads = b["run_name"].split("/")[1:3]
    condition = "no negative skills" if query.endswith("NoNegative") else "negative skills allowed"
    query = query.removesuffix("NoNegative")
    what = {"targets3": "3 targets, 攻撃力UP【中】 心眼 体力+10", "loose4": "4 loose targets"}.get(query, query)
    first = b["firstPageMedianMs"]
    # With no negative skills the count takes minutes on this catalogue: it is stopped once the
    # page is in.
    count = (f'count median {b["countMedianMs"]:.0f} ms' if "countMedianMs" in b
             else "count stopped once the page is in")
    rows.append(f'| finder window: first page through its runner, {what}, {threads} threads, {condition} | '
                f'first page median {first:.0f} ms, slowest {b["firstPageMaxMs"]:.0f} ms; {count} | '
                f'first page under 100 ms{verdict(first < 100)} |')
# The same for 30 random queries that some set meets on each generated catalogue, with no
# negative skills as the window starts.
for b in json.load(open(sys.argv[2]))["benchmarks"]:
    if not b["run_name"].startswith("finderFirstPageRandom/") or b.get("aggregate_name") not in ("median", None):
        continue
    if b.get("run_type") == "iteration" and b.get("repetitions", 1) > 1:
        continue
    catalogue, threads = b["run_name"].split("/")[1:3]
    p90 = b["firstPageP90Ms"]
    rows.append(f'| finder window: first page through its runner, 30 random queries on *{catalogue}*, '
                f'{threads} threads, no negative skills | median {b["firstPageMedianMs"]:.0f} ms, 90% '
                f'{p90:.0f} ms, slowest {b["firstPageMaxMs"]:.0f} ms ({b["earlyPages"]:.0f} early pages) | '
                f'90% under 100 ms{verdict(p90 < 100)} |')
for name, (what, goal) in finder.items():
    b = runs.get(name)
    if not b:
        continue
    ms = b["real_time"]
    peak = max(peak, b.get("peakMB", 0))
    rows.append(f'| set finder: count and first 200 sets, {what} ({b["sets"]:.0f} sets) | '
                f'{ms:.0f} ms, peak {b.get("peakMB", 0):.0f} MB | under {goal} ms{verdict(ms < goal)} |')
rows.append(f"| set finder: peak memory of the searches above | {peak:.0f} MB | under 256 MB{verdict(peak < 256)} |")
brute, first, every = runs.get("smallByBruteForce"), runs.get("smallByFinder/first200"), runs.get("smallByFinder/all")
if brute and first and every:
    sets = f'{brute["sets"]:.0f} sets'
    rows.append(f'| set finder on 15 pieces a part ({sets}): brute force, count and every set | '
                f'{brute["real_time"] / 1000:.1f} s | none |')
    speed = brute["real_time"] / first["real_time"]
    rows.append(f'| … the finder, count and first 200: {first["real_time"]:.1f} ms | {speed:.0f}× faster | '
                f'at least 1000×{verdict(speed >= 1000)} |')
    speed = brute["real_time"] / every["real_time"]
    rows.append(f'| … the finder, count and every set with its placement: {every["real_time"]:.0f} ms | '
                f'{speed:.0f}× faster | none |')
for name, (what, goal) in follow.items():
    b = runs.get(name)
    if b:
        ms = b["real_time"]
        rows.append(f"| set finder: {what} | {ms:.0f} ms | under {goal} ms{verdict(ms < goal)} |")
for name, (what, goal) in spread.items():
    b = runs.get(name)
    if b:
        worst = b["slowestMs"]
        target = f"under {goal} ms{verdict(worst < goal)}" if goal else "none"
        rows.append(f'| set finder: {what} ({b["queries"]:.0f} queries) | median {b["medianMs"]:.0f} ms, '
                    f'90% {b["p90Ms"]:.0f} ms, slowest {worst:.0f} ms | {target} |')
stream = runs.get("streamToFile")
if stream:
    rate = stream["linesPerSecond"]
    rows.append(f'| `varn-cli find --tsv --limit 0` to a file ({stream["lines"]:.0f} lines, peak '
                f'{stream["peakMB"]:.0f} MB) | {rate / 1e6:.2f} M lines/s | at least 1 M lines/s{verdict(rate >= 1e6)} |')
cpu = subprocess.run(["sh", "-c", "grep -m1 'model name' /proc/cpuinfo | cut -d: -f2"], capture_output=True, text=True).stdout.strip()
print(f"Machine: {cpu or platform.processor()}, {context['num_cpus']} CPUs, {platform.system()} {platform.release()}.\n")
print("| measurement | median | target |")
print("|---|---|---|")
print("\n".join(rows))
PY
cp docs/performance.md "$out/performance.md"
splice "$out/performance.md" benchmarks "$out/head.md"
if ! $only_program; then finder_queries "$out/performance.md"; fi
# Written only once every part is whole: a failed run keeps the last tables.
cp "$out/performance.md" docs/performance.md
cat docs/performance.md
