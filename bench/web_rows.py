"""The web page: what a visitor downloads, beside the other builds of the
program, and the page's main-thread time per drawn frame in headless
Chromium and Firefox, beside the frame's own time and beside the same page
running its program on the main thread. In Chromium the figure judged is
the main thread's whole task time above a blank page's over as long in the
same browser run, beside the page's own script time; Firefox tells no task
time, so there the script time is judged."""

import gzip
import json
import os
import statistics
import shutil
import subprocess
import tempfile

import program_facts
from table import Row, judged, skipped

RUNS = 3
WEIGHT_TARGET = 64 * 1024
SHARE_TARGET = 0.02
PAGE_FILES = ["index.html", "page.js"]
ENGINES = [("chromium", "Chromium"), ("firefox", "Firefox")]


def gzipped(path):
    with open(path, "rb") as f:
        return len(gzip.compress(f.read(), 9))


def stripped_gzipped(path):
    """A native program as it would ship: without its debug information."""
    if not shutil.which("strip"):
        return gzipped(path), "as built"
    with tempfile.TemporaryDirectory() as scratch:
        copy = os.path.join(scratch, "stripped")
        subprocess.run(["strip", "-o", copy, path], check=True)
        return gzipped(copy), "stripped"


def kib(size):
    return "%.1f KiB" % (size / 1024)


def weight_row(build):
    web = os.path.join(build, "web")
    if not all(os.path.exists(os.path.join(web, name)) for name in PAGE_FILES):
        return skipped("Web: page weight, gzip -9", "the page was not built", "< 64 KiB")
    sizes = {name: gzipped(os.path.join(web, name)) for name in PAGE_FILES}
    total = sum(sizes.values())
    beside = []
    desktop = os.path.join(build, "scroller")
    if os.path.exists(desktop):
        size, how = stripped_gzipped(desktop)
        beside.append("desktop scroller, %s, %s" % (how, kib(size)))
    com = os.path.join(build, "dos", "SCROLLER.COM")
    if os.path.exists(com):
        beside.append("SCROLLER.COM %s (%d bytes)" % (kib(gzipped(com)), os.path.getsize(com)))
    parts = " + ".join("%s %s" % (name, kib(size)) for name, size in sizes.items())
    return Row("Web: page weight, html + scripts (WebAssembly inside), gzip -9", "%s (%s)" % (kib(total), parts),
               "gzip -9: " + ", ".join(beside) if beside else "—", "%.2f × the target" % (total / WEIGHT_TARGET),
               "< 64 KiB", judged(total < WEIGHT_TARGET), "—")


def frame_row(build, progress, engine, engine_name):
    measure = "Web: main-thread time per drawn frame, headless %s" % engine_name
    progress("web: %d full runs of the page each way in headless %s" % (RUNS, engine_name))
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "web_frames.mjs")
    try:
        output = subprocess.run(["node", script, build, str(RUNS), engine], check=True, capture_output=True,
                                text=True, timeout=300).stdout
    except (OSError, subprocess.SubprocessError) as failure:
        return skipped(measure, "the page could not be run: %s" % failure, "< 2 % of a frame")
    result = json.loads(output.strip().splitlines()[-1])
    if "missing" in result:
        return skipped(measure, result["missing"], "< 2 % of a frame")
    facts = program_facts.load(build)
    frame_ms = facts.frame_seconds * 1000
    script, task, blank, animated = {}, {}, {}, {}
    for runs_in, runs in result["runs"].items():
        if any(run["returnCode"] != 0 or run["frames"] != facts.full_run_retraces for run in runs):
            raise RuntimeError("a run of the page did not end normally: %s" % runs)
        script[runs_in] = statistics.median(run["perDrawnFrame"] for run in runs)
        if all("taskPerDrawnFrame" in run for run in runs):
            task[runs_in] = statistics.median(run["taskPerDrawnFrame"] - run["blankPerDrawnFrame"] for run in runs)
            blank[runs_in] = statistics.median(run["blankPerDrawnFrame"] for run in runs)
            animated[runs_in] = statistics.median(run["animatedBlankPerDrawnFrame"] for run in runs)
    how = "%d runs of %d frames each way, in turn" % (len(result["runs"]["worker"]), facts.full_run_retraces)
    if task:
        per_frame, on_page = task["worker"], task["page"]
        value = "%.3f ms of task time above a blank page's, the program in its worker" % per_frame
        beside = ("a frame: %.2f ms; the blank page: %.3f ms, one asking for every animation frame: %.3f ms; "
                  "the page's script: %.3f ms; the program on the page, as where a canvas can't go to a worker: "
                  "%.3f ms above the blank page, %.2f %%"
                  % (frame_ms, blank["worker"], animated["worker"], script["worker"], on_page,
                     100 * on_page / frame_ms))
        how += ", each beside a blank page for as long"
    else:
        per_frame, on_page = script["worker"], script["page"]
        value = "%.3f ms of the page's script, the program in its worker (no task time here)" % per_frame
        beside = ("a frame: %.2f ms; the program on the page, as where a canvas can't go to a worker: %.3f ms, %.2f %%"
                  % (frame_ms, on_page, 100 * on_page / frame_ms))
    share = per_frame / frame_ms
    return Row(measure, value, beside,
               "%.2f %% (%.2f × the time on the page)" % (100 * share, per_frame / on_page), "< 2 % of a frame",
               judged(share < SHARE_TARGET), how)


def rows(build, progress):
    return [weight_row(build)] + [frame_row(build, progress, engine, name) for engine, name in ENGINES], []
