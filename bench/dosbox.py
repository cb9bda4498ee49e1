"""SCROLLER.COM in DOSBox, in a folder of its own: the program's time taken
from two files a batch file writes just before and just after it (DOSBox
writes them through the host's file system, so their times are the host's
clock), DOSBox's own wall and CPU time from the process."""

import os
import shutil
import tempfile
import time
from dataclasses import dataclass

from timing import Process

BEFORE = "BEFORE.TXT"
AFTER = "AFTER.TXT"
FAILED = "FAILED.TXT"
START_ATTEMPTS = 3

# A 386 with an S3 card, no sound: only the speed is left to the caller.
FIXED_SPEED_SETTINGS = """[sdl]
fullscreen=false
output=surface
[dosbox]
machine=svga_s3
[render]
frameskip=0
[cpu]
core=normal
cputype=386
cycles={cycles}
[mixer]
nosound=true
[speaker]
pcspeaker=false
"""

AUTOEXEC = """[autoexec]
mount c "{folder}"
c:
call RUN.BAT
exit
"""

# IF ERRORLEVEL 1 holds for any return code but 0. A redirection on an IF
# line is opened whether the IF holds or not, so the failure mark has a line
# of its own.
BATCH = "\r\n".join([
    "@ECHO OFF", "ECHO before>" + BEFORE, "SCROLLER.COM", "ECHO after>" + AFTER,
    "IF ERRORLEVEL 1 GOTO FAILED", "GOTO END", ":FAILED", "ECHO failed>" + FAILED, ":END", ""])


@dataclass
class DosRun:
    program_seconds: float | None  # None: it did not finish in time
    wall: float                    # DOSBox's whole life, start-up and shut-down included
    cpu: float
    failed: bool

    @property
    def cpu_share(self):
        return self.cpu / self.wall if self.wall > 0 else 0.0


class DosboxSession:
    def __init__(self, com_path, font_path, settings, display=None, work_root=None):
        self.folder = tempfile.mkdtemp(prefix="scroller-bench-dosbox-", dir=work_root)
        shutil.copy(com_path, os.path.join(self.folder, "SCROLLER.COM"))
        shutil.copy(font_path, os.path.join(self.folder, "FONT.DAT"))
        with open(os.path.join(self.folder, "dosbox.conf"), "w") as conf:
            conf.write(settings + AUTOEXEC.format(folder=self.folder))
        with open(os.path.join(self.folder, "RUN.BAT"), "w", newline="") as batch:
            batch.write(BATCH)
        self.environment = dict(os.environ, HOME=self.folder, SDL_AUDIODRIVER="dummy")
        if display:
            self.environment.update(SDL_VIDEODRIVER="x11", DISPLAY=display)
        else:
            self.environment["SDL_VIDEODRIVER"] = "dummy"
        self.process = None

    def path(self, name):
        return os.path.join(self.folder, name)

    def start(self):
        for name in (BEFORE, AFTER, FAILED):
            if os.path.exists(self.path(name)):
                os.remove(self.path(name))
        self.process = Process(["dosbox", "-conf", self.path("dosbox.conf")], self.environment,
                               cwd=self.folder, log_path=self.path("dosbox.log"))
        self.attempts = getattr(self, "attempts", 0) + 1

    def log(self):
        with open(self.path("dosbox.log"), errors="replace") as f:
            return f.read()

    def program_started(self):
        return os.path.exists(self.path(BEFORE))

    def program_seconds(self):
        if not (os.path.exists(self.path(BEFORE)) and os.path.exists(self.path(AFTER))):
            return None
        return (os.stat(self.path(AFTER)).st_mtime_ns - os.stat(self.path(BEFORE)).st_mtime_ns) / 1e9

    def finish(self, program_deadline, start_timeout=20.0):
        """Waits for the program to end within program_deadline seconds of
        its start; a program still running then is stopped."""
        started_by = time.monotonic() + start_timeout
        while not self.program_started():
            if self.process.poll() is not None and not self.program_started():
                # SDL 1.2 now and then can't open a fresh X display; DOSBox
                # then ends at once, and another try works.
                if "Couldn't open X11 display" in self.log() and self.attempts < START_ATTEMPTS:
                    self.start()
                    continue
                raise RuntimeError("SCROLLER.COM did not start in DOSBox:\n" + self.log())
            if time.monotonic() > started_by:
                self.process.kill()
                raise RuntimeError("SCROLLER.COM did not start in DOSBox:\n" + self.log())
            time.sleep(0.005)
        deadline = time.monotonic() + program_deadline
        while self.process.poll() is None and not os.path.exists(self.path(AFTER)):
            if time.monotonic() > deadline:
                self.process.kill()
                return DosRun(None, self.process.result.wall, self.process.result.cpu, False)
            time.sleep(0.005)
        result = self.process.wait(10.0)
        if result is None:
            self.process.kill()
            result = self.process.result
        return DosRun(self.program_seconds(), result.wall, result.cpu, os.path.exists(self.path(FAILED)))

    def close(self):
        if self.process is not None:
            self.process.kill()
        shutil.rmtree(self.folder, ignore_errors=True)
