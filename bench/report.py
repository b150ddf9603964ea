"""Turns the raw samples of bench/run into one table; --record writes docs/performance.md."""

import json
import os
import platform
import re
import statistics
import subprocess
import sys
from pathlib import Path


def spread(values):
    return min(values), statistics.median(values), max(values)


def p99(values):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(0.99 * (len(ordered) - 1))))]


def machine():
    cpu = "unknown processor"
    for line in Path("/proc/cpuinfo").read_text().splitlines():
        if line.startswith("model name"):
            cpu = line.split(":", 1)[1].strip()
            break
    qt = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "libqt6core6"],
                        capture_output=True, text=True).stdout.strip() or "unknown"
    return f"{cpu}, {os.cpu_count()} cores, Linux {platform.release()}, Qt {qt}"


def main():
    out = Path(sys.argv[1])
    record = "--record" in sys.argv[2:]
    rows = []

    startup = {"program": [], "control": []}
    memory = {"program": [], "control": []}
    for line in (out / "startup.txt").read_text().split("\n"):
        if not line:
            continue
        program, _, ms, kib = line.split()
        kind = "control" if program.endswith("control_window") else "program"
        startup[kind].append(float(ms))
        memory[kind].append(int(kib) / 1024)
    s, c = spread(startup["program"]), spread(startup["control"])
    ratio = s[1] / c[1]
    rows.append(("Start-up, exec to window mapped (ms)", s, c[1], f"{ratio:.2f} x",
                 "median within 1.2 x control", ratio <= 1.2))
    m, mc = spread(memory["program"]), spread(memory["control"])
    rows.append(("Peak resident memory, idle (MiB)", m, mc[1],
                 f"+{m[1] - mc[1]:.1f} MiB ({m[1] / mc[1]:.2f} x)",
                 "at most 6 MiB above control", m[1] - mc[1] <= 6))

    samples = {}
    for line in (out / "window.txt").read_text().split("\n"):
        if line:
            figure, ns = line.split()
            samples.setdefault(figure, []).append(int(ns) / 1e6)
    req, ctl = samples["request"], samples["control-request"]
    r = spread(req)
    rows.append((f"One request through the window (ms), {len(req)} requests", r,
                 statistics.median(ctl), f"{r[1] / statistics.median(ctl):.2f} x",
                 f"p99 under 1 ms (p99 {p99(req):.3f} ms)", p99(req) < 1.0))
    for figure, goal in (("long-name-100k-nospaces", 100), ("long-name-100k-spaces", 100),
                         ("long-name-1M-nospaces", 1000), ("long-name-1M-spaces", 1000)):
        values = spread(samples[figure])
        name = figure.replace("long-name-", "Long name, ").replace("-", " ")
        rows.append((f"{name}, click to idle (ms)", values, None, "",
                     f"under {goal} ms", values[2] < goal))

    bench = json.loads((out / "booking.json").read_text())["benchmarks"]
    per_request = {}
    for b in bench:
        if b.get("run_type") == "iteration":
            per_request.setdefault(b["run_name"], []).append(1e9 / b["items_per_second"])
    a = spread(per_request["AssignSeatPerRequest"])
    ac = statistics.median(per_request["ControlTicketAppendsPerRequest"])
    rows.append(("assignSeat per request, do-nothing view (ns)", a, ac, f"{a[1] / ac:.2f} x",
                 "well under 1000 ns", a[1] < 1000))

    def fmt(value):
        return "" if value is None else (f"{value:.3f}" if value < 10 else f"{value:.1f}")

    lines = ["| Figure | min | median | max | control median | ratio | goal | met |",
             "|---|---|---|---|---|---|---|---|"]
    for name, (lo, mid, hi), control, ratio, goal, met in rows:
        lines.append(f"| {name} | {fmt(lo)} | {fmt(mid)} | {fmt(hi)} | {fmt(control)} | "
                     f"{ratio} | {goal} | {'yes' if met else 'NO'} |")
    table = "\n".join(lines)
    print(f"Machine: {machine()}\n")
    print(table)
    if record:
        doc = Path("docs/performance.md")
        text = doc.read_text() if doc.exists() else ""
        marker = "<!-- bench/run --record writes below this line -->"
        head = text.split(marker)[0] if marker in text else (text or "# Performance\n\n")
        doc.write_text(f"{head}{marker}\n\nMachine: {machine()}\n\n{table}\n")
        print(f"\nwrote {doc}")


if __name__ == "__main__":
    main()
