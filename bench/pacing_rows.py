"""Frame pacing: when build/scroller, at the VGA's rate in a window under
Xvfb, presents each frame against its time on the VGA's grid, beside a
loop that only sleeps to the same grid, run at the same time. The window
notes its presents in the file SCROLLER_PRESENT_LOG names."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from desktop_rows import desktop_run, RUN_TIMEOUT
import program_facts
from timing import Process, VirtualDisplay, finished, median
from table import Row, judged, skipped

RUNS = 3
P99_RATIO_TARGET = 1.5
# The load the bench makes itself: one process spinning on each CPU, for
# the loaded runs only, ended with them.
SPIN = "while True: pass"


class Load:
    """A process that only spins for each of the machine's CPUs."""

    def __init__(self, count):
        self.spinners = [subprocess.Popen([sys.executable, "-c", SPIN], stdin=subprocess.DEVNULL,
                                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                          start_new_session=True) for _ in range(count)]

    def close(self):
        for spinner in self.spinners:
            try:
                os.killpg(spinner.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            spinner.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()


def read_log(path, column=-1):
    """{frame: (due_ns, time_ns)} from lines that begin 'frame due': the
    window's 'frame due began returned', the loop's 'frame due woke'; the
    time is the column given, the last by default. The window's last line,
    'start N', is read by started_at."""
    entries = {}
    with open(path) as log:
        for line in log:
            if line.startswith("start "):
                continue
            fields = [int(field) for field in line.split()]
            entries[fields[0]] = (fields[1], fields[column])
    return entries


def started_at(path):
    """When the window's run began on the monotonic clock, from its log."""
    with open(path) as log:
        for line in log:
            if line.startswith("start "):
                return int(line.split()[1])
    raise RuntimeError("%s has no start line" % path)


def on_screen(bursts_path, window_log):
    """{frame: (due_ns, drawn_ns)}: each burst of drawing damage_watch saw,
    as the frame presented whose time on the grid it is nearest, from the
    window's start; the drawing as the window opens, before its first
    frame, is left out."""
    start = started_at(window_log)
    presents = read_log(window_log)
    first, last = min(presents), max(presents)
    period_ns = (presents[last][0] - presents[first][0]) / (last - first)
    entries = {}
    with open(bursts_path) as log:
        for line in log:
            drawn = int(line) - start
            frame = int(round(drawn / period_ns))
            if frame in presents and frame not in entries:
                entries[frame] = (presents[frame][0], drawn)
    return entries


def wait_until_ready(path, process, seconds=10.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if process.poll() is not None:
            raise RuntimeError("build/damage_watch ended early")
        with open(path) as log:
            if "ready" in log.read():
                return
        time.sleep(0.02)
    raise RuntimeError("build/damage_watch was not ready in time")


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, max(0, int(round(fraction * len(ordered))) - 1))]


def pacing(entries, frames):
    """Deviations from the grid in ms (p50, p99), frames late by more than
    half a frame, and of those the frames never shown."""
    deviations = [abs(shown - due) for due, shown in entries.values()]
    first, last = min(entries), max(entries)
    half_frame = (entries[last][0] - entries[first][0]) / (last - first) / 2
    dropped = frames - len(entries)
    late = sum(1 for due, shown in entries.values() if shown - due > half_frame) + dropped
    return percentile(deviations, 0.5) / 1e6, percentile(deviations, 0.99) / 1e6, late, dropped


def one_run(build, work, frames):
    folder = tempfile.mkdtemp(prefix="pacing-", dir=work)
    window_log = os.path.join(folder, "presents")
    loop_log = os.path.join(folder, "wake-ups")
    with VirtualDisplay(os.path.join(work, "xvfb-pacing.log")) as display:
        watch_log = os.path.join(folder, "watch.log")
        bursts = os.path.join(folder, "bursts")
        watch = Process([os.path.join(build, "damage_watch"), bursts], dict(os.environ, DISPLAY=display.name),
                        log_path=watch_log)
        wait_until_ready(watch_log, watch)
        loop = Process([os.path.join(build, "sleep_grid"), str(frames), loop_log])
        window = desktop_run(os.path.join(build, "scroller"), os.path.join(build, "font.dat"), display, folder,
                             {"SCROLLER_PRESENT_LOG": window_log})
        for name, process in (("build/scroller", window), ("sleep_grid", loop), ("damage_watch", watch)):
            finished(process, name, RUN_TIMEOUT)
    return (pacing(read_log(window_log), frames), pacing(read_log(window_log, 2), frames),
            pacing(on_screen(bursts, window_log), frames), pacing(read_log(loop_log), frames))


def measured(build, work, frames, progress, what):
    window_runs, handed_runs, screen_runs, loop_runs = [], [], [], []
    for run in range(RUNS):
        progress("frame pacing, the window beside a sleeping loop%s: run %d of %d" % (what, run + 1, RUNS))
        window, handed, screen, loop = one_run(build, work, frames)
        window_runs.append(window)
        handed_runs.append(handed)
        screen_runs.append(screen)
        loop_runs.append(loop)

    def summary(runs):
        return tuple(median([r[i] for r in runs]) for i in range(4))

    return summary(window_runs), summary(handed_runs), summary(screen_runs), summary(loop_runs)


def pacing_rows(measure, target, window, handed, screen, loop, frames):
    """The window's presents against the loop, judged, and the same frames
    as drawn on the screen, for what they show."""
    w50, w99, w_late, w_dropped = window
    h50, h99, _, _ = handed
    s50, s99, _, s_missing = screen
    l50, l99, l_late, _ = loop

    def times(p99):
        return p99 / l99 if l99 > 0 else float("inf")

    beside = "a loop that only sleeps to the grid: p50 %.3f ms, p99 %.3f ms; late: %d" % (l50, l99, l_late)
    runs = "%d runs of %d frames" % (RUNS, frames)
    return [Row(measure,
                "deviation p50 %.3f ms, p99 %.3f ms; late by over half a frame: %d (%d of them dropped); "
                "handed to the X server: p50 %.3f ms, p99 %.3f ms (%.2f × the loop's)"
                % (w50, w99, w_late, w_dropped, h50, h99, times(h99)),
                beside, "p99 %.2f ×" % times(w99), target, judged(times(w99) <= P99_RATIO_TARGET and w_late == 0),
                runs),
            Row(measure + ", drawn on the screen",
                "deviation p50 %.3f ms, p99 %.3f ms; frames not seen drawn: %d" % (s50, s99, s_missing),
                beside, "p99 %.2f ×" % times(s99), "—", "—", runs)]


def rows(build, progress):
    facts = program_facts.load(build)
    measure = "Desktop under Xvfb, --rate vga: presents against the %.3f ms grid" % (facts.frame_seconds * 1e3)
    loaded_measure = measure + ", under a load of one spinning process a CPU"
    target = "p99 ≤ %g × the loop's, none late" % P99_RATIO_TARGET
    frames = facts.full_run_retraces
    measures = [m + drawn for m in (measure, loaded_measure) for drawn in ("", ", drawn on the screen")]
    for needed in ("scroller", "sleep_grid", "damage_watch"):
        if not os.path.exists(os.path.join(build, needed)):
            return [skipped(m, "build/%s was not built" % needed, target) for m in measures], []
    if not shutil.which("Xvfb"):
        return [skipped(m, "Xvfb is not installed", target) for m in measures], []
    work = tempfile.mkdtemp(prefix="scroller-bench-pacing-")
    load = os.getloadavg()[0]
    spinners = os.cpu_count()
    try:
        idle = measured(build, work, frames, progress, "")
        with Load(spinners):
            loaded = measured(build, work, frames, progress, " under load")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    notes = ["Frame pacing: the deviation is the time from a frame's place on the grid (frame n at n × %d / %d s "
             "from the start) to the return of its present (handed to the X server: to the start of its present), "
             "or to the loop's wake-up; drawn on the screen: to when build/damage_watch, another X client on the "
             "window's Xvfb, was told that the window's damage turned non-empty (DAMAGE, emptied again 3 ms "
             "after), once for each frame's drawing, taken as the frame presented whose time it is nearest: the "
             "server's drawing and damage_watch's own wake-up, the one from an idle CPU when the machine is idle. "
             "The window, the loop and damage_watch each ask for a short time slice, as a thread that must run "
             "soon after waking does; "
             "the machine's load average "
             "was %.1f over %d CPUs when the runs began. The loaded runs come after the others, with %d processes "
             "that only spin (one a CPU) started before them and ended after them."
             % (facts.vga_dots_per_frame, facts.vga_dot_clock_hz, load, os.cpu_count(), spinners)]
    return pacing_rows(measure, target, *idle, frames) + pacing_rows(loaded_measure, target, *loaded, frames), notes
