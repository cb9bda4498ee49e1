"""The recorder's animated WebP of the whole run, beside ffmpeg making one
from the recorder's PNG frames with the same library (libwebp_anim,
lossless), and beside the recorder's GIF."""

import os
import shutil
import subprocess
import tempfile

import program_facts
import recorder_rows
from timing import median, run_timed
from table import Row, judged, seconds, skipped

RUNS = 3
TIME_MEASURE = "Recorder: --webp of the whole run, time"
SIZE_MEASURE = "Recorder: --webp of the whole run, size"
TIME_TARGET = "faster than ffmpeg alone"
SIZE_TARGET = "no larger than ffmpeg's"


def has_webp_option(recorder, folder):
    probe = subprocess.run([recorder, "--webp", os.path.join(folder, "probe.webp"), "--frames", "1", "--quiet"],
                           cwd=folder, capture_output=True, text=True)
    return probe.returncode == 0


def webp_run(recorder, folder, path):
    return recorder_rows.checked(run_timed([recorder, "--webp", path, "--quiet"], cwd=folder, timeout=300),
                                 "scroller-record --webp")


def ffmpeg_run(frames, path, log, facts):
    argv = ["ffmpeg", "-nostdin", "-v", "error", "-y", "-framerate", "%.3f" % facts.refresh_hz,
            "-i", os.path.join(frames, "frame-%05d.png"), "-c:v", "libwebp_anim", "-lossless", "1", "-loop", "0",
            path]
    return recorder_rows.checked(run_timed(argv, log_path=log, timeout=300), "ffmpeg")


def rows(build, progress):
    recorder = os.path.join(build, "scroller-record")
    facts = program_facts.load(build)
    folder = tempfile.mkdtemp(prefix="scroller-bench-webp-")
    try:
        shutil.copy(os.path.join(build, "font.dat"), folder)
        if not has_webp_option(recorder, folder):
            reason = "scroller-record has no --webp"
            return [skipped(TIME_MEASURE, reason, TIME_TARGET), skipped(SIZE_MEASURE, reason, SIZE_TARGET)], []
        if shutil.which("ffmpeg") is None:
            reason = "ffmpeg is not installed"
            return [skipped(TIME_MEASURE, reason, TIME_TARGET), skipped(SIZE_MEASURE, reason, SIZE_TARGET)], []
        gif_path = os.path.join(folder, "recorder.gif")
        recorder_rows.gif_run(recorder, folder, gif_path)
        gif_size = os.path.getsize(gif_path)
        png_times, webp_times, webp_sizes, ffmpeg_times, ffmpeg_sizes = [], [], [], [], []
        for run in range(RUNS):
            progress("webp: run %d of %d" % (run + 1, RUNS))
            frames = os.path.join(folder, "frames")
            shutil.rmtree(frames, ignore_errors=True)
            png_times.append(recorder_rows.png_run(recorder, folder, "frames").wall)
            path = os.path.join(folder, "recorder.webp")
            webp_times.append(webp_run(recorder, folder, path).wall)
            webp_sizes.append(os.path.getsize(path))
            path = os.path.join(folder, "ffmpeg.webp")
            ffmpeg_times.append(ffmpeg_run(frames, path, os.path.join(folder, "ffmpeg.log"), facts).wall)
            ffmpeg_sizes.append(os.path.getsize(path))
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    runs = "%d runs" % RUNS
    webp_time, ffmpeg_time = median(webp_times), median(ffmpeg_times)
    path_time = median(png_times) + ffmpeg_time
    webp_size, ffmpeg_size = median(webp_sizes), median(ffmpeg_sizes)
    result = [
        Row(TIME_MEASURE, seconds(webp_time),
            "ffmpeg alone: %s (with --png before it: %s)" % (seconds(ffmpeg_time), seconds(path_time)),
            "%.1f × faster than ffmpeg alone (%.1f × beside --png then ffmpeg)"
            % (ffmpeg_time / webp_time, path_time / webp_time),
            TIME_TARGET, judged(webp_time < ffmpeg_time), runs),
        Row(SIZE_MEASURE, "%d bytes" % webp_size,
            "ffmpeg's WebP: %d bytes; the recorder's GIF of every other frame: %d bytes" % (ffmpeg_size, gif_size),
            "%.3f × ffmpeg's (%.3f × the GIF)" % (webp_size / ffmpeg_size, webp_size / gif_size),
            SIZE_TARGET, judged(webp_size <= ffmpeg_size), runs),
    ]
    notes = ["ffmpeg's WebP: `-c:v libwebp_anim -lossless 1 -loop 0` at %.3f frames a second from the %d PNG "
             "frames, libwebp's defaults otherwise (effort 4, quality 75)." % (facts.refresh_hz,
                                                                              facts.full_run_retraces)]
    return result, notes
