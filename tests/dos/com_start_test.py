"""The first instructions of SCROLLER.COM, disassembled as 8086 code: the
processor check comes before any instruction an 8086 or a 286 can't run,
and so does the way out it takes on one.

No emulator at hand runs a real 8086 or 286, so this is read from the file
itself. Usage: com_start_test.py SCROLLER.COM
"""

import re
import subprocess
import sys
import unittest

COM = None

# Prefixes an 8086 has: segment overrides, LOCK, REP.
PREFIXES_8086 = {0x26, 0x2E, 0x36, 0x3E, 0xF0, 0xF2, 0xF3}
# First bytes that mean another processor's instruction: the 386's FS, GS,
# operand- and address-size prefixes, the two-byte opcodes after 0Fh, and
# the 186's PUSHA, POPA, BOUND, PUSH immediate, IMUL immediate, INS, OUTS,
# shifts by an immediate, ENTER and LEAVE.
NOT_8086 = {0x0F, 0xC0, 0xC1, 0xC8, 0xC9} | set(range(0x60, 0x70))

LINE = re.compile(r"^\s*([0-9a-f]+):\t([0-9a-f ]+?)\s*(?:\t(.*))?$")


def disassemble_as_8086(path):
    listing = subprocess.run(["objdump", "-D", "-b", "binary", "-m", "i8086", "--adjust-vma=0x100", path],
                             check=True, capture_output=True, text=True).stdout
    instructions = []
    for line in listing.splitlines():
        match = LINE.match(line)
        if not match:
            continue
        code = [int(b, 16) for b in match[2].split()]
        if match[3] is None:  # the rest of a long instruction's bytes
            instructions[-1][1].extend(code)
            continue
        instructions.append((int(match[1], 16), code, match[3].split("#")[0].strip()))
    return instructions


def is_8086(code):
    rest = list(code)
    while rest and rest[0] in PREFIXES_8086:
        rest.pop(0)
    return bool(rest) and rest[0] not in NOT_8086


def plain_8086_start(instructions):
    """The instructions before the first one that isn't 8086 code."""
    for index, (_, code, _) in enumerate(instructions):
        if not is_8086(code):
            return instructions[:index]
    return instructions


def jump_target(text):
    return int(text.split()[-1], 16)


def ends_the_process(start, target):
    """Whether the code from target on, taking its unconditional jumps, ends
    the process (INT 21h with AH = 4Ch) within start."""
    by_address = {address: i for i, (address, _, _) in enumerate(start)}
    index = by_address.get(target)
    ah = None
    for _ in range(len(start)):
        if index is None or index >= len(start):
            return False
        _, _, text = start[index]
        if text.startswith("jmp"):
            index = by_address.get(jump_target(text))
            continue
        set_ah = re.match(r"mov\s+\$0x([0-9a-f]+),%(ah|ax)$", text)
        if set_ah:
            value = int(set_ah[1], 16)
            ah = value if set_ah[2] == "ah" else value >> 8
        if text == "int    $0x21" and ah == 0x4C:
            return True
        index += 1
    return False


def flags_tests(start):
    """Each PUSHF, POPF, PUSHF round trip that a conditional jump then
    judges before the next round trip or call, with the address it jumps
    to."""
    found = []
    texts = [text for _, _, text in start]
    for i in range(1, len(texts) - 1):
        if not (texts[i].startswith("popf") and texts[i + 1].startswith("pushf")):
            continue
        if not any(t.startswith("pushf") for t in texts[:i]):
            continue
        for later in texts[i + 2:]:
            if later.startswith(("pushf", "int", "call")):
                break
            if re.match(r"j(?!mp)\w+\s", later):
                found.append(jump_target(later))
                break
    return found


class ProcessorCheck(unittest.TestCase):
    def setUp(self):
        self.start = plain_8086_start(disassemble_as_8086(COM))

    def test_the_program_itself_is_386_code(self):
        # Otherwise the test would read the whole file as the start.
        self.assertLess(len(self.start), len(disassemble_as_8086(COM)))

    def test_the_8086_and_the_286_tests_both_come_first(self):
        # One round trip through FLAGS finds an 8086 (bits 12-15 stuck set),
        # another a 286 (stuck clear).
        self.assertGreaterEqual(len(flags_tests(self.start)), 2, "\n".join(t for _, _, t in self.start))

    def test_each_failed_test_ends_the_process_in_8086_code(self):
        targets = flags_tests(self.start)
        self.assertTrue(targets)
        for target in targets:
            self.assertTrue(ends_the_process(self.start, target),
                            "the jump to %#x does not end the process before a 386 instruction" % target)

    def test_the_check_is_the_very_first_code(self):
        self.assertTrue(self.start and self.start[0][2].startswith("pushf"),
                        "the file starts with " + (self.start[0][2] if self.start else "a 386 instruction"))


class ByteClassification(unittest.TestCase):
    CASES = [
        ([0x9C], True),                     # PUSHF
        ([0x66, 0xBC, 0, 0, 0, 0], False),  # MOV ESP, imm32
        ([0x67, 0x8B, 0x04], False),        # address-size prefix
        ([0x64, 0x88, 0x07], False),        # FS:
        ([0x65, 0x8B, 0x07], False),        # GS:
        ([0x0F, 0xA0], False),              # PUSH FS
        ([0x6A, 0x01], False),              # PUSH imm8 (186)
        ([0xC1, 0xE0, 0x02], False),        # SHL AX, 2 (186)
        ([0x26, 0x8B, 0x07], True),         # ES: MOV AX, [BX]
        ([0xF3, 0xA5], True),               # REP MOVSW
    ]

    def test_cases(self):
        for code, expected in self.CASES:
            with self.subTest(code=" ".join("%02x" % b for b in code)):
                self.assertEqual(is_8086(code), expected)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: com_start_test.py SCROLLER.COM")
    COM = sys.argv.pop(1)
    unittest.main()
