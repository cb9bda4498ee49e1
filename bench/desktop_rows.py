"""A full run of the desktop program in a window under Xvfb, beside DOSBox
running SCROLLER.COM at its default settings in another: wall time and the
share of it the process spends on a CPU. Then the window on 8-bit
(PseudoColor), 16- and 24-bit screens side by side, at its opening size and filling a 2560 × 1440 screen,
and on Wayland beside X, at the VGA's rate and at the display's."""

import os
import shutil
import subprocess
import tempfile
import time

import program_facts
from dosbox import DosboxSession
from timing import Process, VirtualDisplay, median, stop_server
from table import Row, judged, percent, seconds, skipped

RUNS = 3
WALL_TOLERANCE = 0.005
CPU_TARGET = 0.015
CPU_RATIO_TARGET = 8.0
# --rate display on Wayland, paced by the compositor, against --rate vga.
DISPLAY_RATE_CPU_TARGET = 2.0
WESTON_REFRESH_HZ = 60
CPU_TARGET_TEXT = "< %g %%" % (CPU_TARGET * 100)
CPU_BOTH_TARGETS_TEXT = "%s, ≥ %g × less than DOSBox" % (CPU_TARGET_TEXT, CPU_RATIO_TARGET)
RUN_TIMEOUT = 60.0
DEPTH_RATIO_TARGET = 2.0
# The window at its opening size, and filling the largest screen we measure.
DEPTH_SIZES = [("at its opening size (960 × 720)", "1280x1024", None),
               ("filling a 2560 × 1440 screen", "2560x1440", (2560, 1440))]


def desktop_run(program, font, display, folder, more_environment=None, arguments=None):
    shutil.copy(font, os.path.join(folder, "font.dat"))
    environment = dict(os.environ, DISPLAY=display.name, SDL_AUDIODRIVER="dummy")
    environment.pop("WAYLAND_DISPLAY", None)
    environment.update(more_environment or {})
    return Process([program] + (arguments or []), environment, cwd=folder,
                   log_path=os.path.join(folder, "scroller.log"))


def fill_screen(display, size, log):
    """Moves the window to the screen's corner and makes it the screen's
    size, as full screen would, once it is there; no window manager is in
    the way."""
    environment = dict(os.environ, DISPLAY=display.name)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        if subprocess.run(["xdotool", "search", "--name", "^scroller$", "windowmove", "0", "0",
                           "windowsize", str(size[0]), str(size[1])],
                          env=environment, stdout=log, stderr=log).returncode == 0:
            return
        time.sleep(0.05)
    raise RuntimeError("no window titled scroller to fill the screen with")


# The screens compared with 24 bits: depth, the class of its own visual, the
# rows' name for it.
OTHER_DEPTHS = [(16, None, "16 bits"), (8, "PseudoColor", "8 bits (PseudoColor)")]


def depths_side_by_side(build, work):
    """A run on an 8-bit, a 16-bit and a 24-bit screen, at each size, all
    at the same time: {(size label, depth): Timed}."""
    program = os.path.join(build, "scroller")
    font = os.path.join(build, "font.dat")
    displays, runs = [], {}
    try:
        for label, screen, fill in DEPTH_SIZES:
            for depth, visual in [(d, v) for d, v, _ in OTHER_DEPTHS] + [(24, None)]:
                display = VirtualDisplay(os.path.join(work, "xvfb-%d-%s.log" % (depth, screen)), depth, screen,
                                         visual)
                displays.append(display)
                folder = tempfile.mkdtemp(prefix="desktop-%d-" % depth, dir=work)
                runs[(label, depth)] = (desktop_run(program, font, display, folder), display, fill)
        with open(os.path.join(work, "xdotool.log"), "ab") as log:
            for process, display, fill in runs.values():
                if fill:
                    fill_screen(display, fill, log)
        results = {}
        for key, (process, _, _) in runs.items():
            result = process.wait(RUN_TIMEOUT)
            if result is None:
                process.kill()
                raise RuntimeError("build/scroller still running after %g s" % RUN_TIMEOUT)
            if result.return_code != 0:
                raise RuntimeError("build/scroller ended with %d on a %d-bit screen" % (result.return_code, key[1]))
            results[key] = result
        return results
    finally:
        for display in displays:
            display.close()


def depth_rows(build, progress):
    measure = "Desktop under Xvfb at %s: CPU time as a share of wall, %s"
    target = "≤ %g × the 24-bit share" % DEPTH_RATIO_TARGET
    every = [(name, label) for _, _, name in OTHER_DEPTHS for label, _, _ in DEPTH_SIZES]
    if not os.path.exists(os.path.join(build, "scroller")):
        reason = "build/scroller (the desktop program) is not in this tree"
        return [skipped(measure % pair, reason, target) for pair in every]
    if not shutil.which("xdotool"):
        return [skipped(measure % pair, "xdotool is not installed", target) for pair in every]
    work = tempfile.mkdtemp(prefix="scroller-bench-depths-")
    shares = {}
    try:
        for run in range(RUNS):
            progress("desktop on 8-, 16- and 24-bit screens, side by side: run %d of %d" % (run + 1, RUNS))
            for key, result in depths_side_by_side(build, work).items():
                shares.setdefault(key, []).append(result.cpu_share)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    result = []
    for depth, _, name in OTHER_DEPTHS:
        for label, _, _ in DEPTH_SIZES:
            at_depth, at_24 = median(shares[(label, depth)]), median(shares[(label, 24)])
            ratio = at_depth / at_24 if at_24 > 0 else float("inf")
            result.append(Row(measure % (name, label), percent(at_depth), "at 24 bits, in the same run: " +
                              percent(at_24), "%.2f ×" % ratio, target, judged(ratio <= DEPTH_RATIO_TARGET),
                              "%d runs" % RUNS))
    return result


class NestedWeston:
    """A weston of its own, its output a window on an Xvfb (its headless
    backend offers no seat, which SDL 2 needs), every window made full
    screen on its output of `size` by its kiosk shell. Its x11 backend ends
    each frame on a 10 ms timer and begins the next a refresh less the
    repaint window after: a window of 10 ms makes its frames come at the
    60 Hz it says it refreshes at (at its default 7, every 19.7 ms)."""

    def __init__(self, display, work, size):
        self.runtime = tempfile.mkdtemp(prefix="wayland-", dir=work)
        os.chmod(self.runtime, 0o700)
        self.socket = "scroller-bench"
        config = os.path.join(self.runtime, "weston.ini")
        with open(config, "w") as ini:
            ini.write("[core]\nrepaint-window=10\n")
        environment = dict(os.environ, DISPLAY=display.name, XDG_RUNTIME_DIR=self.runtime)
        environment.pop("WAYLAND_DISPLAY", None)
        self.server = subprocess.Popen(
            ["weston", "--config=" + config, "--backend=x11-backend.so", "--shell=kiosk-shell.so", "--use-pixman",
             "--idle-time=0",
             "--socket=" + self.socket, "--width=%d" % size[0], "--height=%d" % size[1]],
            env=environment, stdin=subprocess.DEVNULL, stdout=open(os.path.join(work, "weston.log"), "wb"),
            stderr=subprocess.STDOUT, start_new_session=True)
        deadline = time.monotonic() + 15
        while not os.path.exists(os.path.join(self.runtime, self.socket)):
            if time.monotonic() > deadline or self.server.poll() is not None:
                self.close()
                raise RuntimeError("weston did not start (see %s)" % os.path.join(work, "weston.log"))
            time.sleep(0.05)

    def client_environment(self):
        return {"WAYLAND_DISPLAY": self.socket, "XDG_RUNTIME_DIR": self.runtime, "SDL_VIDEODRIVER": "wayland"}

    def close(self):
        stop_server(self.server)


def wayland_beside_x(build, work):
    """A run on Wayland at the VGA's rate, one on another weston at the
    display's, and one on X at 24 bits, all at 960 × 720, at the same time:
    (Wayland's Timed, Wayland's at the display's rate, X's Timed)."""
    program, font = os.path.join(build, "scroller"), os.path.join(build, "font.dat")
    with VirtualDisplay(os.path.join(work, "xvfb-wayland.log")) as weston_display, \
            VirtualDisplay(os.path.join(work, "xvfb-wayland-display.log")) as display_rate_display, \
            VirtualDisplay(os.path.join(work, "xvfb-x.log")) as x_display:
        weston = NestedWeston(weston_display, work, (960, 720))
        display_rate_weston = NestedWeston(display_rate_display, work, (960, 720))
        try:
            runs = []
            for display, more, rate in ((weston_display, weston.client_environment(), "vga"),
                                        (display_rate_display, display_rate_weston.client_environment(), "display"),
                                        (x_display, {}, "vga")):
                folder = tempfile.mkdtemp(prefix="desktop-", dir=work)
                process = desktop_run(program, font, display, folder, more, ["--rate", rate])
                runs.append(process)
            results = []
            for process in runs:
                result = process.wait(RUN_TIMEOUT)
                if result is None:
                    process.kill()
                    raise RuntimeError("build/scroller still running after %g s" % RUN_TIMEOUT)
                if result.return_code != 0:
                    raise RuntimeError("build/scroller ended with %d" % result.return_code)
                results.append(result)
            return results
        finally:
            weston.close()
            display_rate_weston.close()


def wayland_rows(build, progress, ideal, ideal_text):
    wall_measure = "Desktop on Wayland (weston in Xvfb, 960 × 720): wall of a full run"
    cpu_measure = "Desktop on Wayland (weston in Xvfb, 960 × 720): CPU time as a share of wall"
    display_wall_measure = "Desktop on Wayland, --rate display (weston in Xvfb, 960 × 720): wall of a full run"
    display_cpu_measure = "Desktop on Wayland, --rate display (weston in Xvfb, 960 × 720): CPU time of a full run"
    if not shutil.which("weston"):
        return [skipped(wall_measure, "weston is not installed", "within 0.5 %"),
                skipped(cpu_measure, "weston is not installed"),
                skipped(display_wall_measure, "weston is not installed", "within 0.5 %"),
                skipped(display_cpu_measure, "weston is not installed", "≤ %g × --rate vga's" % DISPLAY_RATE_CPU_TARGET)]
    work = tempfile.mkdtemp(prefix="scroller-bench-wayland-")
    wayland, at_display_rate, x = [], [], []
    try:
        for run in range(RUNS):
            progress("desktop on Wayland at both rates beside X: run %d of %d" % (run + 1, RUNS))
            on_wayland, on_wayland_at_display_rate, on_x = wayland_beside_x(build, work)
            wayland.append(on_wayland)
            at_display_rate.append(on_wayland_at_display_rate)
            x.append(on_x)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    wall = median([r.wall for r in wayland])
    share, x_share = median([r.cpu_share for r in wayland]), median([r.cpu_share for r in x])
    runs = "%d runs" % RUNS
    facts = program_facts.load(build)
    display_ideal = facts.full_run_passes / WESTON_REFRESH_HZ
    display_wall = median([r.wall for r in at_display_rate])
    vga_cpu, display_cpu = median([r.cpu for r in wayland]), median([r.cpu for r in at_display_rate])
    cpu_ratio = display_cpu / vga_cpu if vga_cpu > 0 else float("inf")
    return [Row(wall_measure, seconds(wall), ideal_text, "%.4f ×" % (wall / ideal), "within 0.5 %",
                judged(abs(wall / ideal - 1) <= WALL_TOLERANCE), runs),
            Row(cpu_measure, percent(share), "X at 24 bits, in the same run: " + percent(x_share),
                "%.2f ×" % (share / x_share if x_share > 0 else float("inf")), "—", "—", runs),
            Row(display_wall_measure, seconds(display_wall),
                "%d / %d Hz = %s" % (facts.full_run_passes, WESTON_REFRESH_HZ, seconds(display_ideal)),
                "%.4f ×" % (display_wall / display_ideal), "—", "—", runs),
            Row(display_cpu_measure, seconds(display_cpu), "--rate vga, in the same run: " + seconds(vga_cpu),
                "%.2f ×" % cpu_ratio, "≤ %g × --rate vga's" % DISPLAY_RATE_CPU_TARGET,
                judged(cpu_ratio <= DISPLAY_RATE_CPU_TARGET), runs)]


def side_by_side(build, com, dos_font, work):
    """One desktop run and one DOSBox run, at the same time, each in an X
    server of its own."""
    desktop_folder = tempfile.mkdtemp(prefix="desktop-", dir=work)
    with VirtualDisplay(os.path.join(work, "xvfb-desktop.log")) as desktop_display, \
            VirtualDisplay(os.path.join(work, "xvfb-dosbox.log")) as dosbox_display:
        # DOSBox as it comes: no settings but the commands that start the program.
        dosbox = DosboxSession(com, dos_font, display=dosbox_display.name, work_root=work) \
            if com else None
        try:
            if dosbox:
                dosbox.start()
            desktop = desktop_run(os.path.join(build, "scroller"), os.path.join(build, "font.dat"),
                                  desktop_display, desktop_folder) if os.path.exists(os.path.join(build, "scroller")) \
                else None
            desktop_result = desktop.wait(RUN_TIMEOUT) if desktop else None
            if desktop and desktop_result is None:
                desktop.kill()
                raise RuntimeError("build/scroller still running after %g s" % RUN_TIMEOUT)
            if desktop_result and desktop_result.return_code != 0:
                raise RuntimeError("build/scroller ended with %d" % desktop_result.return_code)
            dosbox_result = dosbox.finish(RUN_TIMEOUT) if dosbox else None
            if dosbox_result and (dosbox_result.failed or dosbox_result.program_seconds is None):
                raise RuntimeError("SCROLLER.COM did not end well in DOSBox:\n" + dosbox.log())
        finally:
            if dosbox:
                dosbox.close()
    return desktop_result, dosbox_result


def rows(build, progress):
    com = os.path.join(build, "dos", "SCROLLER.COM")
    com = com if os.path.exists(com) else None
    have_desktop = os.path.exists(os.path.join(build, "scroller"))
    if not shutil.which("Xvfb"):
        reason = "Xvfb is not installed"
        return [skipped("Desktop under Xvfb: wall of a full run", reason),
                skipped("Desktop under Xvfb: CPU share of wall", reason),
                skipped("DOSBox at its defaults: wall of a full run", reason)] + \
            [skipped("Desktop under Xvfb at %s: CPU share of wall, %s" % (name, label), reason)
             for _, _, name in OTHER_DEPTHS for label, _, _ in DEPTH_SIZES], []
    work = tempfile.mkdtemp(prefix="scroller-bench-desktop-")
    desktop_runs, dosbox_runs = [], []
    try:
        for run in range(RUNS):
            progress("desktop and DOSBox at its defaults, side by side: run %d of %d" % (run + 1, RUNS))
            desktop, dosbox = side_by_side(build, com, os.path.join(build, "dos", "FONT.DAT"), work)
            if desktop:
                desktop_runs.append(desktop)
            if dosbox:
                dosbox_runs.append(dosbox)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    facts = program_facts.load(build)
    ideal = facts.full_run_passes / facts.refresh_hz
    ideal_text = "%d / %.3f Hz = %s" % (facts.full_run_passes, facts.refresh_hz, seconds(ideal))
    runs = "%d runs" % RUNS
    result = []
    dosbox_share = median([r.cpu_share for r in dosbox_runs]) if dosbox_runs else None
    if desktop_runs:
        wall = median([r.wall for r in desktop_runs])
        share = median([r.cpu_share for r in desktop_runs])
        result.append(Row("Desktop under Xvfb: wall of a full run of build/scroller", seconds(wall),
                          ideal_text, "%.4f ×" % (wall / ideal),
                          "within 0.5 %", judged(abs(wall / ideal - 1) <= WALL_TOLERANCE), runs))
        if dosbox_share is not None:
            ratio = dosbox_share / share if share > 0 else float("inf")
            result.append(Row("Desktop under Xvfb: CPU time as a share of wall", percent(share),
                              "DOSBox at its defaults: " + percent(dosbox_share), "%.1f × less" % ratio,
                              CPU_BOTH_TARGETS_TEXT,
                              judged(share < CPU_TARGET and ratio >= CPU_RATIO_TARGET), runs))
        else:
            result.append(Row("Desktop under Xvfb: CPU time as a share of wall", percent(share),
                              "no SCROLLER.COM to run beside it", "—", CPU_TARGET_TEXT, judged(share < CPU_TARGET), runs))
    else:
        reason = "build/scroller (the desktop program) is not in this tree"
        result += [skipped("Desktop under Xvfb: wall of a full run of build/scroller", reason, "within 0.5 %"),
                   skipped("Desktop under Xvfb: CPU time as a share of wall", reason,
                           CPU_BOTH_TARGETS_TEXT)]
    if dosbox_runs:
        wall = median([r.wall for r in dosbox_runs])
        program = median([r.program_seconds for r in dosbox_runs])
        result.append(Row("DOSBox at its defaults, in a window: wall of a full run of SCROLLER.COM",
                          "%s (the program %s)" % (seconds(wall), seconds(program)),
                          ideal_text, "%.4f × (the program %.4f ×)"
                          % (wall / ideal, program / ideal), "—", "—", runs))
        result.append(Row("DOSBox at its defaults: CPU time as a share of wall", percent(dosbox_share),
                          "—", "—", "—", "—", runs))
    else:
        result.append(skipped("DOSBox at its defaults: wall of a full run", "this build made no SCROLLER.COM"))
    result += depth_rows(build, progress)
    if have_desktop:
        result += wayland_rows(build, progress, ideal, ideal_text)
    notes = ["DOSBox's defaults: a configuration file with only the [autoexec] lines that mount the folder, run the "
             "program and exit (cycles=auto, core=auto, sound on through SDL's dummy audio driver); its wall time "
             "runs from starting DOSBox to its exit, the program's from a file written just before it to one "
             "written just after.",
             "The 8-, 16- and 24-bit rows: six windows at once, each on an Xvfb of its own, at 8 bits (PseudoColor), "
             "16 and 24 bits at the opening size and at each moved and resized to fill a 2560 × 1440 screen (no "
             "window manager: as full screen would make it), the CPU share of each process's full run.",
             "The Wayland rows: weston 10 with its x11 backend and pixman renderer in an Xvfb, its kiosk shell "
             "making the window fill its 960 × 720 output, beside a run on an X screen of 24 bits started with it, "
             "and one at --rate display on a second weston (paced by its frame callbacks), all at once, each weston "
             "with a repaint window of 10 ms so that its frames come at the 60 Hz it reports; the CPU figures are "
             "the scroller process's alone, not weston's."]
    return result, notes
