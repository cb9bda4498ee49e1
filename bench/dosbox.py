"""SCROLLER.COM in DOSBox, in a folder of its own, through
scripts/dosbox-session --timed: the program's time taken from the two marker
files it has written just before and just after the program, DOSBox's own
wall and CPU time from the process."""

import os
import shutil
import tempfile
import time
from dataclasses import dataclass

from timing import SCRIPTS, Process

BEFORE = "BEFORE.TXT"
AFTER = "AFTER.TXT"
RETURN_CODE = "RC.TXT"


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
    """cycles: the 386's speed ("fixed 3000"); None for DOSBox at its defaults.
    files: more files for C:, by name; command: what the timed batch runs."""

    def __init__(self, com_path, font_path, cycles=None, display=None, work_root=None, files=None,
                 command="SCROLLER.COM"):
        self.folder = tempfile.mkdtemp(prefix="scroller-bench-dosbox-", dir=work_root)
        shutil.copy(com_path, os.path.join(self.folder, "SCROLLER.COM"))
        shutil.copy(font_path, os.path.join(self.folder, "FONT.DAT"))
        for name, data in (files or {}).items():
            with open(os.path.join(self.folder, name), "wb") as f:
                f.write(data)
        self.argv = [os.path.join(SCRIPTS, "dosbox-session"), "--timed"]
        if cycles:
            self.argv += ["--cycles", cycles]
        self.environment = dict(os.environ)
        if display:
            self.argv.append("--window")
            self.environment["DISPLAY"] = display
        self.argv += [self.folder, command]
        self.process = None

    def path(self, name):
        return os.path.join(self.folder, name)

    def start(self):
        self.process = Process(self.argv, self.environment, cwd=self.folder, log_path=self.path("dosbox.log"))

    def log(self):
        with open(self.path("dosbox.log"), errors="replace") as f:
            return f.read()

    def program_started(self):
        return os.path.exists(self.path(BEFORE))

    def program_seconds(self):
        if not (os.path.exists(self.path(BEFORE)) and os.path.exists(self.path(AFTER))):
            return None
        return (os.stat(self.path(AFTER)).st_mtime_ns - os.stat(self.path(BEFORE)).st_mtime_ns) / 1e9

    def failed(self):
        try:
            with open(self.path(RETURN_CODE)) as f:
                return int(f.read()) != 0
        except (OSError, ValueError):
            return True

    def finish(self, program_deadline, start_timeout=20.0):
        """Waits for the program to end within program_deadline seconds of
        its start; a program still running then is stopped."""
        started_by = time.monotonic() + start_timeout
        while not self.program_started():
            if self.process.poll() is not None or time.monotonic() > started_by:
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
        return DosRun(self.program_seconds(), result.wall, result.cpu, self.failed())

    def close(self):
        if self.process is not None:
            self.process.kill()
        shutil.rmtree(self.folder, ignore_errors=True)
