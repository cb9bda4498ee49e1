"""The instruction counter behind the DOSBox row of bench/run
(bench/com_frame_cost.py): short sequences with known counts, the start-up
checks of the built SCROLLER.COM on the processors and cards it refuses, and
one frame of the built file against a count made by hand.

Usage: com_frame_cost_test.py BUILD_DIR SOURCE_DIR
"""

import ast
import hashlib
import os
import re
import subprocess
import sys
import tempfile
import unittest

BUILD = SOURCE = None
com_frame_cost = program_facts = None


def machine_checks():
    """The refusals' return codes and texts, from their header."""
    with open(os.path.join(SOURCE, "loader", "dos", "machine_checks.h")) as f:
        defined = dict(re.findall(r"^#define (\w+) (.+)$", f.read(), re.MULTILINE))
    return {name: ast.literal_eval(value) for name, value in defined.items()}


def assemble(source, directory):
    """A .COM file from 16-bit assembly, loaded at 100h."""
    stem = os.path.join(directory, "case")
    with open(stem + ".s", "w") as f:
        f.write("\t.code16\n\t.globl _start\n_start:\n" + source + "\tmov $0x4C00, %ax\n\tint $0x21\n")
    subprocess.run(["as", "--32", "-o", stem + ".o", stem + ".s"], check=True)
    subprocess.run(["ld", "-m", "elf_i386", "-Ttext=0x100", "--oformat=binary", "-o", stem + ".com", stem + ".o"],
                   check=True)
    return stem + ".com"


_full_run = None


def full_run():
    """The built program's whole run on a 386 with a VGA, counted once."""
    global _full_run
    if _full_run is None:
        facts = program_facts.load(BUILD)
        _full_run = run(os.path.join(BUILD, "dos", "SCROLLER.COM"), facts, font=bytes(facts.font_file_size))
    return _full_run


def run(com, facts, font=b"", **machine):
    with open(com, "rb") as f:
        com_bytes = f.read()
    return com_frame_cost.Run(com_frame_cost.disassemble(com), com_bytes, font, facts, **machine).run()


class Sequences(unittest.TestCase):
    """Each sequence ends with MOV AX, 4C00h and INT 21h: two instructions,
    two cycles, counted in the figures below."""

    def setUp(self):
        self.facts = program_facts.load(BUILD)
        self.directory = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.directory.cleanup()

    def counted(self, source):
        return run(assemble(source, self.directory.name), self.facts)

    def test_counts(self):
        port = self.facts.input_status_1_port
        cases = [
            # name, source, instructions, cycles, REP iterations
            ("one cycle an instruction", "mov $1, %ax\n add %ax, %bx\n inc %cx\n", 5, 5, 0),
            ("prefixes cost nothing more", "movl $5, %eax\n movb %al, %fs:(%bx)\n addl %eax, %ebx\n", 5, 5, 0),
            ("a loop's body for each pass", "mov $5, %cx\n1: dec %cx\n jne 1b\n", 13, 13, 0),
            ("REP MOVSW: its iterations, not itself", "mov $10, %cx\n rep movsw\n", 4, 13, 10),
            ("REP STOSB likewise", "mov $7, %cx\n mov $0, %al\n rep stosb\n", 5, 11, 7),
            ("near call and return", "call 1f\n jmp 2f\n1: ret\n2:\n", 5, 5, 0),
            ("32-bit call and return", "calll 1f\n jmp 2f\n1: retl\n2:\n", 5, 5, 0),
            ("a read of the status port is one", "mov $%d, %%dx\n in %%dx, %%al\n" % port, 4, 4, 0),
        ]
        for name, source, instructions, cycles, iterations in cases:
            with self.subTest(name):
                counted = self.counted(source)
                self.assertEqual(counted.return_code, 0)
                self.assertEqual((counted.instructions, counted.cycles, counted.repeat_iterations),
                                 (instructions, cycles, iterations))

    def test_a_frame_is_what_runs_between_two_reads_of_the_status_port(self):
        port = self.facts.input_status_1_port
        counted = self.counted("mov $%d, %%dx\n in %%dx, %%al\n mov $3, %%cx\n rep movsw\n inc %%bx\n"
                               " in %%dx, %%al\n" % port)
        (first, first_repeats), (second, second_repeats) = counted.retrace_reads
        # MOV, the REP's 3 iterations, INC and the second IN.
        self.assertEqual(second - first, 6)
        self.assertEqual(second_repeats - first_repeats, 3)

    def test_the_status_port_shows_the_retrace(self):
        port = self.facts.input_status_1_port
        counted = self.counted("mov $%d, %%dx\n in %%dx, %%al\n mov %%al, %%bl\n" % port)
        self.assertEqual(counted.machine.read_register("bl"), self.facts.vertical_retrace_bit)


class StartUpChecks(unittest.TestCase):
    """The built program's start-up on the machines it refuses. The FLAGS
    behaviour of the 8086 and the 286 is modelled here, not run on either."""

    def setUp(self):
        self.facts = program_facts.load(BUILD)
        self.com = os.path.join(BUILD, "dos", "SCROLLER.COM")
        self.checks = machine_checks()

    def test_refusals(self):
        cases = [
            ("8086", True, "NO_386"),
            ("286", True, "NO_386"),
            ("8086", False, "NO_386"),  # the processor is checked first
            ("386", False, "NO_VGA"),
        ]
        for processor, vga, refusal in cases:
            with self.subTest(processor=processor, vga=vga):
                counted = run(self.com, self.facts, processor=processor, vga=vga)
                self.assertEqual(counted.return_code, self.checks[refusal + "_RETURN_CODE"])
                self.assertEqual(counted.output.decode("ascii"), self.checks[refusal + "_TEXT"])
                self.assertEqual(counted.retrace_reads, [])

    def test_a_386_with_a_vga_runs_the_whole_run(self):
        counted = full_run()
        self.assertEqual(counted.return_code, 0)
        self.assertEqual(counted.output, b"")
        self.assertEqual(len(counted.retrace_reads), self.facts.full_run_retraces)


# The build whose listing the frame below was counted from
# (objdump -D -b binary -mi386 -Maddr16,data16 --adjust-vma=0x100).
COUNTED_COM_SHA256 = "93653272762d7cdff77e00e6ece95061b393fed0696f8dcff7ac6c4116b6ac1a"


class OneFrame(unittest.TestCase):
    def test_the_second_frame_matches_the_count_by_hand(self):
        com = os.path.join(BUILD, "dos", "SCROLLER.COM")
        with open(com, "rb") as f:
            digest = hashlib.sha256(f.read()).hexdigest()
        self.assertEqual(digest, COUNTED_COM_SHA256,
                         "SCROLLER.COM is not the build this frame was counted from: count its second frame "
                         "again from the new listing, then update the count and the digest")
        facts = program_facts.load(BUILD)
        counted = full_run()
        (first, first_repeats), (second, second_repeats) = counted.retrace_reads[1:3]
        # The pass from just after the second read of 3DAh to the third, by
        # the listing's addresses (instructions x times):
        by_hand = (
            8          # 32Fh-346h: the retrace seen, the keyboard flags read, no Ctrl+Alt
            + 6        # 260h-275h: the message character fetched, not the end marker
            + 26       # 27Fh: the glyph search steps on, 26 times
            + 6 * 27   # 281h-29Ah: its body, to the match at glyph 26
            + 4        # 29Ch-2ADh: the glyph's column in the font buffer
            + 14 * 16  # 2B3h-2E6h: 16 rows of the new column, 4 stores each
            + 6 + 1    # 2E8h-2F6h, 2FCh: the column counter steps on
            + 11 * 16  # 302h-31Fh: 16 rows of the band shift, less the REP itself
            + 16 * 158 # REP MOVSW: 158 words a row
            + 2        # 321h-326h: not the last pass
            + 2        # 328h-32Eh: the status port read
        )
        self.assertEqual(second - first, by_hand)
        self.assertEqual(second_repeats - first_repeats, facts.band_rows * facts.band_words_per_row)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit("usage: com_frame_cost_test.py BUILD_DIR SOURCE_DIR")
    SOURCE = sys.argv.pop(2)
    BUILD = sys.argv.pop(1)
    sys.path.insert(0, os.path.join(SOURCE, "bench"))
    import com_frame_cost
    import program_facts
    unittest.main()
