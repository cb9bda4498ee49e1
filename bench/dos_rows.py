"""SCROLLER.COM in DOSBox: the lowest fixed speed at which a full run still
takes every retrace at full rate, beside the floor that the work of one
frame sets, counted from the built file; and the file's size."""

import json
import math
import os
import statistics
import subprocess
from dataclasses import dataclass

import com_frame_cost
import program_facts
from dosbox import DosboxSession
from table import Row, judged, skipped

REFERENCE_CYCLES = 3000   # DOSBox's own speed for real-mode programs, at full rate by far
# Runs at one speed repeat to a millisecond, and a missed frame adds a whole
# one, 14.27 ms: a run counts as at full rate when it is less than half a
# frame longer than every frame taken at once would make it.
TOLERANCE_FRAMES = 0.5
WINDOW = 4  # speeds run each side of the floor counted from the file
PAIRS_AT_ONCE = 4  # 8 DOSBox at once, each a small part of a core
CONFIRMING_RUNS = 3
FLOOR_TARGET = 1.5
SIZE_LIMIT = 1024


def prepare_program(keyboard_flags):
    """A .COM run just before SCROLLER.COM, in the full runs and the start-up
    runs alike: it sets mode 13h and waits out 10 retraces, so that DOSBox's
    picture is already set up when the program sets the mode again (DOSBox
    resets its frame clock when it sets up a new picture), then ORs
    keyboard_flags into the BIOS keyboard flags at 0040:0017h."""
    return bytes([
        0xB8, 0x13, 0x00,                           # mov ax, 0013h
        0xCD, 0x10,                                 # int 10h
        0xBA, 0xDA, 0x03,                           # mov dx, 03DAh
        0xB9, 0x0A, 0x00,                           # mov cx, 10
        0xEC, 0xA8, 0x08, 0x75, 0xFB,               # in al, dx / test al, 8 / jnz: out of the retrace
        0xEC, 0xA8, 0x08, 0x74, 0xFB,               # in al, dx / test al, 8 / jz: into the next
        0xE2, 0xF4,                                 # loop
        0xB8, 0x40, 0x00, 0x8E, 0xC0,               # mov ax, 0040h / mov es, ax
        0x26, 0x80, 0x0E, 0x17, 0x00, keyboard_flags,  # or byte es:[0017h], flags
        0xC3,                                       # ret
    ])


CTRL_AND_ALT = 0x0C  # the BIOS keyboard flags' Ctrl and Alt bits
PAIR = b"@ECHO OFF\r\nPREPARE.COM\r\nSCROLLER.COM\r\n"


def session(com, font, cycles, keyboard_flags, work_root):
    return DosboxSession(com, font, "fixed %d" % cycles, work_root=work_root, command="CALL PAIR.BAT",
                         files={"PREPARE.COM": prepare_program(keyboard_flags), "PAIR.BAT": PAIR})


@dataclass
class Measured:
    cycles: int
    full_seconds: float | None  # None: it did not finish in time
    startup_seconds: float


class FullRateSearch:
    """Each speed is run twice at once, with no window: the full run, and the
    start-up run, the same but for Ctrl and Alt held, so that the program
    ends at its first retrace. Their difference is the paced part of the
    run, measured at that speed: the retraces after the first, the last
    column drawn after the last (counted from the file: a few milliseconds)
    and every frame missed."""

    def __init__(self, com, font, cost, facts, progress, work_root=None):
        self.com, self.font, self.cost, self.facts, self.progress = com, font, cost, facts, progress
        self.work_root = work_root
        self.rounds = 0
        self.measured = []

    def frames_missed(self, cycles, full):
        """A full run's frames missed, against the quickest start-up run at
        its speed: a host that stalls DOSBox adds time to a run, never takes
        it away, and a frame the program misses is missed in every run."""
        if full is None:
            return math.inf
        startup = min(m.startup_seconds for m in self.measured if m.cycles == cycles)
        paced = full - startup - self.cost.end_cycles / (cycles * 1000)
        return paced / self.facts.frame_seconds - (self.facts.full_run_retraces - 1)

    def run_round(self, cycles_values):
        self.rounds += 1
        self.progress("DOS: DOSBox round %d at cycles %s" % (self.rounds, ", ".join(map(str, cycles_values))))
        for at in range(0, len(cycles_values), PAIRS_AT_ONCE):
            self.run_pairs(cycles_values[at:at + PAIRS_AT_ONCE])

    def run_pairs(self, cycles_values):
        sessions = [session(self.com, self.font, cycles, flags, self.work_root)
                    for cycles in cycles_values for flags in (0, CTRL_AND_ALT)]
        try:
            for one in sessions:
                one.start()
            # A run far too slow is stopped once it is clearly late.
            runs = [one.finish(self.facts.full_run_retraces * self.facts.frame_seconds + 2.0) for one in sessions]
        finally:
            for one in sessions:
                one.close()
        if any(run.failed for run in runs):
            raise RuntimeError("SCROLLER.COM returned an error code in DOSBox")
        if any(run.program_seconds is None for run in runs[1::2]):
            raise RuntimeError("a start-up run of SCROLLER.COM did not end in DOSBox")
        self.measured += [Measured(cycles, full.program_seconds, startup.program_seconds)
                          for cycles, full, startup in zip(cycles_values, runs[0::2], runs[1::2])]

    def missed_by_run(self, cycles):
        return sorted(self.frames_missed(cycles, m.full_seconds) for m in self.measured if m.cycles == cycles)

    def at_full_rate(self, cycles):
        return self.missed_by_run(cycles)[0] < TOLERANCE_FRAMES

    def search(self, floor):
        """The lowest speed at which a run misses no frame, where the one
        below misses one in every run. Below the floor that the frames' work
        sets every speed misses frames, but above it some still miss one now
        and then: a timer interrupt at the start of a retrace outlasts the
        short retrace pulse, and the program, polling for it, sees the
        display again (the faster the CPU, the rarer). So the speeds around
        the floor are each run, not searched by halves."""
        low = max(1, round(floor) - WINDOW)
        probes = list(range(low, round(floor) + WINDOW + 1)) + [REFERENCE_CYCLES]
        while True:
            self.run_round(probes)
            passing = [c for c in probes if self.at_full_rate(c)]
            lowest = min(passing, default=None)
            if lowest is not None and (lowest > low or low == 1):
                break
            if lowest is None:  # none: higher up
                low = max(probes[:-1]) + 1
            else:  # the lowest of them: further down
                low = max(1, low - 2 * WINDOW - 1)
            probes = list(range(low, low + 2 * WINDOW + 1))
        # The lowest one found, and the speed below it, a few times more: the
        # one below must miss a frame in every run.
        while True:
            self.run_round([lowest] * CONFIRMING_RUNS + ([lowest - 1] * CONFIRMING_RUNS if lowest > 1 else []))
            if lowest == 1 or not self.at_full_rate(lowest - 1):
                return lowest
            lowest -= 1


DOSBOX_X_RUNS = 3


def dosbox_x_row(build, facts, progress):
    """Full runs on DOSBox-X's 386 (WebAssembly, in Node.js), side by side,
    through the harness the DOSBox-X tests use."""
    measure = "DOS on DOSBox-X (the npm package emulators, in Node.js): a full run on its 386, fixed 4000 cycles"
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "dosbox_x_run.mjs")
    progress("DOS: %d full runs on DOSBox-X at once" % DOSBOX_X_RUNS)
    try:
        children = [subprocess.Popen(["node", script, build, "386"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     text=True) for _ in range(DOSBOX_X_RUNS)]
        outputs = [child.communicate(timeout=120) for child in children]
    except (OSError, subprocess.TimeoutExpired) as failure:
        return skipped(measure, "DOSBox-X could not be run: %s" % failure)
    results = []
    for child, (out, err) in zip(children, outputs):
        if child.returncode != 0 or not out.strip():
            return skipped(measure, "DOSBox-X failed: %s" % (err.strip().splitlines() or ["no output"])[-1])
        result = json.loads(out.strip().splitlines()[-1])
        if "missing" in result:
            return skipped(measure, result["missing"])
        if result["returnCode"] != 0:
            raise RuntimeError("SCROLLER.COM returned %d on DOSBox-X" % result["returnCode"])
        results.append(result)
    seconds = statistics.median(r["seconds"] for r in results)
    cpu = statistics.median(r["cpu"] for r in results)
    wall = statistics.median(r["wall"] for r in results)
    paced = (facts.full_run_retraces - 1) * facts.frame_seconds
    return Row(measure, "%.2f s, CPU %.2f s (%.0f %% of its process's %.2f s)" % (seconds, cpu, 100 * cpu / wall, wall),
               "%d frames of %.3f ms after the first: %.3f s" % (facts.full_run_retraces - 1,
                                                                  facts.frame_seconds * 1000, paced),
               "%.3f ×" % (seconds / paced), "—", "—", "%d runs at once"
               % DOSBOX_X_RUNS)


def rows(build, progress):
    com = os.path.join(build, "dos", "SCROLLER.COM")
    font = os.path.join(build, "dos", "FONT.DAT")
    if not os.path.exists(com):
        return [skipped("DOS in DOSBox: lowest cycles at full rate", "this build made no SCROLLER.COM",
                        "≤ %g × the floor" % FLOOR_TARGET),
                skipped("DOS: SCROLLER.COM size", "this build made no SCROLLER.COM", "< 1 KiB"),
                skipped("DOS on DOSBox-X: a full run on its 386", "this build made no SCROLLER.COM")], []
    size = os.path.getsize(com)
    facts = program_facts.load(build)
    progress("DOS: counting the instructions of a frame in SCROLLER.COM")
    with open(font, "rb") as f:
        cost = com_frame_cost.measure(com, f.read(), facts)
    # The band shift's word moves are known: a count that misses them has
    # misread the program.
    band_word_moves = facts.band_rows * facts.band_words_per_row
    if cost.repeat_iterations_per_frame != band_word_moves or cost.return_code != 0:
        raise RuntimeError("the instruction count of SCROLLER.COM found %d word moves a frame and return code %s"
                           % (cost.repeat_iterations_per_frame, cost.return_code))
    frame_ms = facts.frame_seconds * 1000
    floor = cost.dosbox_worst_cycles / frame_ms
    search = FullRateSearch(com, font, cost, facts, progress)
    lowest = search.search(floor)
    ratio = lowest / floor
    size_row = Row("DOS: SCROLLER.COM size", "%d bytes" % size, "1 KiB: 1024 bytes", "%.3f ×" % (size / SIZE_LIMIT),
                   "< 1 KiB", judged(size < SIZE_LIMIT), "—")
    result = [
        Row("DOS in DOSBox: lowest fixed cycles with every retrace at full rate", "%d cycles/ms" % lowest,
            "floor: %d cycles for the slowest frame in DOSBox / %.3f ms = %.1f cycles/ms"
            % (cost.dosbox_worst_cycles, frame_ms, floor),
            "%.3f × the floor" % ratio, "≤ %g × the floor" % FLOOR_TARGET, judged(ratio <= FLOOR_TARGET),
            "%d runs at it and at %d (search: %d rounds)" % (CONFIRMING_RUNS, lowest - 1, search.rounds)),
        size_row,
        dosbox_x_row(build, facts, progress),
    ]
    notes = [frame_note(cost, facts, frame_ms), search_note(search, lowest)]
    return result, notes


def frame_note(cost, facts, frame_ms):
    loops = "; ".join("%04Xh–%04Xh: %d instructions × %d%s" % (first, last, count, times,
                                                              " (%s)" % kind if kind else "")
                      for first, last, count, times, kind in cost.worst_loops)
    return ("SCROLLER.COM's frame pass, executed on its objdump disassembly: %d cycles for the slowest frame "
            "(%d on average, %d for the fastest, over %d frames), of which %d are the %d × %d REP MOVSW word "
            "moves; DOSBox's normal core takes one cycle per instruction, prefixes included, and a REP string "
            "instruction gives back its own cycle and takes one per iteration. DOSBox adds %d a frame, one for each "
            "event of its VGA's (its core's slice of cycles ends at each, a cycle short), and %d for a timer "
            "interrupt (its event and its BIOS handler's instructions): %d cycles for the slowest frame in DOSBox. "
            "Loop bodies of the slowest frame: %s. Start-up and end, which no retrace paces: %d cycles (%.0f ms at "
            "the floor)."
            % (cost.worst_cycles, round(cost.mean_cycles), cost.best_cycles, cost.frames,
               cost.repeat_iterations_per_frame, facts.band_rows, facts.band_words_per_row,
               com_frame_cost.DOSBOX_PIC_EVENTS_PER_FRAME, com_frame_cost.DOSBOX_TIMER_TICK_CYCLES,
               cost.dosbox_worst_cycles, loops, cost.startup_cycles,
               cost.startup_cycles / (cost.dosbox_worst_cycles / frame_ms)))


def search_note(search, lowest):
    speeds = sorted({m.cycles for m in search.measured})
    probed = "; ".join("%d: %s" % (cycles, ", ".join("%.2f" % missed if missed != math.inf else "unfinished"
                                                     for missed in search.missed_by_run(cycles)))
                       for cycles in speeds)
    at_lowest = [m for m in search.measured if m.cycles == lowest]
    return ("DOSBox at fixed cycles, no window, each speed run as a pair at once, 4 pairs at a time: the full run, "
            "and its start-up alone (Ctrl and Alt held, so that it ends at its first retrace); frames missed = "
            "(full run - the quickest start-up run at that speed - the last column drawn after the last retrace) / "
            "%.3f ms - %d, a speed counting as at full rate when one of its runs missed less than %g of a frame. "
            "Frames missed at each speed, by run: %s. At %d cycles the full runs took %s, the start-ups %s."
            % (search.facts.frame_seconds * 1000, search.facts.full_run_retraces - 1, TOLERANCE_FRAMES, probed,
               lowest, ", ".join("%.3f s" % m.full_seconds for m in at_lowest if m.full_seconds is not None),
               ", ".join("%.3f s" % m.startup_seconds for m in at_lowest)))
