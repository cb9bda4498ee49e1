"""A full run of the desktop program in a window under Xvfb, beside DOSBox
running SCROLLER.COM at its default settings in another: wall time and the
share of it the process spends on a CPU."""

import os
import shutil
import tempfile

import program_facts
from dosbox import DosboxSession
from timing import Process, VirtualDisplay, median
from table import Row, judged, percent, seconds, skipped

RUNS = 3
WALL_TOLERANCE = 0.005
CPU_TARGET = 0.015
CPU_RATIO_TARGET = 8.0
CPU_TARGET_TEXT = "< %g %%" % (CPU_TARGET * 100)
CPU_BOTH_TARGETS_TEXT = "%s, ≥ %g × less than DOSBox" % (CPU_TARGET_TEXT, CPU_RATIO_TARGET)
RUN_TIMEOUT = 60.0


def desktop_run(program, font, display, folder, more_environment=None, arguments=None):
    shutil.copy(font, os.path.join(folder, "font.dat"))
    environment = dict(os.environ, DISPLAY=display.name, SDL_AUDIODRIVER="dummy", **(more_environment or {}))
    environment.pop("WAYLAND_DISPLAY", None)
    return Process([program] + (arguments or []), environment, cwd=folder,
                   log_path=os.path.join(folder, "scroller.log"))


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
                skipped("DOSBox at its defaults: wall of a full run", reason)], []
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
    notes = ["DOSBox's defaults: a configuration file with only the [autoexec] lines that mount the folder, run the "
             "program and exit (cycles=auto, core=auto, sound on through SDL's dummy audio driver); its wall time "
             "runs from starting DOSBox to its exit, the program's from a file written just before it to one "
             "written just after."]
    return result, notes
