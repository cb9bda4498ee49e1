"""The recorder's animated WebP of the whole run, beside ffmpeg making one
from the recorder's PNG frames with the same library (libwebp_anim,
lossless), beside img2webp making the smallest it can from the same frames
with the recorder's durations, and beside the recorder's GIF."""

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
SIZE_TARGET = "no larger than img2webp's smallest"
# img2webp at the recorder's settings, every frame stored whichever way
# comes out smallest.
IMG2WEBP_SETTINGS = ["-min_size", "-lossless", "-m", "1", "-q", "25"]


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


def frame_start_ms(facts, n):
    """Frame n's start, counted from frame 0, in whole milliseconds rounded
    to the nearest: the recorder's timing."""
    unit = facts.vga_dots_per_frame * 1000
    return (n * unit * 2 + facts.vga_dot_clock_hz) // (2 * facts.vga_dot_clock_hz)


def img2webp_run(frames, path, log, facts):
    argv = ["img2webp", "-loop", "0"] + IMG2WEBP_SETTINGS
    for n in range(facts.full_run_retraces):
        argv += ["-d", str(frame_start_ms(facts, n + 1) - frame_start_ms(facts, n)),
                 os.path.join(frames, "frame-%05d.png" % (n + 1))]
    return recorder_rows.checked(run_timed(argv + ["-o", path], log_path=log, timeout=300), "img2webp")


def rows(build, progress):
    recorder = os.path.join(build, "scroller-record")
    facts = program_facts.load(build)
    folder = tempfile.mkdtemp(prefix="scroller-bench-webp-")
    try:
        shutil.copy(os.path.join(build, "font.dat"), folder)
        if not has_webp_option(recorder, folder):
            reason = "scroller-record has no --webp"
            return [skipped(TIME_MEASURE, reason, TIME_TARGET), skipped(SIZE_MEASURE, reason, SIZE_TARGET)], []
        for tool in ("ffmpeg", "img2webp"):
            if shutil.which(tool) is None:
                reason = "%s is not installed" % tool
                return [skipped(TIME_MEASURE, reason, TIME_TARGET), skipped(SIZE_MEASURE, reason, SIZE_TARGET)], []
        gif_path = os.path.join(folder, "recorder.gif")
        recorder_rows.gif_run(recorder, folder, gif_path)
        gif_size = os.path.getsize(gif_path)
        png_times, webp_times, webp_sizes, ffmpeg_times, ffmpeg_sizes = [], [], [], [], []
        img2webp_times, img2webp_sizes = [], []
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
            path = os.path.join(folder, "img2webp.webp")
            img2webp_times.append(img2webp_run(frames, path, os.path.join(folder, "img2webp.log"), facts).wall)
            img2webp_sizes.append(os.path.getsize(path))
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    runs = "%d runs" % RUNS
    webp_time, ffmpeg_time = median(webp_times), median(ffmpeg_times)
    path_time = median(png_times) + ffmpeg_time
    webp_size, ffmpeg_size = median(webp_sizes), median(ffmpeg_sizes)
    img2webp_size, img2webp_time = median(img2webp_sizes), median(img2webp_times)
    result = [
        Row(TIME_MEASURE, seconds(webp_time),
            "ffmpeg alone: %s (with --png before it: %s); img2webp's smallest alone: %s"
            % (seconds(ffmpeg_time), seconds(path_time), seconds(img2webp_time)),
            "%.1f × faster than ffmpeg alone (%.1f × beside --png then ffmpeg)"
            % (ffmpeg_time / webp_time, path_time / webp_time),
            TIME_TARGET, judged(webp_time < ffmpeg_time), runs),
        Row(SIZE_MEASURE, "%d bytes" % webp_size,
            "img2webp's smallest: %d bytes; ffmpeg's WebP: %d bytes; the recorder's GIF of every other frame: "
            "%d bytes" % (img2webp_size, ffmpeg_size, gif_size),
            "%.3f × img2webp's (%.3f × ffmpeg's, %.3f × the GIF)"
            % (webp_size / img2webp_size, webp_size / ffmpeg_size, webp_size / gif_size),
            SIZE_TARGET, judged(webp_size <= img2webp_size), runs),
    ]
    notes = ["ffmpeg's WebP: `-c:v libwebp_anim -lossless 1 -loop 0` at %.3f frames a second from the %d PNG "
             "frames, libwebp's defaults otherwise (effort 4, quality 75)." % (facts.refresh_hz,
                                                                              facts.full_run_retraces),
             "img2webp's smallest: `img2webp -loop 0 %s` from the same PNG frames, each given its duration on the "
             "recorder's millisecond grid with `-d`." % " ".join(IMG2WEBP_SETTINGS)]
    return result, notes
