#!/usr/bin/env python3
"""Turns the JSON lines of varn_finder_query_bench runs into the finder's tables of
docs/performance.md, printed as Markdown (scripts/benchmarks.sh puts them in their place).

usage: finder_query_table.py SECONDS_TAKEN RUN.jsonl...

A query that reached the cap counts as over the cap. A query left unrun (--give-up) is unknown:
a statistic is shown only where it comes out the same whether such queries were fast or over the
cap, and "?" otherwise. The runs of another reading than the defence order (--reading) are set
against the defence order's run of the same queries, query by query.
"""
import json
import math
import subprocess
import sys

CATALOGUES = ["general", "series", "crowded", "penalised"]
INF = float("inf")


def verdict(met):
    return "" if met else " — **missed**"


def rank(values, share):
    """The nearest-rank percentile: the 90th of 20 values is the 18th fastest."""
    ordered = sorted(values)
    return ordered[max(0, math.ceil(share * len(ordered)) - 1)]


def bounds(runs, share):
    """(low, high) of a percentile of the runs' times, unrun queries taken as fast or as capped."""
    if not runs:
        return None
    low = [0.0 if r["skipped"] else INF if r["capped"] else r["ms"] for r in runs]
    high = [INF if r["capped"] else r["ms"] for r in runs]
    return rank(low, share), rank(high, share)


def shown(value, cap):
    if value == INF:
        return f"≥ {cap:.0f} s (cap)"
    if value >= 1000:
        return f"{value / 1000:.1f} s"
    return f"{value:.0f} ms" if value >= 10 else f"{value:.1f} ms"


def statistic(runs, share, goal=None):
    """The percentile as shown, with its verdict against `goal` (ms), or "?" when not known."""
    b = bounds(runs, share)
    if b is None:
        return "-", True
    low, high = b
    if low != high:
        return "?", True
    return shown(low, runs[0]["cap"]), goal is None or low < goal


def spread(runs, parts, goals):
    """Several percentiles of the same runs, "a / b / c", missed when any misses its goal."""
    if not runs:
        return "-"
    cells, met = [], True
    for share, goal in zip(parts, goals):
        text, ok = statistic(runs, share, goal)
        cells.append(text)
        met = met and ok
    extra = f" ({len(runs)} queries)" if len(runs) not in (20, 100) else ""
    return " / ".join(cells) + extra + verdict(met)


def ratios(plain, conditioned, goal):
    """With the condition against without, query by query: median and largest. A capped query
    with the condition gives only a least ratio, shown with "≥"."""
    by_query = {r["query"]: r for r in plain if not r["capped"]}
    pairs = []
    for r in conditioned:
        p = by_query.get(r["query"])
        if p is None or r["skipped"]:
            continue
        base = max(p["ms"], 0.01)
        with_ms = r["cap"] * 1000 if r["capped"] else r["ms"]
        pairs.append((with_ms / base, r["capped"]))
    if not pairs:
        return "-"
    pairs.sort()
    at = max(0, math.ceil(0.5 * len(pairs)) - 1)
    median, _ = pairs[at]
    median_lower = any(capped for _, capped in pairs[: at + 1])
    largest = pairs[-1][0]
    largest_lower = any(capped for _, capped in pairs)

    def times(value, lower):
        return ("≥ " if lower else "") + (f"{value:.1f}×" if value < 10 else f"{value:.0f}×")

    return f"{times(median, median_lower)} / {times(largest, largest_lower)}" + verdict(median < goal)


def times_shown(value):
    return f"{value:.1f}×" if value < 10 else f"{value:.0f}×"


def reading_ratios(base, read, key, goal):
    """A reading's time (`key` of its lines) against the defence order's on the same query, as the
    reading's run timed it just before (baseMs), else from the defence order's own run `base`:
    median / 90 % / slowest ratio and how many queries exceed `goal`, missed when any does. A query
    capped in the defence order has no ratio and is left out (the reading's run leaves it unrun,
    baseCapped); one capped in the reading gives a least ratio, one left unrun (--give-up) none."""
    by_query = {r["query"]: r["ms"] for r in base if not r["capped"]}
    lows, highs, took, unrun = [], [], [], False  # took: the reading's own time, for the misses
    cap = read[0]["cap"] if read else 10
    for r in read:
        p = r.get("baseMs") or by_query.get(r["query"])
        if r.get("baseCapped") or p is None:
            continue
        b = max(p, 0.01)
        took.append(INF if r["capped"] else r[key])
        if r["skipped"]:
            lows.append(0.0)
            highs.append(INF)
            unrun = True
        elif r["capped"]:
            lows.append(r[key] / b)  # stopped at the cap: it would have taken longer
            highs.append(INF)
        else:
            lows.append(r[key] / b)
            highs.append(r[key] / b)
    if not lows:
        return "-"
    cells = []
    for share in (0.5, 0.9, 1.0):
        low, high = rank(lows, share), rank(highs, share)
        cells.append(times_shown(low) if low == high else "?" if unrun else "≥ " + times_shown(low))
    over = [ms for v, ms in zip(lows, took) if v >= goal]
    extra = [f"{len(lows)} queries"] if len(lows) != 100 else []
    if over:
        extra.append(f"{len(over)} at {goal:.0f}× or more, the slowest of them {shown(max(over), cap)}")
    return " / ".join(cells) + (f" ({'; '.join(extra)})" if extra else "") + verdict(not over)


def main():
    seconds, paths = float(sys.argv[1]), sys.argv[2:]
    runs, peaks = [], []
    for path in paths:
        for line in open(path):
            line = line.strip()
            if not line:
                continue
            record = json.loads(line)
            (peaks if "peakMB" in record else runs).append(record)

    def select(catalogue, threads, groups, no_negative, reading="defence"):
        return [r for r in runs if r["catalogue"] == catalogue and r["threads"] == threads
                and r["group"] in groups and r["noNegative"] == no_negative
                and r.get("reading", "defence") == reading]

    def peak(catalogue, threads, groups, no_negative, reading="defence"):
        found = [p["peakMB"] for p in peaks if p["catalogue"] == catalogue and p["threads"] == threads
                 and p["noNegative"] == no_negative and set(p["groups"].split(",")) & set(groups)
                 and p.get("reading", "defence") == reading]
        return max(found) if found else None

    def row(what, cell, goal):
        return "| " + " | ".join([what] + [cell(c) for c in CATALOGUES] + [goal]) + " |"

    def memory(values):
        known = [v for v in values if v is not None]
        if not known:
            return "-"
        return " / ".join("-" if v is None else f"{v:.0f}" for v in values) + " MB" + verdict(max(known) < 256)

    out = []
    cpu = subprocess.run(["sh", "-c", "grep -m1 'model name' /proc/cpuinfo | cut -d: -f2"],
                         capture_output=True, text=True).stdout.strip()
    load = open("/proc/loadavg").read().split()[2]
    out.append(f"Machine: {cpu}, {subprocess.run(['nproc'], capture_output=True, text=True).stdout.strip()} "
               f"cores, load average over 15 minutes {load} when written; this part of the run took "
               f"{seconds / 60:.0f} minutes.")
    out.append("")
    out.append("| 100 random queries, count and first 200 sets | " + " | ".join(CATALOGUES) + " | goal |")
    out.append("|---" * (len(CATALOGUES) + 2) + "|")
    three = (0.5, 0.9, 1.0)
    for threads in (4, 2):
        def times(no_negative):
            return lambda c: spread(select(c, threads, ["random"], no_negative), three, (None, 150, 1000))
        out.append(row(f"{threads} threads, plain: median / 90 % / slowest", times(False),
                       "90 % under 150 ms, slowest under 1 s"))
        out.append(row(f"{threads} threads, no negative skills: median / 90 % / slowest", times(True),
                       "the same"))
        out.append(row(f"{threads} threads, no negative skills against plain, per query: median / largest",
                       lambda c: ratios(select(c, threads, ["random"], False),
                                        select(c, threads, ["random"], True), 2),
                       "median under 2×"))
        out.append(row(f"{threads} threads, peak memory plain / no negative skills",
                       lambda c: memory([peak(c, threads, ["random"], False), peak(c, threads, ["random"], True)]),
                       "under 256 MB"))
    out.append("")

    def plain_sets(catalogue, query):
        for r in select(catalogue, 4, ["loose"], False):
            if r["query"] == query:
                return INF if r["capped"] else r["sets"]
        return INF

    def loose(catalogue, no_negative):
        # The goal is for loose queries of 10^9 sets or more, as the plain search counts them.
        chosen = [r for r in select(catalogue, 4, ["loose"], no_negative)
                  if plain_sets(catalogue, r["query"]) >= 1e9]
        return spread(chosen, (1.0,), (300,))

    out.append("| on 4 threads | " + " | ".join(CATALOGUES) + " | goal |")
    out.append("|---" * (len(CATALOGUES) + 2) + "|")
    out.append(row("extra skills of a search of 3 targets, no negative skills, 20 random: median / slowest",
                   lambda c: spread(select(c, 4, ["extra"], True), (0.5, 1.0), (None, 1000)),
                   "slowest under 1 s"))
    out.append(row("extra skills of one set (each search's first), no negative skills: median / slowest",
                   lambda c: spread(select(c, 4, ["extraone"], True), (0.5, 1.0), (None, 50)),
                   "under 50 ms"))
    for no_negative, what in ((False, "plain"), (True, "no negative skills")):
        out.append(row(f"closest sets and their first 200, 4 to 6 targets no set meets, {what}, 20 random: "
                       "90 % / slowest",
                       lambda c: spread(select(c, 4, ["closest"], no_negative), (0.9, 1.0), (1000, 5000)),
                       "90 % under 1 s, slowest under 5 s"))
    for no_negative, what in ((False, "plain"), (True, "no negative skills")):
        out.append(row(f"loose 3 and 4 targets (10^9 sets or more), {what}: slowest",
                       lambda c: loose(c, no_negative), "under 300 ms"))
    for no_negative, what in ((False, "plain"), (True, "no negative skills")):
        out.append(row(f"eight targets at 5 points, {what}: slowest",
                       lambda c: spread(select(c, 4, ["eight5"], no_negative), (1.0,), (3000,)),
                       "under 3 s"))
    groups = ["extra", "extraone", "closest", "loose", "eight5"]
    out.append(row("peak memory of these runs, plain / no negative skills",
                   lambda c: memory([peak(c, 4, groups, False), peak(c, 4, groups, True)]), "under 256 MB"))
    out.append("")

    # The other readings of the same random queries, no negative skills; a reading without runs
    # (on a thread count or at all) has no row.
    readings = [
        ("folded", "ms", "folded as `varn-cli find --group` (the sets counted, then the groups; first 200 groups)"),
        ("folded", "ownMs", "the fold alone (the groups counted, first 200 groups; after the sets' count)"),
        ("fire", "ms", "by fire resistance (count, first 200 sets)"),
        ("slots", "ms", "by free slots (count, first 200 sets)"),
        ("decorations", "ms", "by decorations (count, first 200 sets)"),
    ]
    out.append("| 100 random queries, no negative skills: a reading against the defence order, per query | "
               + " | ".join(CATALOGUES) + " | goal |")
    out.append("|---" * (len(CATALOGUES) + 2) + "|")
    for threads in (4, 2):
        shown_readings = [(name, key, what) for name, key, what in readings
                          if any(select(c, threads, ["random"], True, name) for c in CATALOGUES)]
        for name, key, what in shown_readings:
            out.append(row(f"{threads} threads, {what}: median / 90 % / slowest",
                           lambda c: reading_ratios(select(c, threads, ["random"], True),
                                                    select(c, threads, ["random"], True, name), key, 2),
                           "every query within 2×"))
        names = list(dict.fromkeys(name for name, _, _ in shown_readings))
        if names:
            out.append(row(f"{threads} threads, peak memory {' / '.join(names)}",
                           lambda c: memory([peak(c, threads, ["random"], True, n) for n in names]),
                           "under 256 MB"))
    print("\n".join(out))


if __name__ == "__main__":
    main()
