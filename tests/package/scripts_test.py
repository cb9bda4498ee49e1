"""The project's own scripts where they meet a hostile machine: a browser
driver npm can't fetch, a target list long enough that a search which
stops early would end cmake by SIGPIPE, and a build that leaves the web page
out.

Each case runs the script from a scratch copy with stand-ins for the tools
it calls first on PATH. Usage: scripts_test.py SOURCE_DIR
"""

import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

SOURCE = None


def write_program(path, text):
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + text)
    os.chmod(path, 0o755)


class Scratch:
    """A folder with the scripts and the browser tests' lock file, and a bin
    folder of stand-ins put first on PATH."""

    def __init__(self):
        self.folder = tempfile.TemporaryDirectory(prefix="scroller-scripts-")
        self.root = self.folder.name
        shutil.copytree(os.path.join(SOURCE, "scripts"), os.path.join(self.root, "scripts"))
        os.makedirs(os.path.join(self.root, "tests", "browser"))
        shutil.copy(os.path.join(SOURCE, "tests", "browser", "package-lock.json"),
                    os.path.join(self.root, "tests", "browser"))
        self.bin = os.path.join(self.root, "bin")
        os.mkdir(self.bin)
        # Every Debian package is there already: nothing for apt to do.
        write_program(os.path.join(self.bin, "dpkg-query"), "printf 'install ok installed'\n")

    def run(self, argv, **environment):
        env = dict(os.environ, PATH=self.bin + ":" + os.environ["PATH"], **environment)
        env.pop("CI", None)
        env.update(environment)
        return subprocess.run(argv, cwd=self.root, env=env, capture_output=True, text=True, timeout=60)

    def path(self, *parts):
        return os.path.join(self.root, *parts)


class BrowserDriverInstall(unittest.TestCase):
    MARKER = ("tests", "browser", ".driver-install-failed")

    def setUp(self):
        self.scratch = Scratch()

    def tearDown(self):
        self.scratch.folder.cleanup()

    def npm(self, text):
        write_program(os.path.join(self.scratch.bin, "npm"), text)

    def test_cases(self):
        failing = "echo 'npm ERR! code SELF_SIGNED_CERT_IN_CHAIN' >&2\nexit 1\n"
        working = "mkdir -p node_modules/puppeteer-core\n"
        cases = [
            # name, npm, CI, exit status, marker left, words on stderr
            ("a failure is a warning", failing, None, 0, True, ["warning", "browser tests will be skipped",
                                                                "ctest --test-dir build -LE browser"]),
            ("in CI it is an error", failing, "true", 1, False, ["CI=true"]),
            ("a success clears the marker", working, None, 0, False, []),
        ]
        for name, npm, ci, status, marker, words in cases:
            with self.subTest(name):
                self.npm(npm)
                if os.path.exists(self.scratch.path(*self.MARKER)):
                    os.remove(self.scratch.path(*self.MARKER))
                if not marker:  # a marker from before, which a success must take away
                    open(self.scratch.path(*self.MARKER), "w").close()
                shutil.rmtree(self.scratch.path("tests", "browser", "node_modules"), ignore_errors=True)
                result = self.scratch.run(["scripts/install-deps", "test"], **({"CI": ci} if ci else {}))
                self.assertEqual(result.returncode, status, result.stderr)
                for word in words:
                    self.assertIn(word, result.stderr)
                if marker:
                    with open(self.scratch.path(*self.MARKER)) as f:
                        reason = f.read()
                    self.assertIn("npm ci failed (exit 1)", reason)
                    self.assertIn("SELF_SIGNED_CERT_IN_CHAIN", reason)
                    self.assertEqual(reason.count("\n"), 1, "the reason is one line")
                elif ci is None:
                    self.assertFalse(os.path.exists(self.scratch.path(*self.MARKER)))
                    self.assertTrue(os.path.exists(self.scratch.path("tests", "browser", "node_modules",
                                                                     ".installed-from-lock")))


class TargetSearch(unittest.TestCase):
    """A target list far larger than a pipe holds, the target named first:
    a pipeline into grep -q would see cmake die of SIGPIPE every time."""

    def setUp(self):
        self.scratch = Scratch()
        lines = "dos_program: phony\n" + "".join("target_%06d: phony\n" % i for i in range(20000))
        with open(self.scratch.path("targets.txt"), "w") as f:
            f.write(lines)
        write_program(os.path.join(self.scratch.bin, "cmake"), 'cat "%s"\n' % self.scratch.path("targets.txt"))

    def tearDown(self):
        self.scratch.folder.cleanup()

    def test_cases(self):
        for target, status in [("dos_program", 0), ("target_019999", 0), ("web_page", 1), ("dos", 1)]:
            with self.subTest(target):
                result = self.scratch.run(["scripts/build-has-target", "build", target])
                self.assertEqual(result.returncode, status, result.stderr)

    def test_the_search_that_stops_early_would_fail(self):
        # The form the scripts no longer use, to show the case above bites.
        result = self.scratch.run(["bash", "-c", "set -o pipefail; cmake --build build --target help | "
                                   "grep -q '^dos_program:'"])
        self.assertNotEqual(result.returncode, 0)


class RunScript(unittest.TestCase):
    """scripts/run hides the configure output, but not what the build leaves
    out and why."""

    def test_it_shows_what_the_build_leaves_out(self):
        scratch = Scratch()
        try:
            skipped = ["web build: skipped, emscripten's emcc was not found", "DOS build: skipped, no g++"]
            write_program(os.path.join(scratch.bin, "cmake"),
                          'if [ "$1" = -S ]; then\n  echo "-- Configuring"\n'
                          + "".join("  echo \"-- %s\"\n" % line for line in skipped)
                          + '  echo "-- Generating done"\nfi\n')
            os.mkdir(scratch.path("build"))
            write_program(scratch.path("build", "scroller"), "exit 0\n")
            result = scratch.run(["scripts/run"])
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(result.stdout.splitlines(), skipped)
        finally:
            scratch.folder.cleanup()


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: scripts_test.py SOURCE_DIR")
    SOURCE = sys.argv.pop(1)
    unittest.main()
