"""SCROLLER.COM in DOSBox: the lowest fixed speed at which a full run still
takes every retrace at full rate, beside the floor that the work of one
frame sets, counted from the built file; and the file's size."""

import math
import os

import com_frame_cost
import program_facts
from dosbox import DosboxSession
from timing import median
from table import Row, judged, skipped

REFERENCE_CYCLES = 3000   # DOSBox's own speed for real-mode programs, at full rate by far
# A run that falls behind misses whole frames of 14.3 ms. Runs at full rate
# stay within 15 ms of the time at full speed (DOSBox's clock, and the first
# wait, which may end anywhere in a frame); a run that missed three frames
# is out.
TOLERANCE = 0.035
PROBES_PER_ROUND = 5
CONFIRMING_RUNS = 3
FLOOR_TARGET = 1.5
SIZE_LIMIT = 1024


def probe(com, font, cycles_values, facts, work_root):
    """One full run at each speed, all at once, without a window."""
    sessions = [DosboxSession(com, font, "fixed %d" % cycles, work_root=work_root) for cycles in cycles_values]
    try:
        for session in sessions:
            session.start()
        # A run far too slow is stopped once it is clearly late.
        return [session.finish(facts.full_run_retraces * facts.frame_seconds + 1.0) for session in sessions]
    finally:
        for session in sessions:
            session.close()


class FullRateSearch:
    def __init__(self, com, font, startup_cycles, facts, progress, work_root=None):
        self.com, self.font, self.facts, self.progress, self.work_root = com, font, facts, progress, work_root
        self.startup_cycles = startup_cycles
        self.base = None  # the run's time with no start-up, from the reference runs
        self.rounds = 0

    def expected_seconds(self, cycles):
        # The program's start-up (zeroing its data, filling the font buffer)
        # is not paced by the retrace and takes longer on a slower CPU.
        return self.base + self.startup_cycles / (cycles * 1000)

    def at_full_rate(self, cycles, seconds):
        return seconds is not None and seconds <= self.expected_seconds(cycles) + TOLERANCE

    def run_round(self, cycles_values, references=0):
        self.rounds += 1
        self.progress("DOS: DOSBox round %d at cycles %s" % (self.rounds, ", ".join(map(str, cycles_values))))
        runs = probe(self.com, self.font, [REFERENCE_CYCLES] * references + list(cycles_values), self.facts,
                     self.work_root)
        if any(run.failed for run in runs):
            raise RuntimeError("SCROLLER.COM returned an error code in DOSBox")
        if references:
            times = [run.program_seconds for run in runs[:references]]
            if None in times:
                raise RuntimeError("the reference runs at cycles=%d did not finish" % REFERENCE_CYCLES)
            self.base = median(times) - self.startup_cycles / (REFERENCE_CYCLES * 1000)
        return runs[references:]

    def search(self, floor):
        slow, fast = 0, REFERENCE_CYCLES
        first = sorted({max(1, round(floor * factor)) for factor in (0.8, 0.95, 1.0, 1.05, 1.2, 1.6)})
        candidates = [c for c in first if c < fast]
        references = 2
        while True:
            while candidates:
                runs = self.run_round(candidates, references)
                references = 0
                outcome = {cycles: self.at_full_rate(cycles, run.program_seconds) for cycles, run in zip(candidates, runs)}
                fast = min([c for c, ok in outcome.items() if ok] + [fast])
                slow = max([c for c, ok in outcome.items() if not ok and c < fast] + [slow])
                candidates = spread(slow, fast, PROBES_PER_ROUND)
            # The lowest one found is run a few times more: its median decides.
            runs = self.run_round([fast] * CONFIRMING_RUNS)
            times = [run.program_seconds if run.program_seconds is not None else math.inf for run in runs]
            if self.at_full_rate(fast, median(times)):
                return fast, times
            slow = fast
            fast = min(REFERENCE_CYCLES, math.ceil(fast * 1.05) + 1)
            candidates = spread(slow, fast, PROBES_PER_ROUND)


def spread(low, high, count):
    """Up to count whole numbers strictly between low and high, evenly spaced."""
    if high - low <= 1:
        return []
    step = (high - low) / (count + 1)
    return sorted({min(high - 1, max(low + 1, round(low + step * (i + 1)))) for i in range(count)})


def rows(build, progress):
    com = os.path.join(build, "dos", "SCROLLER.COM")
    font = os.path.join(build, "dos", "FONT.DAT")
    if not os.path.exists(com):
        return [skipped("DOS in DOSBox: lowest cycles at full rate", "this build made no SCROLLER.COM",
                        "≤ %g × the floor" % FLOOR_TARGET),
                skipped("DOS: SCROLLER.COM size", "this build made no SCROLLER.COM", "< 1 KiB")], []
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
    floor = cost.worst_cycles / frame_ms
    search = FullRateSearch(com, font, cost.startup_cycles, facts, progress)
    lowest, confirming = search.search(floor)
    ratio = lowest / floor
    size_row = Row("DOS: SCROLLER.COM size", "%d bytes" % size, "1 KiB: 1024 bytes", "%.3f ×" % (size / SIZE_LIMIT),
                   "< 1 KiB", judged(size < SIZE_LIMIT), "—")
    result = [
        Row("DOS in DOSBox: lowest fixed cycles with every retrace at full rate", "%d cycles/ms" % lowest,
            "floor: %d cycles for the slowest frame's work / %.3f ms = %.1f cycles/ms"
            % (cost.worst_cycles, frame_ms, floor),
            "%.3f × the floor" % ratio, "≤ %g × the floor" % FLOOR_TARGET, judged(ratio <= FLOOR_TARGET),
            "%d runs at it (search: %d rounds)" % (CONFIRMING_RUNS, search.rounds)),
        size_row,
    ]
    notes = [frame_note(cost, facts, frame_ms), search_note(search, lowest, confirming)]
    return result, notes


def frame_note(cost, facts, frame_ms):
    loops = "; ".join("%04Xh–%04Xh: %d instructions × %d%s" % (first, last, count, times,
                                                              " (%s)" % kind if kind else "")
                      for first, last, count, times, kind in cost.worst_loops)
    return ("SCROLLER.COM's frame pass, executed on its objdump disassembly: %d cycles for the slowest frame "
            "(%d on average, %d for the fastest, over %d frames), of which %d are the %d × %d REP MOVSW word "
            "moves; DOSBox's normal core takes one cycle per instruction, prefixes included, and a REP string "
            "instruction gives back its own cycle and takes one per iteration. Loop bodies of the slowest frame: "
            "%s. Start-up and end, which no retrace paces: %d cycles (%.0f ms at the floor)."
            % (cost.worst_cycles, round(cost.mean_cycles), cost.best_cycles, cost.frames,
               cost.repeat_iterations_per_frame, facts.band_rows, facts.band_words_per_row, loops, cost.startup_cycles,
               cost.startup_cycles / (cost.worst_cycles / frame_ms)))


def search_note(search, lowest, confirming):
    return ("DOSBox at fixed cycles, no window: a run is at full rate when it takes no more than %.3f s plus "
            "its start-up at that speed plus %.0f ms (the time at %d cycles, less its start-up, from 2 runs beside "
            "the first probes); the runs at %d cycles took %s."
            % (search.base, TOLERANCE * 1000, REFERENCE_CYCLES, lowest,
               ", ".join("%.3f s" % t for t in confirming)))
