"""Measures every figure of the benchmark table and prints it as Markdown.
Usage: python3 bench/report.py BUILD_DIR"""

import os
import sys
import time

import core_rows
import desktop_rows
import dos_rows
import limit_rows
import look_rows
import pacing_rows
import recorder_rows
import web_rows
import webp_rows
from table import markdown


def progress(message):
    print("bench: " + message, file=sys.stderr, flush=True)


def machine_line():
    with open("/proc/meminfo") as f:
        total_kib = int(f.readline().split()[1])
    return "%s, %d CPUs, %.1f GiB of memory" % (time.strftime("%Y-%m-%d %H:%M %Z"), len(os.sched_getaffinity(0)),
                                                 total_kib / 1024 / 1024)


def main():
    if len(sys.argv) != 2:
        print("usage: report.py BUILD_DIR", file=sys.stderr)
        return 2
    build = os.path.abspath(sys.argv[1])
    started = time.monotonic()
    rows, notes = [], []
    for section in (desktop_rows, limit_rows, look_rows, pacing_rows, dos_rows, core_rows, recorder_rows, webp_rows, web_rows):
        section_rows, section_notes = section.rows(build, progress)
        rows += section_rows
        notes += section_notes
    print(markdown(rows))
    print()
    for note in notes:
        print("- " + note)
    print("- Measured %s in %.0f s." % (machine_line(), time.monotonic() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
