"""The software PC's core in Google Benchmark: one frame's pass beside a
memmove of the band, the frame's picture beside a copy of as many bytes."""

import json
import os
import subprocess

from table import Row, judged, skipped

REPETITIONS = 10
MIN_TIME = "0.1"  # seconds per repetition
PASS_TARGET = 3.0


def medians(benchmark_path):
    output = subprocess.run(
        [benchmark_path, "--benchmark_format=json", "--benchmark_repetitions=%d" % REPETITIONS,
         "--benchmark_report_aggregates_only=true", "--benchmark_min_time=" + MIN_TIME],
        check=True, capture_output=True, text=True).stdout
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
    found = {}
    for entry in json.loads(output)["benchmarks"]:
        if entry.get("aggregate_name") == "median":
            found[entry["run_name"]] = entry["real_time"] * scale[entry["time_unit"]]
    return found


def nanoseconds(value):
    return "%.0f ns" % value if value < 10_000 else "%.1f µs" % (value / 1000)


def rows(build, progress):
    benchmark = os.path.join(build, "core_bench")
    names = ["frame_pass", "band_memmove", "frame_render", "frame_sized_copy"]
    if not os.path.exists(benchmark):
        return [skipped("Core: one frame's pass", "core_bench was not built", "≤ 3 × memmove"),
                skipped("Core: frame to 320 × 400 RGB", "core_bench was not built")], []
    progress("core: Google Benchmark, %d repetitions" % REPETITIONS)
    times = medians(benchmark)
    missing = [name for name in names if name not in times]
    if missing:
        raise RuntimeError("core_bench reported no median for " + ", ".join(missing))
    runs = "%d repetitions" % REPETITIONS
    pass_ratio = times["frame_pass"] / times["band_memmove"]
    render_ratio = times["frame_render"] / times["frame_sized_copy"]
    return [
        Row("Core: one frame's pass (draw_next_column + shift_band)", nanoseconds(times["frame_pass"]),
            "memmove of 16 × 316 bytes: " + nanoseconds(times["band_memmove"]), "%.2f ×" % pass_ratio,
            "≤ %g × memmove" % PASS_TARGET, judged(pass_ratio <= PASS_TARGET), runs),
        Row("Core: frame to 320 × 400 RGB", nanoseconds(times["frame_render"]),
            "copy of 384 000 bytes: " + nanoseconds(times["frame_sized_copy"]), "%.2f ×" % render_ratio,
            "—", "—", runs),
    ], []
