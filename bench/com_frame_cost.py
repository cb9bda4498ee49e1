"""The work of one frame of SCROLLER.COM, counted from the built file.

The .COM is disassembled with objdump and its instructions are executed on a
minimal real-mode PC, a 386 with a VGA unless told otherwise: DOS and BIOS
calls answer at once, the retrace bit of 3DAh is always set, no key is held.
Every read of 3DAh ends one frame's pass, so the count between two such
reads is the work the program does between seeing a retrace and looking for
the next one.

Cycles are counted as DOSBox's normal core takes them: one per instruction,
prefixes included, and for REP MOVS/STOS one per iteration and none for the
instruction itself (it gives back the cycle its decoder took). A frame in
DOSBox also pays for what no instruction of the program does: its core runs
the cycles of a millisecond in slices that end at each event the PIC fires,
and each slice ends owing one cycle (its loop counts down past zero), so each
event costs a cycle; and the BIOS timer interrupt runs now and then inside a
frame.
"""

import os
import re
import subprocess
from dataclasses import dataclass, field

LOAD_SEGMENT = 0x1000

REGISTERS_32 = ["eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"]
SEGMENTS = ["es", "cs", "ss", "ds", "fs", "gs"]
# The bits of FLAGS the machine below tracks, by the name it tracks them.
FLAG_BITS = {0x0001: "carry", 0x0040: "zero", 0x0080: "sign", 0x0400: "direction_down"}
# What each processor does in real mode with the FLAGS bits nothing here
# acts on: the bits it keeps as written, and those it holds set. Bit 1 is
# always set. An 8086 holds bits 12-15 set, a 286 clear, a 386 keeps 12-14.
PROCESSORS = {"8086": (0x0FFF, 0xF002), "286": (0x0FFF, 0x0002), "386": (0x7FFF, 0x0002)}


# DOSBox's own cost in a frame. The VGA's events, 8 a frame: the vertical
# timer, the display-start and panning latches, the vertical interrupt, and
# the picture drawn in 4 parts.
DOSBOX_PIC_EVENTS_PER_FRAME = 8
# The timer interrupt, 18.2 a second, so at most one in a frame: its own PIC
# event, and its BIOS handler's 15 instructions (STI, the handler's callback,
# PUSH DS, AX and DX, INT 1Ch, whose vector is a callback and IRET, CLI,
# MOV AL 20h, OUT 20h, POP DX, AX and DS, IRET).
DOSBOX_TIMER_TICK_CYCLES = 1 + 15


class Unsupported(Exception):
    pass


@dataclass
class Instruction:
    address: int
    length: int
    mnemonic: str
    operands: list
    text: str


def disassemble(com_path):
    listing = subprocess.run(
        ["objdump", "-D", "-b", "binary", "-mi386", "-Maddr16,data16", "--adjust-vma=0x100", com_path],
        check=True, capture_output=True, text=True).stdout
    program = {}
    last = None
    line_form = re.compile(r"^\s*([0-9a-f]+):\t([0-9a-f ]+?)\s*(?:\t(.*))?$")
    for line in listing.splitlines():
        match = line_form.match(line)
        if not match:
            continue
        address, code, text = int(match[1], 16), match[2].split(), match[3]
        if text is None:  # the rest of a long instruction's bytes
            if last is not None:
                last.length += len(code)
            continue
        last = Instruction(address, len(code), *split_instruction(text), text.strip())
        program[address] = last
    return program


def split_instruction(text):
    text = text.split("#")[0].strip()
    words = text.split(None, 1)
    mnemonic = words[0]
    rest = words[1] if len(words) > 1 else ""
    if mnemonic in ("rep", "repz", "repnz") and rest:
        inner = rest.split(None, 1)
        mnemonic = mnemonic + " " + inner[0]
        rest = inner[1] if len(inner) > 1 else ""
    operands = []
    depth = 0
    current = ""
    for c in rest:
        if c == "," and depth == 0:
            operands.append(current.strip())
            current = ""
            continue
        depth += c == "("
        depth -= c == ")"
        current += c
    if current.strip():
        operands.append(current.strip())
    return mnemonic, operands


@dataclass
class Machine:
    memory: bytearray = field(default_factory=lambda: bytearray(0x110000))
    registers: dict = field(default_factory=lambda: {name: 0 for name in REGISTERS_32})
    segments: dict = field(default_factory=lambda: {name: LOAD_SEGMENT for name in SEGMENTS})
    zero: bool = False
    carry: bool = False
    sign: bool = False
    direction_down: bool = False
    processor: str = "386"
    vga: bool = True
    other_flags: int = 0x0002  # the FLAGS bits nothing here acts on

    # Registers by any of their names.
    def register_size(self, name):
        if name in REGISTERS_32:
            return 32
        if name in ("ax", "cx", "dx", "bx", "sp", "bp", "si", "di"):
            return 16
        if name in ("al", "cl", "dl", "bl", "ah", "ch", "dh", "bh"):
            return 8
        raise Unsupported("register " + name)

    def read_register(self, name):
        if name in SEGMENTS:
            return self.segments[name]
        size = self.register_size(name)
        if size == 32:
            return self.registers[name]
        if size == 16:
            return self.registers["e" + name] & 0xFFFF
        full = self.registers["e" + name[0] + "x"]
        return (full >> 8) & 0xFF if name[1] == "h" else full & 0xFF

    def write_register(self, name, value):
        if name in SEGMENTS:
            self.segments[name] = value & 0xFFFF
            return
        size = self.register_size(name)
        if size == 32:
            self.registers[name] = value & 0xFFFFFFFF
        elif size == 16:
            full = "e" + name
            self.registers[full] = (self.registers[full] & 0xFFFF0000) | (value & 0xFFFF)
        else:
            full = "e" + name[0] + "x"
            shift = 8 if name[1] == "h" else 0
            self.registers[full] = (self.registers[full] & ~(0xFF << shift)) | ((value & 0xFF) << shift)

    def flags(self):
        word = self.other_flags
        for bit, state in FLAG_BITS.items():
            if getattr(self, state):
                word |= bit
        return word

    def set_flags(self, word):
        for bit, state in FLAG_BITS.items():
            setattr(self, state, bool(word & bit))
        kept, held_set = PROCESSORS[self.processor]
        self.other_flags = (word & ~sum(FLAG_BITS) & kept) | held_set

    def physical(self, segment, offset):
        return self.segments[segment] * 16 + offset

    def load(self, segment, offset, size):
        at = self.physical(segment, offset)
        return int.from_bytes(self.memory[at:at + size // 8], "little")

    def store(self, segment, offset, size, value):
        at = self.physical(segment, offset)
        self.memory[at:at + size // 8] = (value & ((1 << size) - 1)).to_bytes(size // 8, "little")

    def push(self, value, size):
        sp = (self.read_register("sp") - size // 8) & 0xFFFF
        self.write_register("sp", sp)
        self.store("ss", sp, size, value)

    def pop(self, size):
        sp = self.read_register("sp")
        value = self.load("ss", sp, size)
        self.write_register("sp", (sp + size // 8) & 0xFFFF)
        return value


MEMORY_FORM = re.compile(r"^(?:%(\w\w):)?(-?0x[0-9a-f]+|\d+)?(?:\((%\w+)?(?:,(%\w+)(?:,(\d))?)?\))?$")


@dataclass
class Operand:
    kind: str  # "immediate", "register", "memory"
    value: int = 0
    name: str = ""
    segment: str = "ds"
    offset: int = 0


def parse_operand(machine, text):
    if text.startswith("$"):
        return Operand("immediate", value=int(text[1:], 16))
    if text.startswith("%") and ":" not in text:
        return Operand("register", name=text[1:])
    match = MEMORY_FORM.match(text)
    if not match:
        raise Unsupported("operand " + text)
    segment, displacement, base, index, scale = match.groups()
    offset = int(displacement, 16) if displacement else 0
    wide = False
    for register in (base, index):
        if register:
            name = register[1:]
            wide |= machine.register_size(name) == 32
    if base:
        offset += machine.read_register(base[1:])
    if index:
        offset += machine.read_register(index[1:]) * int(scale or 1)
    if wide and not 0 <= offset <= 0xFFFF:
        raise Unsupported("32-bit address %#x beyond the segment in %s" % (offset, text))
    offset &= 0xFFFF
    if not segment:
        segment = "ss" if base and base[1:] in ("bp", "ebp", "sp", "esp") else "ds"
    return Operand("memory", segment=segment, offset=offset)


SUFFIX_SIZES = {"b": 8, "w": 16, "l": 32}
ARITHMETIC = ("mov", "add", "sub", "cmp", "and", "or", "xor", "test", "inc", "dec", "shl", "sal")


def split_suffix(mnemonic):
    """The operation and the operand size its suffix names, if any."""
    if mnemonic in ARITHMETIC:
        return mnemonic, None
    if mnemonic[:-1] in ARITHMETIC and mnemonic[-1] in SUFFIX_SIZES:
        return mnemonic[:-1], SUFFIX_SIZES[mnemonic[-1]]
    return mnemonic, None


class Run:
    """Executes the program from 100h until it terminates."""

    def __init__(self, program, com_bytes, font_bytes, facts, processor="386", vga=True):
        self.program = program
        self.facts = facts
        self.machine = Machine(processor=processor, vga=vga)
        start = self.machine.physical("cs", 0x100)
        self.machine.memory[start:start + len(com_bytes)] = com_bytes
        self.machine.write_register("sp", 0xFFFE)
        self.font_bytes = font_bytes
        self.cycles = 0
        self.instructions = 0
        self.repeat_iterations = 0
        self.retrace_reads = []  # (cycles, REP iterations) at every read of 3DAh
        self.executions = {}     # address -> times executed since the last retrace read
        self.frame_executions = []
        self.return_code = None
        self.output = bytearray()  # what INT 21h, AH = 09h wrote

    def operand_size(self, mnemonic, operands):
        _, suffix_size = split_suffix(mnemonic)
        if suffix_size:
            return suffix_size
        for operand in operands:
            if operand.kind == "register" and operand.name not in SEGMENTS:
                return self.machine.register_size(operand.name)
        if any(o.kind == "register" for o in operands):
            return 16
        raise Unsupported("no operand size for " + mnemonic)

    def read(self, operand, size):
        if operand.kind == "immediate":
            return operand.value & ((1 << size) - 1)
        if operand.kind == "register":
            return self.machine.read_register(operand.name)
        return self.machine.load(operand.segment, operand.offset, size)

    def write(self, operand, size, value):
        if operand.kind == "register":
            self.machine.write_register(operand.name, value)
        elif operand.kind == "memory":
            self.machine.store(operand.segment, operand.offset, size, value)
        else:
            raise Unsupported("write to an immediate")

    def set_result_flags(self, result, size):
        mask = (1 << size) - 1
        self.machine.zero = (result & mask) == 0
        self.machine.sign = bool(result & (1 << (size - 1)))

    def run(self, limit=50_000_000):
        ip = 0x100
        while self.return_code is None:
            if self.cycles > limit:
                raise Unsupported("no end after %d cycles" % limit)
            instruction = self.program.get(ip)
            if instruction is None:
                raise Unsupported("no instruction at %#x" % ip)
            self.executions[ip] = self.executions.get(ip, 0) + 1
            ip = self.execute(instruction)
        return self

    def execute(self, instruction):
        m = self.machine
        mnemonic = instruction.mnemonic
        following = instruction.address + instruction.length
        self.instructions += 1
        self.cycles += 1

        if mnemonic in ("jmp", "je", "jne", "jb", "jae", "jbe", "ja", "calll", "call"):
            target = int(instruction.operands[0], 16)
            taken = {"jmp": True, "calll": True, "call": True, "je": m.zero, "jne": not m.zero,
                     "jb": m.carry, "jae": not m.carry, "jbe": m.carry or m.zero,
                     "ja": not (m.carry or m.zero)}[mnemonic]
            if mnemonic.startswith("call"):
                m.push(following, 32 if mnemonic == "calll" else 16)
            return target if taken else following
        if mnemonic in ("retl", "ret"):
            return m.pop(32 if mnemonic == "retl" else 16)
        if mnemonic == "cld":
            m.direction_down = False
            return following
        if mnemonic == "pushf":
            m.push(m.flags(), 16)
            return following
        if mnemonic == "popf":
            m.set_flags(m.pop(16))
            return following
        if mnemonic.startswith("rep "):
            self.repeat_string(mnemonic, instruction.operands)
            return following
        if mnemonic == "int":
            self.interrupt(int(instruction.operands[0][1:], 16))
            return following
        if mnemonic == "in":
            port = m.read_register("dx")
            retrace = port == self.facts.input_status_1_port
            if retrace:
                self.end_frame()
            m.write_register("al", self.facts.vertical_retrace_bit if retrace else 0)
            return following
        if mnemonic == "out":
            return following

        operands = [parse_operand(m, text) for text in instruction.operands]
        if mnemonic in ("push", "pop"):
            operand = operands[0]
            size = 16 if operand.name in SEGMENTS else self.operand_size(mnemonic, operands)
            if mnemonic == "push":
                m.push(self.read(operand, size), size)
            else:
                self.write(operand, size, m.pop(size))
            return following
        if mnemonic in ("movzwl", "movzbl", "movzbw"):
            source_size = SUFFIX_SIZES[mnemonic[4]]
            self.write(operands[1], SUFFIX_SIZES[mnemonic[5]], self.read(operands[0], source_size))
            return following
        if mnemonic == "lea":
            m.write_register(operands[1].name, operands[0].offset)
            return following
        if mnemonic in ("setae", "setb", "sete", "setne"):
            value = {"setae": not m.carry, "setb": m.carry, "sete": m.zero, "setne": not m.zero}[mnemonic]
            self.write(operands[0], 8, int(value))
            return following

        size = self.operand_size(mnemonic, operands)
        mask = (1 << size) - 1
        base, _ = split_suffix(mnemonic)
        if base == "mov":
            if operands[-1].kind == "register" and operands[-1].name in SEGMENTS:
                size = 16
            self.write(operands[1], size, self.read(operands[0], size))
            return following
        if base in ("add", "sub", "cmp", "and", "or", "xor", "test"):
            source = self.read(operands[0], size)
            destination = self.read(operands[1], size)
            if base == "add":
                result = destination + source
                m.carry = result > mask
            elif base in ("sub", "cmp"):
                result = destination - source
                m.carry = destination < source
            else:
                result = {"and": destination & source, "test": destination & source,
                          "or": destination | source, "xor": destination ^ source}[base]
                m.carry = False
            self.set_result_flags(result, size)
            if base not in ("cmp", "test"):
                self.write(operands[1], size, result & mask)
            return following
        if base in ("inc", "dec"):
            result = self.read(operands[0], size) + (1 if base == "inc" else -1)
            self.set_result_flags(result, size)
            self.write(operands[0], size, result & mask)
            return following
        if base in ("shl", "sal"):
            count = self.read(operands[0], 8) & 31
            value = self.read(operands[1], size)
            result = value << count
            if count:
                m.carry = bool(result & (1 << size))
                self.set_result_flags(result, size)
            self.write(operands[1], size, result & mask)
            return following
        raise Unsupported("instruction at %#x: %s" % (instruction.address, instruction.text))

    def repeat_string(self, mnemonic, operands):
        m = self.machine
        kind = mnemonic.split()[1]
        size = {"movsw": 16, "movsb": 8, "movsl": 32, "stos": None}[kind]
        if kind == "stos":
            size = m.register_size(operands[0][1:])
        count = m.read_register("cx")
        step = (-1 if m.direction_down else 1) * size // 8
        for _ in range(count):
            di = m.read_register("di")
            if kind.startswith("movs"):
                si = m.read_register("si")
                m.store("es", di, size, m.load("ds", si, size))
                m.write_register("si", si + step)
            else:
                m.store("es", di, size, m.read_register("eax"))
            m.write_register("di", di + step)
        m.write_register("cx", 0)
        # DOSBox gives back the instruction's own cycle and takes one per
        # iteration.
        self.cycles += count - 1
        self.repeat_iterations += count

    def interrupt(self, number):
        m = self.machine
        ah = m.read_register("ah")
        if number == 0x10:
            # Read display combination code: a VGA with a colour display
            # answers; an older card's BIOS leaves AL as it was.
            if m.read_register("ax") == 0x1A00 and m.vga:
                m.write_register("al", 0x1A)
                m.write_register("bl", 0x08)
            return
        if number != 0x21:
            raise Unsupported("INT %02Xh" % number)
        m.carry = False
        if ah == 0x3D:
            m.write_register("ax", 5)
        elif ah == 0x3F:
            buffer, count = m.read_register("dx"), m.read_register("cx")
            data = self.font_bytes[:count]
            at = m.physical("ds", buffer)
            m.memory[at:at + len(data)] = data
            m.write_register("ax", len(data))
        elif ah == 0x09:
            at = m.physical("ds", m.read_register("dx"))
            self.output += m.memory[at:m.memory.index(b"$", at)]
            m.write_register("al", 0x24)
        elif ah == 0x4C:
            self.return_code = m.read_register("al")
        else:
            raise Unsupported("INT 21h AH=%02Xh" % ah)

    def end_frame(self):
        self.retrace_reads.append((self.cycles, self.repeat_iterations))
        self.frame_executions.append(self.executions)
        self.executions = {}


@dataclass
class FrameCost:
    frames: int
    worst_cycles: int
    mean_cycles: float
    best_cycles: int
    repeat_iterations_per_frame: int
    startup_cycles: int  # what no retrace paces: before the first wait and after the last
    end_cycles: int      # after the last wait: the last column drawn, text mode, the exit
    worst_loops: list  # (first address, last address, instructions, times, what it does) of the worst frame
    return_code: int

    @property
    def dosbox_worst_cycles(self):
        """The slowest frame as DOSBox spends it, a timer tick in it."""
        return self.worst_cycles + DOSBOX_PIC_EVENTS_PER_FRAME + DOSBOX_TIMER_TICK_CYCLES


def what_it_does(program, first, last):
    texts = [i.text for a, i in program.items() if first <= a <= last]
    kinds = []
    if any(t.startswith("rep movs") for t in texts):
        kinds.append("REP MOVSW")
    if any(re.search(r",%fs:", t) for t in texts):
        kinds.append("stores through FS")
    return ", ".join(kinds)


def loop_bodies(program, executions):
    """Runs of consecutive instructions executed the same number of times,
    more than once: the loop bodies of one frame."""
    bodies = []
    for address in sorted(executions):
        times = executions[address]
        if times < 2:
            continue
        if bodies and bodies[-1][3] == times and bodies[-1][4] == address:
            first, _, count, _, _ = bodies[-1]
            bodies[-1] = (first, address, count + 1, times, address + program[address].length)
        else:
            bodies.append((address, address, 1, times, address + program[address].length))
    return [(first, last, count, times, what_it_does(program, first, last))
            for first, last, count, times, _ in bodies]


def measure(com_path, font_bytes, facts):
    program = disassemble(com_path)
    with open(com_path, "rb") as f:
        com_bytes = f.read()
    run = Run(program, com_bytes, font_bytes, facts).run()
    reads = run.retrace_reads
    costs = [later[0] - earlier[0] for earlier, later in zip(reads, reads[1:])]
    repeats = [later[1] - earlier[1] for earlier, later in zip(reads, reads[1:])]
    if not costs:
        raise Unsupported("the program read the retrace status fewer than twice")
    worst = max(range(len(costs)), key=costs.__getitem__)
    # frame_executions[i] holds what ran before read i; the pass ending at
    # read worst + 1 is frame_executions[worst + 1].
    return FrameCost(
        frames=len(costs),
        worst_cycles=costs[worst],
        mean_cycles=sum(costs) / len(costs),
        best_cycles=min(costs),
        repeat_iterations_per_frame=repeats[worst],
        startup_cycles=reads[0][0] + run.cycles - reads[-1][0],
        end_cycles=run.cycles - reads[-1][0],
        worst_loops=loop_bodies(program, run.frame_executions[worst + 1]),
        return_code=run.return_code)


if __name__ == "__main__":
    import sys
    import program_facts
    if len(sys.argv) != 2:
        sys.exit("usage: com_frame_cost.py BUILD_DIR")
    build = sys.argv[1]
    facts = program_facts.load(build)
    print(measure(os.path.join(build, "dos", "SCROLLER.COM"), bytes(facts.font_file_size), facts))
