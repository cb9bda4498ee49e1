"""The window and its display server against the physical limit of the job:
CPU per frame of build/scroller and of the server that shows it (an Xvfb,
or weston), for each way the window can draw, at the opening size and
filling a 2560 × 1440 screen. The limit is what a process that only wakes
at each frame time costs (build/sleep_grid, run at the same time), plus a
memcpy of the bytes of the picture that change (build/picture_changes).
Beside them, the floor any X window pays here before it draws: build/x_floor,
a window that only wakes and sends a 1 × 1 fill a frame, with its Xvfb."""

import glob
import json
import os
import shutil
import tempfile
import time

from desktop_rows import NestedWeston, desktop_run, fill_screen
import program_facts
from timing import Process, VirtualDisplay, finished, median
from table import Row, judged, skipped

RUNS = 3
LIMIT_RATIO_TARGET = 5.0
# The window at its opening size, and filling the largest screen measured:
# (label, Xvfb screen, picture size, size to fill or None).
SIZES = [("960 × 720", "1280x1024", (960, 720), None),
         ("filling 2560 × 1440", "2560x1440", (1920, 1440), (2560, 1440))]
# Each presenter, as SCROLLER_PRESENTER names it, what the row calls it,
# and the server it draws through.
PRESENTERS = [("x-server", "X server presenter", "Xvfb"),
              ("window-surface", "SDL's window surface", "Xvfb"),
              ("renderer", "SDL's renderer", "Xvfb"),
              ("wayland", "Wayland presenter", "weston"),
              ("renderer", "SDL's renderer on Wayland", "weston")]
# The steady part of a run, from its start: after the window has opened
# and filled its screen, before the program's last frame.
SAMPLE_FROM, SAMPLE_TO = 2.5, 14.5
RUN_TIMEOUT = 60.0
# The wake-and-fill X client's place among the windows, on the screen the
# 960 × 720 windows have.
FLOOR = ("build/x_floor", SIZES[0][0])
FLOOR_SCREEN = SIZES[0][1]


def cpu_ns(pid):
    """CPU time of every thread of a live process, in nanoseconds."""
    total = 0
    for path in glob.glob("/proc/%d/task/*/schedstat" % pid):
        try:
            with open(path) as f:
                total += int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total


def picture_changes(build, folder, size):
    output = Process([os.path.join(build, "picture_changes"), str(size[0]), str(size[1])], cwd=folder,
                     log_path=os.path.join(folder, "changes.json"))
    result = output.wait(RUN_TIMEOUT)
    if result is None or result.return_code != 0:
        output.kill()
        raise RuntimeError("build/picture_changes failed")
    with open(os.path.join(folder, "changes.json")) as f:
        return json.load(f)


def one_run(build, work, frames, with_floor):
    """Every presenter at every size and the wake-only loop, all at once, and
    build/x_floor with them where with_floor:
    ({(presenter, size label) or FLOOR: (window ns, server ns)}, loop ns, seconds sampled)."""
    program, font = os.path.join(build, "scroller"), os.path.join(build, "font.dat")
    displays, westons, windows = [], [], {}
    try:
        loop = Process([os.path.join(build, "sleep_grid"), str(frames), os.path.join(work, "wake-ups")])
        for name, what, server in PRESENTERS:
            for label, screen, picture, fill in SIZES:
                display = VirtualDisplay(os.path.join(work, "xvfb-%d.log" % len(displays)), 24, screen)
                displays.append(display)
                more = {"SCROLLER_PRESENTER": name}
                server_pid = display.server.pid
                on_wayland = server == "weston"
                if on_wayland:
                    weston = NestedWeston(display, work, fill or (960, 720))
                    westons.append(weston)
                    more.update(weston.client_environment())
                    server_pid = weston.server.pid
                folder = tempfile.mkdtemp(prefix="limit-", dir=work)
                windows[(what, label)] = (desktop_run(program, font, display, folder, more), server_pid, display,
                                          None if on_wayland else fill)
        if with_floor:
            display = VirtualDisplay(os.path.join(work, "xvfb-%d.log" % len(displays)), 24, FLOOR_SCREEN)
            displays.append(display)
            client = Process([os.path.join(build, "x_floor"), str(frames)], dict(os.environ, DISPLAY=display.name),
                             log_path=os.path.join(work, "x_floor.log"))
            windows[FLOOR] = (client, display.server.pid, display, None)
        started = time.monotonic()
        with open(os.path.join(work, "xdotool.log"), "ab") as log:
            for process, _, display, fill in windows.values():
                if fill:
                    fill_screen(display, fill, log)

        def sample():
            return ({key: (cpu_ns(p.child.pid), cpu_ns(server)) for key, (p, server, _, _) in windows.items()},
                    cpu_ns(loop.child.pid), time.monotonic())

        time.sleep(max(0.0, started + SAMPLE_FROM - time.monotonic()))
        first = sample()
        time.sleep(max(0.0, started + SAMPLE_TO - time.monotonic()))
        last = sample()
        for name, (process, _, _, _) in list(windows.items()) + [("sleep_grid", (loop, 0, 0, 0))]:
            finished(process, name, RUN_TIMEOUT)
        spent = {key: (last[0][key][0] - first[0][key][0], last[0][key][1] - first[0][key][1]) for key in windows}
        return spent, last[1] - first[1], last[2] - first[2]
    finally:
        for weston in westons:
            weston.close()
        for display in displays:
            display.close()


def rows(build, progress):
    facts = program_facts.load(build)
    measure = "Window + its server, CPU per frame, %s, %s"
    target = "≤ %g × the limit" % LIMIT_RATIO_TARGET
    floor_measure = "Window + its server, CPU per frame, an X client that only wakes and sends a 1 × 1 fill"
    keys = [(name, what, server, label) for name, what, server in PRESENTERS for label, _, _, _ in SIZES]
    for needed in ("scroller", "sleep_grid", "picture_changes"):
        if not os.path.exists(os.path.join(build, needed)):
            return [skipped(measure % (what, label), "build/%s was not built" % needed)
                    for _, what, _, label in keys] + [skipped(floor_measure, "build/%s was not built" % needed)], []
    for tool in ("Xvfb", "weston", "xdotool"):
        if not shutil.which(tool):
            return [skipped(measure % (what, label), "%s is not installed" % tool) for _, what, _, label in keys] + \
                [skipped(floor_measure, "%s is not installed" % tool)], []
    with_floor = os.path.exists(os.path.join(build, "x_floor"))
    work = tempfile.mkdtemp(prefix="scroller-bench-limit-")
    try:
        shutil.copy(os.path.join(build, "font.dat"), work)
        changes = {label: picture_changes(build, work, picture) for label, _, picture, _ in SIZES}
        per_frame, loop_per_frame = {}, []
        for run in range(RUNS):
            progress("every presenter at both sizes beside a wake-only loop: run %d of %d" % (run + 1, RUNS))
            spent, loop, seconds = one_run(build, work, facts.full_run_retraces, with_floor)
            sampled_frames = seconds * facts.refresh_hz
            loop_per_frame.append(loop / sampled_frames / 1e3)
            for key, (window, server) in spent.items():
                per_frame.setdefault(key, []).append((window / sampled_frames / 1e3, server / sampled_frames / 1e3))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    wake = median(loop_per_frame)
    result = []
    for name, what, server, label in keys:
        window_us = median([w for w, _ in per_frame[(what, label)]])
        server_us = median([s for _, s in per_frame[(what, label)]])
        total = window_us + server_us
        copy_us = changes[label]["memcpy_ns_per_frame"] / 1e3
        limit = wake + copy_us
        ratio = total / limit
        is_x = what == "X server presenter"
        result.append(Row(measure % (what, label),
                          "%.0f µs (window %.0f + %s %.0f)" % (total, window_us, server, server_us),
                          "the limit: %.0f µs (a wake-up %.1f + memcpy of the %.0f bytes that change %.1f)"
                          % (limit, wake, changes[label]["changed_bytes_per_frame"], copy_us),
                          "%.1f ×" % ratio, target if is_x else "—", judged(ratio <= LIMIT_RATIO_TARGET) if is_x else "—",
                          "%d runs" % RUNS))
    if with_floor:
        client_us = median([c for c, _ in per_frame[FLOOR]])
        server_us = median([s for _, s in per_frame[FLOOR]])
        change = changes[FLOOR[1]]
        copy_us = change["memcpy_ns_per_frame"] / 1e3
        limit = wake + copy_us
        result.append(Row(floor_measure, "%.0f µs (client %.0f + Xvfb %.0f)" % (client_us + server_us, client_us, server_us),
                          "the limit at %s: %.0f µs (a wake-up %.1f + memcpy of the %.0f bytes that change %.1f)"
                          % (FLOOR[1], limit, wake, change["changed_bytes_per_frame"], copy_us),
                          "%.1f ×" % ((client_us + server_us) / limit), "—", "—", "%d runs" % RUNS))
    else:
        result.append(skipped(floor_measure, "build/x_floor was not built"))
    notes = ["Window + its server: all ten windows (five presenters, each at two sizes, as SCROLLER_PRESENTER "
             "and SDL_VIDEODRIVER choose them) and build/sleep_grid run at the same time, each window on an Xvfb of its own at 24 bits "
             "(the Wayland ones in a weston of their own, kiosk shell, pixman renderer, in it), the 2560 × 1440 "
             "X windows moved and resized to fill the screen; the CPU time of every thread of each window and "
             "of its server (Xvfb, or weston without the Xvfb it runs in) from %.1f s to %.1f s after they start, "
             "over the frames of that span at %.3f Hz. The limit: build/sleep_grid's CPU over the same span per "
             "wake-up, plus build/picture_changes' memcpy of the bytes of the picture (32-bit pixels) that differ "
             "from the frame before, averaged over the run's frames, best of 5 passes. "
             "With them, on an Xvfb of its own (24 bits, 1280 × 1024), build/x_floor: a 960 × 720 X window that "
             "wakes on the same grid (with the window's short time slice) and each frame sends one 1 × 1 fill, "
             "flushes and reads its events without waiting, and draws nothing else; the least an X window and its "
             "server cost a frame here."
             % (SAMPLE_FROM, SAMPLE_TO, facts.refresh_hz)]
    return result, notes
