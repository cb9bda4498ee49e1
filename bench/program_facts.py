"""The program's own figures, asked of the built program-facts."""

import json
import os
import subprocess
from dataclasses import dataclass


@dataclass(frozen=True)
class ProgramFacts:
    full_run_retraces: int     # retraces a whole run waits for
    font_file_size: int
    input_status_1_port: int
    vertical_retrace_bit: int
    band_rows: int
    band_words_per_row: int    # word moves of the band shift, per row
    vga_dot_clock_hz: int
    vga_dots_per_frame: int

    @property
    def full_run_passes(self):
        # The loop's last pass meets the end marker and returns without a wait.
        return self.full_run_retraces + 1

    @property
    def frame_seconds(self):
        return self.vga_dots_per_frame / self.vga_dot_clock_hz

    @property
    def refresh_hz(self):
        return self.vga_dot_clock_hz / self.vga_dots_per_frame


def load(build):
    output = subprocess.run([os.path.join(build, "program-facts")], check=True, capture_output=True,
                            text=True).stdout
    return ProgramFacts(**json.loads(output))
