#!/usr/bin/env python3
"""Turns the JSON lines of varn_finder_query_bench runs into the finder section of
docs/performance.md: replaces the section from its heading to the next "## " heading, or appends it.

usage: finder_query_table.py DOC RUN.jsonl...
"""
import json
import subprocess
import sys

HEADING = "## The set finder on three catalogues and random queries"
GOALS = {"p90": 150, "slowest": 1000, "loose": 300, "eight5": 3000, "peak": 256}


def verdict(met):
    return "" if met else " — **missed**"


def shown(run):
    if run["capped"]:
        return f'over {run["cap"]:.0f} s'
    return f'{run["ms"]:.0f} ms'


def huge(run):
    """A loose query in the goal's sense: 10^9 sets or more (or unknown, when capped)."""
    return run["capped"] or run["sets"] >= 1e9


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def main():
    doc, paths = sys.argv[1], sys.argv[2:]
    runs, peaks, order = [], {}, []
    for path in paths:
        for line in open(path):
            line = line.strip()
            if not line:
                continue
            record = json.loads(line)
            name = record["catalogue"]
            if name not in order:
                order.append(name)
            if "peakMB" in record:
                key = (name, record["threads"])
                peaks[key] = max(peaks.get(key, 0), record["peakMB"])
            else:
                runs.append(record)

    cpu = subprocess.run(["sh", "-c", "grep -m1 'model name' /proc/cpuinfo | cut -d: -f2"],
                         capture_output=True, text=True).stdout.strip()
    cores = subprocess.run(["nproc"], capture_output=True, text=True).stdout.strip()
    out = [HEADING, ""]
    out.append("Written by `scripts/benchmarks.sh` (or `scripts/benchmarks.sh --finder-queries` for this section")
    out.append("alone), Release build, from `bench/finder_query_bench.cpp`: per query the whole search as")
    out.append("`varn-cli find --limit 200` does it (count, then the first 200 sets with their placements and")
    out.append("descriptions), wall time of one run, each query under a time cap (a capped query is a miss).")
    load = open("/proc/loadavg").read().split()[2]
    out.append(f"Machine: {cpu}, {cores} cores; load average over the last 15 minutes when the table was")
    out.append(f"written: {load} (the benchmark itself keeps about 2 busy; more means other work slowed single")
    out.append("queries). Catalogues (`bench/finder_catalogues.h`, fixed seeds,")
    out.append("1202 rows, about 240 pieces a part): *general*, the usual benchmark catalogue; *series*,")
    out.append("series of five sharing 2-3 mostly wanted systems with penalties on 60 % of the pieces;")
    out.append("*crowded*, most pieces add to the same four systems. Random queries: 100 a catalogue (fixed")
    out.append("seed), 1 to 8 of 20 commonly wanted systems at 10, 15 or 20 points.")
    out.append("")
    out.append("| catalogue | random: median | 90th percentile | slowest | loose 3-4 targets (10^9 sets or more), slowest | "
               "eight at 5 points, slowest | peak memory (auto / 4 / 8 threads) |")
    out.append("|---|---|---|---|---|---|---|")
    for name in order:
        mine = [r for r in runs if r["catalogue"] == name and r["threads"] == 0]
        random = [r for r in mine if r["group"] == "random"]
        cells = [name]
        if random:
            times = [float("inf") if r["capped"] else r["ms"] for r in random]
            median, p90, slowest = percentile(times, 0.5), percentile(times, 0.9), max(times)
            def ms(value, cap=random[0]["cap"]):
                return f"over {cap:.0f} s" if value == float("inf") else f"{value:.0f} ms"
            cells += [ms(median), ms(p90) + verdict(p90 < GOALS["p90"]),
                      ms(slowest) + verdict(slowest < GOALS["slowest"])]
        else:
            cells += ["-", "-", "-"]
        for group, goal in (("loose", GOALS["loose"]), ("eight5", GOALS["eight5"])):
            chosen = [r for r in mine if r["group"] == group and (group != "loose" or huge(r))]
            if not chosen:
                cells.append("-")
                continue
            worst = max(chosen, key=lambda r: float("inf") if r["capped"] else r["ms"])
            cells.append(shown(worst) + verdict(not worst["capped"] and worst["ms"] < goal))
        memory = []
        for threads in (0, 4, 8):
            peak = peaks.get((name, threads))
            memory.append("-" if peak is None else f"{peak:.0f} MB" + verdict(peak < GOALS["peak"]))
        cells.append(" / ".join(memory))
        out.append("| " + " | ".join(cells) + " |")
    out.append("")
    out.append(f'Goals: 90th percentile under {GOALS["p90"]} ms and slowest under {GOALS["slowest"]} ms on every '
               f'catalogue; loose 3 and 4 targets under {GOALS["loose"]} ms; eight targets at 5 points under '
               f'{GOALS["eight5"]} ms; peak memory under {GOALS["peak"]} MB with any number of threads.')
    finished = [r for r in runs if r["threads"] == 0 and not r["capped"]]
    if finished:
        total = sum(r["ms"] for r in finished)
        counting = sum(r.get("countMs", 0) for r in finished)
        out.append("")
        out.append(f"Of the time of the queries that finished (auto threads), {100 * counting / total:.0f} % went to the "
                   "search before the listing (the count), the rest to listing and describing 200 sets.")
    out.append("")
    out.append("The loose and eight-target queries one by one (auto threads); the loose goal applies to those")
    out.append("with 10^9 sets or more, the eight-target goal to eight at 5 points, and any capped query is a miss:")
    out.append("")
    out.append("| catalogue | query | sets | time |")
    out.append("|---|---|---|---|")
    for name in order:
        for r in runs:
            if r["catalogue"] == name and r["threads"] == 0 and r["group"] != "random":
                goal = GOALS["loose"] if r["group"] == "loose" and huge(r) else (
                    GOALS["eight5"] if r["group"] == "eight5" else None)
                met = not r["capped"] and (goal is None or r["ms"] < goal)
                sets = "?" if r["capped"] else f'{r["sets"]:.3g}' if r["sets"] >= 1e6 else str(r["sets"])
                out.append(f'| {name} | `{r["query"]}` | {sets} | {shown(r)}{verdict(met)} |')
    out.append("")
    section = "\n".join(out) + "\n"

    try:
        text = open(doc).read()
    except FileNotFoundError:
        text = ""
    start = text.find(HEADING)
    if start < 0:
        text = text.rstrip("\n") + "\n\n" + section
    else:
        end = text.find("\n## ", start + len(HEADING))
        text = text[:start] + section + (text[end + 1:] if end >= 0 else "")
    open(doc, "w").write(text)


if __name__ == "__main__":
    main()
