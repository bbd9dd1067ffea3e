#!/usr/bin/env python3
"""Turns the figures of one bench/run into bench/results.md.

Its lines: "figure NAME VALUE UNIT" for each figure, and "failed PREFIX REASON" for each run of a
benchmark that failed (PREFIX begins the names of its figures). Each row of the table that draws on
a figure of a failed benchmark says FAILED, whatever figures it got before it failed."""
import collections
import statistics
import sys

figures_path, machine_path, output_path = sys.argv[1:4]

values = collections.defaultdict(list)
units = {}
failures = collections.defaultdict(list)  # prefix -> reasons
with open(figures_path, encoding="utf-8") as figures:
    for line in figures:
        parts = line.split()
        if len(parts) == 4 and parts[0] == "figure":
            values[parts[1]].append(float(parts[2]))
            units[parts[1]] = parts[3]
        elif len(parts) >= 2 and parts[0] == "failed":
            failures[parts[1]].append(line.split(maxsplit=2)[2].strip() if len(parts) > 2 else "")


def failed_benchmark(name):
    """The prefix of the failed benchmark whose figure `name` is, or None."""
    return next((p for p in failures if name == p or name.startswith(p + ".")), None)


# The figures each row draws on, as they are read while it is built: a row that read a figure of a
# failed benchmark (or looked for one it never printed) says FAILED.
consulted = set()


def num(value):
    """Large counts with thousands separators, the rest with four significant digits."""
    if abs(value) >= 10000:
        return f"{value:,.0f}"
    return f"{value:.4g}"


def median(name):
    consulted.add(name)
    return statistics.median(values[name]) if values.get(name) else None


def spread(name):
    consulted.add(name)
    if not values.get(name):
        return "not measured"
    runs = values[name]
    text = f"{num(statistics.median(runs))} {units[name]}"
    if len(runs) > 1:
        text += f" ({num(min(runs))}–{num(max(runs))}, n={len(runs)})"
    return text


def verdict(ok):
    if isinstance(ok, str):
        return ok
    return "not measured" if ok is None else ("yes" if ok else "**no**")


def ratio(station, baseline):
    s, b = median(station), median(baseline)
    return None if s is None or not b else s / b


rows = []


def goal(benchmark, measure, station, baseline, figure, target, ok):
    failed = any(failed_benchmark(name) for name in consulted)
    consulted.clear()
    # Its figures stay for the reader, but no difference is drawn from them.
    rows.append((benchmark, measure, station, baseline, "—" if failed else figure, target,
                 "**FAILED**" if failed else verdict(ok)))


def fmt(number, suffix=""):
    return "—" if number is None else f"{num(number) if abs(number) >= 10000 else f'{number:.3g}'}{suffix}"


# 1. Cold start: the first frame that shows the station's first screen, against the window that
# draws the loading text in the same font (by the same rule) and against an empty window (its
# first frame). The login screen follows the auth check's prescribed 1 s wait: reported only.
r = ratio("cold_start.station.first_frame", "cold_start.text_baseline.first_frame")
goal("1 cold start", "process start → first frame showing the first screen, against the "
     "text-drawing window's first frame showing its text (the same rule)",
     spread("cold_start.station.first_frame"), spread("cold_start.text_baseline.first_frame"),
     fmt(r, "×"), "ratio ≤ 1.1", None if r is None else r <= 1.1)
r = ratio("cold_start.station.first_frame", "cold_start.baseline.first_frame")
goal("1 cold start", "process start → first frame showing the first screen, against the empty "
     "window's first frame",
     spread("cold_start.station.first_frame"), spread("cold_start.baseline.first_frame"),
     fmt(r, "×"), "ratio ≤ 1.2", None if r is None else r <= 1.2)
goal("1 cold start", "process start → first paint of any widget (the still empty window)",
     spread("cold_start.station.first_paint"), spread("cold_start.baseline.first_frame"),
     "—", "none", "reported" if median("cold_start.station.first_paint") is not None else None)
# Libraries: against what the window that draws the same text maps on the same machine.
libraries = median("cold_start.station.libraries")
base_libraries = median("cold_start.text_baseline.libraries")
extra = None if libraries is None or base_libraries is None else libraries - base_libraries
goal("1 cold start", "shared libraries loaded at the first frame showing the first screen",
     spread("cold_start.station.libraries"), spread("cold_start.text_baseline.libraries"),
     fmt(extra, " above"), "≤ the baseline + 8", None if extra is None else extra <= 8)
goal("1 cold start", "process start → login screen painted (after the auth check's prescribed 1 s)",
     spread("cold_start.station.login_screen"), spread("cold_start.text_baseline.first_frame"),
     "—", "none", "reported" if median("cold_start.station.login_screen") is not None else None)

# 2. Footprint and idle CPU.
above = median("footprint.above_baseline")
goal("2 footprint", "resident memory, signed in, 49 reports listed, idle 1 min",
     spread("footprint.station_rss"), spread("footprint.baseline_rss"),
     fmt(above, " MiB above"), "≤ 30 MiB above", None if above is None else above <= 30)
above = median("footprint.private_as_alone_above_baseline")
goal("2 footprint", "private memory (USS), the same moment, with the station's pages of the files "
     "it maps together with the benchmark's own processes (QtNetwork and what it brings, the CJK "
     "fonts the simulator renders with) counted as its own, as if they shared no file with it",
     spread("footprint.station_private_as_alone"), spread("footprint.baseline_private"),
     fmt(above, " MiB above"), "≤ 18 MiB above", None if above is None else above <= 18)
above = median("footprint.private_above_baseline")
goal("2 footprint", "private memory (USS) as read: leaves out the station's "
     f"{fmt(median('footprint.private_shared_with_bench'), ' MiB')} of pages it maps together "
     "with the benchmark's own processes",
     spread("footprint.station_private"), spread("footprint.baseline_private"),
     fmt(above, " MiB above"), "report", None if above is None else "reported")
# References besides the goal: the window that draws Japanese text in the station's font, and the
# same station with one report listed (what the listing costs, and what it costs without it).
station_rss, text_rss = median("footprint.station_rss"), median("footprint.text_baseline_rss")
goal("2 footprint", "resident memory as above, against the window that draws Japanese text in the "
     "station's font", spread("footprint.station_rss"), spread("footprint.text_baseline_rss"),
     fmt(None if station_rss is None or text_rss is None else station_rss - text_rss,
         " MiB above"), "report", None if text_rss is None else "reported")
one_rss, empty_rss = median("footprint.station_rss_one_report"), median("footprint.baseline_rss")
goal("2 footprint", "resident memory, signed in, 1 report listed, idle 1 min",
     spread("footprint.station_rss_one_report"), spread("footprint.baseline_rss"),
     fmt(None if one_rss is None or empty_rss is None else one_rss - empty_rss, " MiB above"),
     "report", None if one_rss is None else "reported")
goal("2 footprint", "resident memory per listed report (49 listed against 1)", "—", "—",
     fmt(None if one_rss is None or station_rss is None else (station_rss - one_rss) * 1024 / 48,
         " KiB"), "report", None if one_rss is None else "reported")
cpu = median("footprint.idle_cpu_percent")
goal("2 footprint", "CPU while idle and polling, 5 min a run, from the scheduler's nanosecond "
     "counters", spread("footprint.idle_cpu_percent"), "—",
     fmt(cpu, " %"), "< 0.2 % of one core", None if cpu is None else cpu < 0.2)
goal("2 footprint", "times the station's threads ran while idle (wake-ups)",
     spread("footprint.idle_wakeups_per_second"), "—", "—", "report",
     "reported" if median("footprint.idle_wakeups_per_second") is not None else None)

# 3. Tick to paper: each timed job meets an idle print server; the ratio is taken pair by pair.
for size in ("100KB", "1MB", "20MB"):
    station, shell = f"tick_to_paper.station.{size}", f"tick_to_paper.shell.{size}"
    r = median(f"tick_to_paper.pair_ratio.{size}")
    goal("3 tick to paper", f"tick start → job completed at the printer, {size} PDF",
         spread(station), spread(shell),
         "pairs: " + spread(f"tick_to_paper.pair_ratio.{size}"),
         "ratio ≤ 1.2", None if r is None else r <= 1.2)

# 4. Memory per PDF: each size in a fresh process, above the resident memory before its print.
for size in ("1MB", "20MB", "200MB"):
    peak = median("pdf_memory.peak_above_before." + size)
    goal("4 memory per PDF", f"peak resident memory above before while printing a {size} PDF "
         "(fresh process)",
         spread("pdf_memory.peak_above_before." + size), "—", fmt(peak, " MiB"), "≤ 4 MiB",
         None if peak is None else peak <= 4)
    after = median("pdf_memory.after_above_before." + size)
    goal("4 memory per PDF", f"resident memory after a {size} PDF above before (fresh process)",
         spread("pdf_memory.after_above_before." + size), "—", fmt(after, " MiB"), "≤ 1 MiB",
         None if after is None else after <= 1)

# 5. Abnormal server.
stall = median("abnormal_server.longest_ui_stall")
goal("5 abnormal server", "longest UI-thread stall: 5000 new reports, 1 000 000 ids known, "
     "stores on disk",
     spread("abnormal_server.longest_ui_stall"), "—", fmt(stall, " ms"), "≤ 16 ms (a frame at 60 Hz)",
     None if stall is None else stall <= 16)
goal("5 abnormal server", "longest UI-thread stall of the process's first fetch (an empty answer)",
     spread("abnormal_server.first_fetch_ui_stall"), "—", "—", "report",
     "reported" if median("abnormal_server.first_fetch_ui_stall") is not None else None)
million_set = "abnormal_server.admission_us_per_report.million_set."
per_report = [median(name) for name in sorted(
    (n for n in values if n.startswith(million_set)), key=lambda n: int(n.rsplit(".", 1)[1]))]
with_million = median(million_set + "5000")
without = median("abnormal_server.admission_us_per_report.empty_set.5000")
linear = with_million / without if with_million and without else None
goal("5 abnormal server", "admission cost per report: batches of 1000, 5000, 20 000, 100 000 "
     "against 1 000 000 known ids; baseline: 5000 against none",
     ", ".join(f"{v:.3g} µs" for v in per_report), spread(
         "abnormal_server.admission_us_per_report.empty_set.5000"),
     fmt(linear, "× (5000 with / without the million)"),
     "linear: the known ids do not raise the cost per report (≤ 2×)",
     None if linear is None else linear <= 2)


# The UI thread while the stores write to disk: as the disk is, and with each fsync 50 ms slower.
def syncs_on_ui_thread(prefix):
    if median(prefix + ".slowed_syncs") is None:
        return ""
    return (f" ({fmt(median(prefix + '.slowed_syncs_on_ui_thread'))} of "
            f"{fmt(median(prefix + '.slowed_syncs'))} syncs on the UI thread)")


stall = median("abnormal_server.slow_fsync.longest_ui_stall")
goal("5 abnormal server", "longest UI-thread stall: 5000 new reports, 1 000 000 ids known, each "
     "fsync 50 ms slower" + syncs_on_ui_thread("abnormal_server.slow_fsync"),
     spread("abnormal_server.slow_fsync.longest_ui_stall"), "—", fmt(stall, " ms"),
     "≤ 16 ms (a frame at 60 Hz)", None if stall is None else stall <= 16)
for prefix, disk in (("print_run", "stores on disk"),
                     ("print_run.slow_fsync", "each fsync 50 ms slower")):
    stall = median(prefix + ".longest_ui_stall")
    goal("5 abnormal server", f"longest UI-thread stall: a tick that prints 10 reports, {disk}"
         + syncs_on_ui_thread(prefix), spread(prefix + ".longest_ui_stall"), "—",
         fmt(stall, " ms"), "≤ 16 ms (a frame at 60 Hz)", None if stall is None else stall <= 16)
goal("5 abnormal server", "memory of 1 000 000 received ids", spread(
    "abnormal_server.million_ids_rss"), "—", "—", "report", None if median(
        "abnormal_server.million_ids_rss") is None else "reported")

# 7. The first error report of a process: what it keeps for good, and its peak.
after = median("error_report.rss_after_above_before")
goal("7 first error report", "resident memory after the process's first error report, above before",
     spread("error_report.rss_after_above_before"), spread("error_report.rss_before"),
     fmt(after, " MiB"), "≤ 2 MiB", None if after is None else after <= 2)
goal("7 first error report", "peak resident memory while it is looked up and sent, above before",
     spread("error_report.rss_peak_above_before"), "—", "—", "report",
     "reported" if median("error_report.rss_peak_above_before") is not None else None)

# 6. Month, with daily stops and without. Day 1 fills the caches, the log database and the state
# file: growth counts from the end of day 2 (or the first day measured) to the last. A stopped
# station's suspended tasks stay in the benchmark's process, so memory is judged on the run
# without stops.
MONTHS = (("month", "6 month", "daily stops, weekly lost sign-in"),
          ("month_uninterrupted", "6 month, no stops", "no stops, weekly lost sign-in"))
DAILY = ("rss", "rss_after_trim", "rss_anon_after_trim", "rss_file", "heap_in_use", "private",
         "log_db", "state_file", "more_than_once_so_far", "overdue_so_far",
         "stopped_stations_held")
for prefix, label, kind_of_run in MONTHS:
    if not any(n.startswith(prefix + ".") for n in values) and prefix not in failures:
        continue
    twice, never = median(f"{prefix}.printed_more_than_once"), median(f"{prefix}.never_printed")
    goal(label, f"services printed more than once / never ({kind_of_run})",
         fmt(twice) + " / " + fmt(never), spread(f"{prefix}.services"), "—", "0 / 0",
         None if twice is None else (twice == 0 and never == 0))
    for kind, what in (("rss", "resident memory"),
                       ("rss_after_trim", "resident memory after malloc_trim"),
                       ("heap_in_use", "memory held on the heap (allocated, not freed)"),
                       ("private", "private memory (USS)")):
        series = sorted(n for n in values if n.startswith(f"{prefix}.{kind}.day"))
        first = series[1] if len(series) >= 3 else (series[0] if series else None)
        growth = median(series[-1]) - median(first) if first and len(series) >= 2 else None
        span = (f"end of day {int(first.rsplit('day', 1)[1])} → end of day "
                f"{int(series[-1].rsplit('day', 1)[1])}") if first else "—"
        judged = prefix == "month_uninterrupted" or not any(
            n.startswith("month_uninterrupted.") for n in values)
        goal(label, f"{what} growth, {span}", fmt(growth, " MiB"),
             (spread(first) + " then") if first else "—", "—", "≤ 5 MB" if judged else "report",
             (None if growth is None else growth * 1048576 <= 5e6) if judged else "reported")

with open(machine_path, encoding="utf-8") as machine:
    machine_text = machine.read().strip()

out = ["# Benchmark results", "",
       "Written by `bench/run` from one run (the goals of the benchmarks that did not run are left "
       "out); how each figure is taken, the deviations "
       "and what the figures show are in [bench/README.md](README.md).", "",
       "## Machine", "", machine_text, "",
       "## Goals", "",
       "Medians, with the range and the number of runs in brackets. A benchmark that failed "
       "says FAILED in each of its rows, whatever figures it printed before (why: under Failed "
       "benchmarks).", "",
       "| Benchmark | Measure | Station | Baseline | Ratio / difference | Goal | Met |",
       "|---|---|---|---|---|---|---|"]


# What an unattended station lives by comes first (bench/README.md says why): the month (each
# service printed once, memory over weeks), the memory a large PDF leaves behind, idle CPU, and
# the time from a completed service to paper. The rest keeps its numbered order.
def weight(row):
    benchmark, measure = row[0], row[1]
    if benchmark.startswith("6 month"):
        return 0
    if benchmark == "4 memory per PDF" and measure.startswith("resident memory after"):
        return 1
    if benchmark == "2 footprint" and measure.startswith("CPU while idle"):
        return 2
    if benchmark == "3 tick to paper":
        return 3
    return 4


out += ["| " + " | ".join(row) + " |" for row in sorted(rows, key=weight)
        if row[-1] != "not measured"]
if failures:
    out += ["", "## Failed benchmarks", "", "| Benchmark | Why |", "|---|---|"]
    out += [f"| {prefix} | {reason or 'ended with an error'} |"
            for prefix, reasons in sorted(failures.items()) for reason in reasons]
out += ["", "## Every figure", "", "| Figure | Median | Min | Max | Runs | Unit |",
        "|---|---|---|---|---|---|"]
for name in sorted(values):
    if any(name.startswith(f"{prefix}.{kind}.day") for prefix, _, _ in MONTHS for kind in DAILY):
        continue
    runs = values[name]
    label = f"{name} (FAILED)" if failed_benchmark(name) else name
    out.append(f"| {label} | {num(statistics.median(runs))} | {num(min(runs))} | {num(max(runs))} | "
               f"{len(runs)} | {units[name]} |")


def cell(name, digits):
    value = median(name)
    return "—" if value is None else f"{value:.{digits}f}"


for prefix, label, kind_of_run in MONTHS:
    days = sorted(n for n in values if n.startswith(f"{prefix}.rss.day"))
    if not days:
        continue
    out += ["", f"## The month ({kind_of_run}), day by day", "",
            "| Virtual day | Resident memory (MiB) | The same after malloc_trim | Of it allocated "
            "(RssAnon) | Of it mapped from files (RssFile) | Held on the heap (MiB) "
            "| Private memory (MiB) | Log database (KiB) | State file (KiB) "
            "| Printed more than once so far | An hour overdue | Stopped stations still held |",
            "|---|---|---|---|---|---|---|---|---|---|---|---|"]
    for name in days:
        day = name.rsplit("day", 1)[1]
        digits = {"log_db": 0, "state_file": 0, "more_than_once_so_far": 0,
                  "overdue_so_far": 0, "stopped_stations_held": 0}
        cells = [cell(f"{prefix}.{kind}.day{day}", digits.get(kind, 1)) for kind in DAILY]
        out.append(f"| {int(day)} | " + " | ".join(cells) + " |")
out.append("")
with open(output_path, "w", encoding="utf-8") as results:
    results.write("\n".join(out))
