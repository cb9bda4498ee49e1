"""The desktop window's CPU in its two looks, sharp and crt, at the size of a
2560×1440 full screen (the window made that size on a screen that size),
side by side: the crt look's cost against the sharp picture's."""

import os
import shutil
import tempfile

from desktop_rows import desktop_run, fill_screen
from timing import VirtualDisplay, finished, median
from table import Row, judged, percent, skipped

RUNS = 3
SCREEN = (2560, 1440)
RATIO_TARGET = 2.0
RUN_TIMEOUT = 60.0
MEASURE = "Desktop under Xvfb at 2560×1440: CPU share of wall, --look crt"


def look_run(build, look, work):
    folder = tempfile.mkdtemp(prefix="look-%s-" % look, dir=work)
    with VirtualDisplay(os.path.join(work, "xvfb-%s.log" % look), size="%dx%d" % SCREEN) as display:
        process = desktop_run(os.path.join(build, "scroller"), os.path.join(build, "font.dat"), display, folder,
                              arguments=["--look", look])
        with open(os.path.join(work, "xdotool-%s.log" % look), "ab") as log:
            fill_screen(display, SCREEN, log)
        result = finished(process, "build/scroller --look " + look, RUN_TIMEOUT)
    return result


def rows(build, progress):
    target = "≤ %g × sharp" % RATIO_TARGET
    if not os.path.exists(os.path.join(build, "scroller")):
        return [skipped(MEASURE, "build/scroller (the desktop program) is not in this tree", target)], []
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            return [skipped(MEASURE, tool + " is not installed", target)], []
    work = tempfile.mkdtemp(prefix="scroller-bench-look-")
    shares = {"sharp": [], "crt": []}
    try:
        # Each run of one look beside the same run of the other, in turn.
        for run in range(RUNS):
            for look in shares:
                progress("the desktop's looks at 2560×1440: --look %s, run %d of %d" % (look, run + 1, RUNS))
                shares[look].append(look_run(build, look, work).cpu_share)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    sharp, crt = median(shares["sharp"]), median(shares["crt"])
    ratio = crt / sharp if sharp > 0 else float("inf")
    return [Row(MEASURE, percent(crt), "--look sharp: " + percent(sharp), "%.2f ×" % ratio, target,
                judged(ratio <= RATIO_TARGET), "%d runs" % RUNS)], []
