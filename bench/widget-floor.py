#!/usr/bin/env python3
"""Pairs the widget host with its floor, whole process against whole process.

Each round runs `vesk-widget render --request timeline` of a connected
snapshot and the floor program (bench/WidgetFloor.c) that draws the same
texts, flag and card to a PNG of the same size, in alternating order, and
reads each child's wall time and peak resident memory (wait4's rusage).
Prints, per family, both medians, the wall ratio and the peak-memory ratio.

usage: python3 bench/widget-floor.py [--build build] [--host PATH] [--runs 30]
                                     [--family medium --family small] [--scale 2]

The processor time (user and system) is printed beside the wall time: on a
busy machine it varies less.
"""

import argparse
import base64
import os
import statistics
import sys
import tempfile
import time

SNAPSHOT = (
    '{"status":"connected","city":"Falkenstein","country":"Germany","countryCode":"DE",'
    '"plan":"subscribed","signedIn":true,"updatedAt":787000000,"accent":"teal"}'
)

# What the app leaves in the app group: the snapshot's JSON as data.
APP_GROUP = """<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
\t<key>widget.snapshot.v1</key>
\t<data>{data}</data>
</dict>
</plist>
"""

# The peak the platform allows a widget extension, in bytes.
EXTENSION_LIMIT = 30 * 1000 * 1000


def run(argv, env):
    """Wall seconds, processor seconds and peak resident bytes of one whole process."""
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, env)
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        sys.exit(f"widget-floor: {' '.join(argv)} failed ({status})")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss * 1024


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build", help="the g++ build folder")
    parser.add_argument("--host", help="another vesk-widget to pair with the floor (an older build, say)")
    parser.add_argument("--runs", type=int, default=30, help="runs of each program per family")
    parser.add_argument("--family", action="append", choices=["medium", "small"])
    parser.add_argument("--scale", default="2")
    args = parser.parse_args()
    families = args.family or ["medium", "small"]

    build = os.path.abspath(args.build)
    host = os.path.abspath(args.host) if args.host else os.path.join(build, "vesk-widget")
    floor = os.path.join(build, "bench", "vesk-widget-floor")
    bundle = os.path.join(build, "Vesk.bundle")
    for path in (host, floor):
        if not os.access(path, os.X_OK):
            sys.exit(f"widget-floor: no {path}; build the vesk-widget and vesk-widget-floor targets first")

    with tempfile.TemporaryDirectory(prefix="vesk-floor-") as home:
        defaults = os.path.join(home, "config", "vesk", "defaults")
        os.makedirs(defaults)
        with open(os.path.join(defaults, "group.app.vesk.plist"), "w", encoding="utf-8") as f:
            f.write(APP_GROUP.format(data=base64.b64encode(SNAPSHOT.encode()).decode()))
        env = {
            key: value
            for key, value in os.environ.items()
            if key not in ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "VESK_UIWALK")
        }
        env.update(
            LANG="en_US.UTF-8",
            VESK_BUNDLE=bundle,
            XDG_CONFIG_HOME=os.path.join(home, "config"),
            XDG_DATA_HOME=os.path.join(home, "data"),
        )

        print(f"{args.runs} runs each, scale {args.scale}, timeline of a connected snapshot")
        print(f"{'family':8} {'host ms':>8} {'floor ms':>9} {'wall':>6} {'cpu':>6} {'host MiB':>9} "
              f"{'floor MiB':>10} {'memory':>7} {'host max MiB':>13}")
        worst = 0
        for family in families:
            png = os.path.join(home, f"{family}.png")
            programs = {
                "host": [host, "render", "--request", "timeline", "--family", family, "--scale", args.scale,
                         "--out", png],
                "floor": [floor, family, bundle, png, args.scale],
            }
            for argv in programs.values():
                run(argv, env)  # warm the page cache
            walls = {"host": [], "floor": []}
            cpus = {"host": [], "floor": []}
            peaks = {"host": [], "floor": []}
            for round_ in range(args.runs):
                order = ["host", "floor"] if round_ % 2 == 0 else ["floor", "host"]
                for name in order:
                    wall, cpu, peak = run(programs[name], env)
                    walls[name].append(wall)
                    cpus[name].append(cpu)
                    peaks[name].append(peak)
            wall = {name: statistics.median(values) for name, values in walls.items()}
            cpu = {name: statistics.median(values) for name, values in cpus.items()}
            peak = {name: statistics.median(values) for name, values in peaks.items()}
            worst = max(worst, max(peaks["host"]))
            print(f"{family:8} {wall['host'] * 1e3:8.1f} {wall['floor'] * 1e3:9.1f} "
                  f"{wall['host'] / wall['floor']:5.2f}x {cpu['host'] / cpu['floor']:5.2f}x "
                  f"{peak['host'] / 2**20:9.1f} {peak['floor'] / 2**20:10.1f} "
                  f"{peak['host'] / peak['floor']:6.2f}x {max(peaks['host']) / 2**20:13.1f}")
        verdict = "under" if worst < EXTENSION_LIMIT else "OVER"
        print(f"host peak {worst / 1e6:.1f} MB: {verdict} the {EXTENSION_LIMIT / 1e6:.0f} MB of a widget extension")


if __name__ == "__main__":
    main()
