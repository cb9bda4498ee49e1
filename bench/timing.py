"""Running a program and taking its wall and CPU time, and starting the X
servers the windowed runs need, through scripts/xvfb-session."""

import os
import select
import signal
import statistics
import subprocess
import threading
import time
from dataclasses import dataclass

SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "scripts")


@dataclass
class Timed:
    wall: float        # seconds from start to exit
    cpu: float         # user + system seconds of the process and its waited-for children
    return_code: int

    @property
    def cpu_share(self):
        return self.cpu / self.wall if self.wall > 0 else 0.0


class Process:
    """A child whose exit is taken the moment it happens, with the resources
    it used."""

    def __init__(self, argv, environment=None, cwd=None, log_path=None):
        log = open(log_path, "wb") if log_path else subprocess.DEVNULL
        self.started = time.monotonic()
        self.child = subprocess.Popen(argv, env=environment, cwd=cwd, stdin=subprocess.DEVNULL,
                                      stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        if log is not subprocess.DEVNULL:
            log.close()
        self.result = None
        self.reaper = threading.Thread(target=self.reap, daemon=True)
        self.reaper.start()

    def reap(self):
        _, status, usage = os.wait4(self.child.pid, 0)
        ended = time.monotonic()
        # Popen must not wait for a child that is gone.
        self.child.returncode = os.waitstatus_to_exitcode(status)
        self.result = Timed(ended - self.started, usage.ru_utime + usage.ru_stime, self.child.returncode)

    def poll(self):
        return self.result

    def wait(self, timeout=None):
        self.reaper.join(timeout)
        return self.result

    def kill(self):
        if self.result is None:
            try:
                os.killpg(self.child.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.reaper.join()


def run_timed(argv, environment=None, cwd=None, log_path=None, timeout=None):
    process = Process(argv, environment, cwd, log_path)
    result = process.wait(timeout)
    if result is None:
        process.kill()
        raise RuntimeError("%s still running after %s s" % (argv[0], timeout))
    return result


def finished(process, name, timeout):
    """Waits for a run the bench started, which must end in time and with 0."""
    result = process.wait(timeout)
    if result is None:
        process.kill()
        raise RuntimeError("%s still running after %g s" % (name, timeout))
    if result.return_code != 0:
        raise RuntimeError("%s ended with %d" % (name, result.return_code))
    return result


def stop_server(server):
    """Ends a server process the bench started: asked first, killed if it
    takes more than 5 s."""
    if server.poll() is None:
        server.terminate()
        try:
            server.wait(5)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()


class VirtualDisplay:
    """An Xvfb of its own, on the display number it picks, its screen of
    `depth` bits a pixel and `size` ("WIDTHxHEIGHT") pixels, its own visual
    of the class `visual` names where given ("PseudoColor"...)."""

    def __init__(self, log_path, depth=24, size="1280x1024", visual=None):
        reading, writing = os.pipe()
        self.server = subprocess.Popen(
            [os.path.join(SCRIPTS, "xvfb-session"), str(writing), str(depth), size] + ([visual] if visual else []),
            pass_fds=(writing,), stdin=subprocess.DEVNULL, stdout=open(log_path, "wb"), stderr=subprocess.STDOUT,
            start_new_session=True)
        os.close(writing)
        number = b""
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            ready, _, _ = select.select([reading], [], [], 0.1)
            if ready:
                c = os.read(reading, 1)
                if c in (b"", b"\n"):
                    break
                number += c
        os.close(reading)
        if not number:
            self.close()
            raise RuntimeError("Xvfb did not start (see %s)" % log_path)
        self.name = ":" + number.decode()

    def close(self):
        stop_server(self.server)

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()


def median(values):
    return statistics.median(values)
