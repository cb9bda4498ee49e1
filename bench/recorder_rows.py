"""The recorder: a GIF of the whole run written by scroller-record, beside
ffmpeg making one from the recorder's PNG frames; and the PNG frames alone."""

import os
import shutil
import tempfile

import program_facts
from timing import median, run_timed
from table import Row, judged, seconds, skipped

RUNS = 3
SPEED_TARGET = 5.0
# Every frame holds only DAC colours, at most 256 of them: a palette taken
# from all frames is exact, so no dithering is wanted. diff_mode=rectangle
# and the GIF muxer's default offsetting store only what changed.
FFMPEG_FILTER = ("fps=%.3f,split[frames][again];"
                 "[frames]palettegen=max_colors=256:stats_mode=full:reserve_transparent=0[palette];"
                 "[again][palette]paletteuse=dither=none:diff_mode=rectangle")
FFMPEG_PALETTE_NOTE = "ffmpeg: one palette from all frames (palettegen stats_mode=full), paletteuse dither=none"


def gif_rate(facts):
    # The recorder's GIF keeps every other frame; ffmpeg is given the same rate.
    return facts.refresh_hz / 2


def checked(result, what):
    if result.return_code != 0:
        raise RuntimeError("%s ended with %d" % (what, result.return_code))
    return result


def png_run(recorder, folder, frames):
    return checked(run_timed([recorder, "--png", frames, "--quiet"], cwd=folder, timeout=300), "scroller-record --png")


def gif_run(recorder, folder, path):
    return checked(run_timed([recorder, "--gif", path, "--quiet"], cwd=folder, timeout=300), "scroller-record --gif")


def ffmpeg_run(frames, path, log, facts):
    argv = ["ffmpeg", "-nostdin", "-v", "error", "-y", "-framerate", "%.3f" % facts.refresh_hz,
            "-i", os.path.join(frames, "frame-%05d.png"), "-vf", FFMPEG_FILTER % gif_rate(facts), "-loop", "0", path]
    return checked(run_timed(argv, log_path=log, timeout=300), "ffmpeg")


def rows(build, progress):
    recorder = os.path.join(build, "scroller-record")
    facts = program_facts.load(build)
    folder = tempfile.mkdtemp(prefix="scroller-bench-record-")
    try:
        shutil.copy(os.path.join(build, "font.dat"), folder)
        have_ffmpeg = shutil.which("ffmpeg") is not None
        png_times, gif_times, gif_sizes, ffmpeg_times, ffmpeg_sizes = [], [], [], [], []
        frame_count = 0
        for run in range(RUNS):
            progress("recorder: run %d of %d" % (run + 1, RUNS))
            frames = os.path.join(folder, "frames")
            shutil.rmtree(frames, ignore_errors=True)
            png_times.append(png_run(recorder, folder, "frames").wall)
            frame_count = len([name for name in os.listdir(frames) if name.endswith(".png")])
            path = os.path.join(folder, "recorder.gif")
            gif_times.append(gif_run(recorder, folder, path).wall)
            gif_sizes.append(os.path.getsize(path))
            if have_ffmpeg:
                path = os.path.join(folder, "ffmpeg.gif")
                ffmpeg_times.append(ffmpeg_run(frames, path, os.path.join(folder, "ffmpeg.log"), facts).wall)
                ffmpeg_sizes.append(os.path.getsize(path))
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    runs = "%d runs" % RUNS
    png = median(png_times)
    result = []
    if have_ffmpeg:
        gif_time, ffmpeg_time = median(gif_times), median(ffmpeg_times)
        path_time = png + ffmpeg_time
        gif_size, ffmpeg_size = median(gif_sizes), median(ffmpeg_sizes)
        result += [
            Row("Recorder: --gif of the whole run, time", seconds(gif_time),
                "ffmpeg's path, --png then ffmpeg: %s (ffmpeg alone %s)" % (seconds(path_time), seconds(ffmpeg_time)),
                "%.1f × faster (%.1f × beside ffmpeg alone)" % (path_time / gif_time, ffmpeg_time / gif_time),
                "≥ %g × faster" % SPEED_TARGET, judged(path_time / gif_time >= SPEED_TARGET), runs),
            Row("Recorder: --gif of the whole run, size", "%d bytes" % gif_size,
                "ffmpeg's GIF: %d bytes" % ffmpeg_size, "%.3f ×" % (gif_size / ffmpeg_size), "no larger",
                judged(gif_size <= ffmpeg_size), runs),
        ]
    else:
        reason = "ffmpeg is not installed"
        result += [skipped("Recorder: --gif of the whole run, time", reason, "≥ %g × faster" % SPEED_TARGET),
                   skipped("Recorder: --gif of the whole run, size", reason, "no larger")]
    shown = facts.full_run_passes / facts.refresh_hz
    result.append(Row("Recorder: --png of all %d frames, time" % frame_count, seconds(png),
                      "the run as shown at %.3f Hz: %s" % (facts.refresh_hz, seconds(shown)), "%.1f × faster than shown" % (shown / png),
                      "—", "—", runs))
    notes = [FFMPEG_PALETTE_NOTE + ", %.3f frames a second (every other frame), with its default threads."
             % gif_rate(facts)]
    return result, notes
