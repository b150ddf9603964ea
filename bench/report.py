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
    # Debian 13 renamed the package for its 64-bit time.
    qt = next((version for package in ("libqt6core6", "libqt6core6t64")
               if (version := subprocess.run(["dpkg-query", "-W", "-f=${Version}", package],
                                             capture_output=True, text=True).stdout.strip())),
              "unknown")
    return f"{cpu}, {os.cpu_count()} cores, Linux {platform.release()}, Qt {qt}"


def release():
    """The system's name, as /etc/os-release gives it: "Debian GNU/Linux 12 (bookworm)"."""
    for line in Path("/etc/os-release").read_text().splitlines():
        if line.startswith("PRETTY_NAME="):
            return line.split("=", 1)[1].strip().strip('"')
    return "an unknown system"


def record_run(doc, table):
    """Writes the run into the document's section for this system, in place of the last run
    there, and leaves the other systems' runs as they are."""
    text = doc.read_text() if doc.exists() else "# Performance\n\n"
    system = release()
    begin = f"<!-- bench/run --record writes the run on {system} below this line -->"
    end = f"<!-- end of the run on {system} -->"
    section = f"{begin}\n\n### {system}\n\nMachine: {machine()}\n\n{table}\n\n{end}"
    if begin in text and end in text:
        before, rest = text.split(begin, 1)
        text = before + section + rest.split(end, 1)[1]
    else:
        text = text.rstrip("\n") + "\n\n" + section + "\n"
    doc.write_text(text)


CONTROLS = (("empty", "empty QWidget"), ("label", "one label in the banner's font"),
            ("form", "stock form, 15 widgets and a 412x125 picture"))


def main():
    out = Path(sys.argv[1])
    record = "--record" in sys.argv[2:]
    rows = []

    def figure(name, measured, values, ratio="", goal="", met=None):
        lo, mid, hi = values if isinstance(values, tuple) else (None, values, None)
        rows.append((name, measured, lo, mid, hi, ratio, goal, met))

    mapped, frame, memory = {}, {}, {}
    for line in (out / "startup.txt").read_text().split("\n"):
        if line:
            name, _, map_ms, frame_ms, kib = line.split()
            mapped.setdefault(name, []).append(float(map_ms))
            frame.setdefault(name, []).append(float(frame_ms))
            memory.setdefault(name, []).append(int(kib) / 1024)
    instructions = {}
    for line in (out / "callgrind.txt").read_text().split("\n"):
        if line:
            name, count = line.split()
            instructions[name] = int(count) / 1e6

    i, il = instructions["program"], instructions["label"]
    figure("Instructions, exec to first frame (millions, callgrind)", "this program", i,
           f"{i / il:.3f} x label", "at most 1.10 x the one label", i / il <= 1.10)
    for key, what in CONTROLS:
        figure("", f"control: {what}", instructions[key], f"{instructions[key] / il:.3f} x label")

    f, fe = spread(frame["program"]), statistics.median(frame["empty"])
    figure(f"Start-up, exec to first fully painted frame (ms), {len(frame['program'])} runs",
           "this program", f, f"{f[1] / fe:.2f} x empty", "median at most 1.35 x the empty QWidget",
           f[1] / fe <= 1.35)
    for key, what in CONTROLS:
        c = spread(frame[key])
        figure("", f"control: {what}", c, f"{c[1] / fe:.2f} x empty")

    m, me = spread(mapped["program"]), statistics.median(mapped["empty"])
    figure("Start-up, exec to window mapped (ms)", "this program", m, f"{m[1] / me:.2f} x empty")
    for key, what in CONTROLS:
        c = spread(mapped[key])
        figure("", f"control: {what}", c, f"{c[1] / me:.2f} x empty")

    r, re_ = spread(memory["program"]), statistics.median(memory["empty"])
    figure("Peak resident memory, idle (MiB)", "this program", r,
           f"+{r[1] - re_:.1f} MiB over empty", "at most 5.5 MiB over the empty QWidget",
           r[1] - re_ <= 5.5)
    for key, what in CONTROLS:
        c = spread(memory[key])
        figure("", f"control: {what}", c, f"+{c[1] - re_:.1f} MiB")

    clicks = {}
    for line in (out / "click.txt").read_text().split("\n"):
        if line:
            name, ns = line.split()
            clicks.setdefault(name, []).append(int(ns) / 1e6)
    req, ctl = clicks["request"], clicks["request-control"]
    q, qc = spread(req), spread(ctl)
    figure(f"Request, real X click to the ticket's Damage (ms), {len(req)} requests",
           "this program, median", q, f"{q[1] / qc[1]:.2f} x control",
           "median at most 1.0 x the control's", q[1] <= qc[1])
    figure("", "this program, p99", p99(req), f"{p99(req) / p99(ctl):.2f} x control",
           "p99 at most 1.0 x the control's", p99(req) <= p99(ctl))
    figure("", "control: bare button and text box, median", qc)
    figure("", "control: bare button and text box, p99", p99(ctl))

    keys = {}
    for line in (out / "keys.txt").read_text().split("\n"):
        if line:
            name, ns = line.split()
            keys.setdefault(name, []).append(int(ns) / 1e6)
    control_keys = keys["control-key-0"]
    slowest_control = max(control_keys)
    for length, label in ((100000, "100,000"), (1000000, "1,000,000"), (10000000, "10,000,000")):
        k = spread(keys[f"program-key-{length}"])
        figure(f"Key typed at {label} characters, XTest press to the name box's Damage (ms), "
               f"{len(keys[f'program-key-{length}'])} keys", "this program, slowest is max", k,
               f"{k[2] / slowest_control:.2f} x control's slowest", "slowest under 16 ms",
               k[2] < 16)
    c = spread(control_keys)
    figure("", f"control: stock line edit, empty, {len(control_keys)} keys", c)
    paste = spread(keys["program-paste-10000000"])
    figure(f"Paste of 10 MB, Ctrl+V to the name box's Damage (ms), "
           f"{len(keys['program-paste-10000000'])} pastes", "this program", paste,
           f"{paste[2] / slowest_control:.0f} x control's slowest key", "under 1000 ms",
           paste[2] < 1000)

    samples = {}
    for line in (out / "window.txt").read_text().split("\n"):
        if line:
            name, ns = line.split()
            samples.setdefault(name, []).append(int(ns) / 1e6)
    for key, goal in (("long-name-100k-nospaces", 100), ("long-name-100k-spaces", 100),
                         ("long-name-1M-nospaces", 1000), ("long-name-1M-spaces", 1000)):
        values = spread(samples[key])
        name = key.replace("long-name-", "Long name, ").replace("-", " ")
        figure(f"{name}, click to idle (ms), offscreen", "this program", values, "",
               f"under {goal} ms", values[2] < goal)

    bench = json.loads((out / "booking.json").read_text())["benchmarks"]
    per_request = {}
    for b in bench:
        if b.get("run_type") == "iteration":
            per_request.setdefault(b["run_name"], []).append(1e9 / b["items_per_second"])
    a = spread(per_request["AssignSeatPerRequest"])
    ac = statistics.median(per_request["ControlTicketAppendsPerRequest"])
    figure("assignSeat per request, do-nothing view (ns)", "booking logic", a,
           f"{a[1] / ac:.2f} x string appends", "well under 1000 ns", a[1] < 1000)
    figure("", "control: the same tickets as plain string appends", ac)

    def fmt(value):
        return "" if value is None else (f"{value:.3f}" if value < 10 else f"{value:.1f}")

    lines = ["| Figure | measured | min | median | max | ratio | goal | met |",
             "|---|---|---|---|---|---|---|---|"]
    for name, measured, lo, mid, hi, ratio, goal, met in rows:
        verdict = "" if met is None else ("yes" if met else "NO")
        lines.append(f"| {name} | {measured} | {fmt(lo)} | {fmt(mid)} | {fmt(hi)} | {ratio} | "
                     f"{goal} | {verdict} |")
    table = "\n".join(lines)
    print(f"Machine: {machine()}\n")
    print(table)
    if record:
        doc = Path("docs/performance.md")
        record_run(doc, table)
        print(f"\nwrote {doc}")


if __name__ == "__main__":
    main()
