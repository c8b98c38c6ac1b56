"""test_platform_asm.py: the DOS platform's hand-written 8086 assembly (platform/dos/*.S), assembled
and linked as the build does it and run on an emulated PC (unicorn): the start-up, the interrupt
glue, the memory primitives and the C library routines, each checked for what it does and for the
calling convention it keeps (platform/dos/registers.inc)."""
import os
import subprocess
import tempfile
import unittest

from unicorn import UC_ARCH_X86, UC_HOOK_INSN, UC_HOOK_INTR, UC_MODE_16, Uc
from unicorn.x86_const import (UC_X86_INS_IN, UC_X86_REG_AX, UC_X86_REG_BP, UC_X86_REG_BX,
                               UC_X86_REG_CS, UC_X86_REG_CX, UC_X86_REG_DI, UC_X86_REG_DS,
                               UC_X86_REG_DX, UC_X86_REG_ES, UC_X86_REG_FLAGS, UC_X86_REG_SI,
                               UC_X86_REG_SP, UC_X86_REG_SS)

DOS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "platform", "dos")
SEGMENT = 0x1000   # where the program is loaded
FAR = 0x5000       # another segment, for the far accesses
PSP = 0x0FF0
RETURN = 0xFF00    # a return address in the program's segment, where a run ends
CARRY, ZERO, INTERRUPTS, DIRECTION = 0x0001, 0x0040, 0x0200, 0x0400
REGISTER_WORDS = 7

# What the routines call and what the layout defines, as small as the tests need: constructors
# that log their order, entries that record what they were given, and a critical-error handler
# that changes every register and register word it can.
STUBS = """
        .code16
        .arch   i8086
        .include "registers.inc"
        .section .bss.registers, "aw", @nobits
        .globl  RegisterBlock
RegisterBlock:  .skip REGISTER_BLOCK_BYTES
        .data
        .globl  seen
seen:   .skip   32
log:    .word   0
        .section .init_array, "aw"
        .word   first, second
        .text
first:  movw    $0x1111, %ax
        jmp     1f
second: movw    $0x2222, %ax
1:      movw    log, %bx
        movw    %ax, seen+16(%bx)
        addw    $2, log
        movw    $0xDEAD, %bx            # a call may change these
        movw    %bx, %cx
        movw    %bx, %dx
        movw    %bx, %bp
        ret
        .globl  ProgramEntry
ProgramEntry:
        movw    %ax, seen
        movw    %sp, seen+2
        movw    %ss, seen+4
        pushf
        popw    seen+6
        movw    %es, seen+8
        movw    %ds, seen+10
        .globl  entered
entered:
        jmp     entered
        .globl  CriticalErrorHandler
CriticalErrorHandler:
        movw    %ax, seen
        movw    %ds, seen+2
        movw    %es, seen+4
        pushf
        popw    seen+6
        movw    $RegisterBlock, %di
        movw    $REGISTER_BLOCK_WORDS, %cx
        movw    $0xDEAD, %ax
        rep stosw
        movw    %ax, %bx
        movw    %ax, %cx
        movw    %ax, %dx
        movw    %ax, %si
        movw    %ax, %di
        movw    %ax, %bp
        std
        ret
"""

LAYOUT = """
SECTIONS {
    .text 0 : { *(.start) *(.text .text.*) }
    .data : { *(.data) }
    .init_array : { __init_array_start = .; KEEP(*(.init_array)) __init_array_end = .; }
    .bss : { __bss_start = .; *(.bss .bss.*) __bss_end = .; }
    . = ALIGN(16);
    __stack_bottom = .;
    . = . + 256;
    __stack_top = .;
    /DISCARD/ : { *(.note*) }
}
"""


def build(folder):
    """The platform's assembly and the stubs linked at offset 0: (the image, its symbols)."""
    objects = []
    for name, text in [("stubs", STUBS)] + [(n, None) for n in ("start", "interrupt", "machine", "libc")]:
        source = os.path.join(DOS, name + ".S")
        if text is not None:
            source = os.path.join(folder, name + ".S")
            with open(source, "w") as f:
                f.write(text)
        objects.append(os.path.join(folder, name + ".o"))
        subprocess.run(["as", "--32", "-I", DOS, source, "-o", objects[-1]], check=True)
    script = os.path.join(folder, "layout.ld")
    with open(script, "w") as f:
        f.write(LAYOUT)
    linked = os.path.join(folder, "linked.elf")
    subprocess.run(["ld", "-m", "elf_i386", "--no-warn-rwx-segments", "-T", script, "-o", linked] + objects, check=True)
    image = os.path.join(folder, "image.bin")
    subprocess.run(["objcopy", "-O", "binary", linked, image], check=True)
    symbols = {}
    for line in subprocess.run(["nm", linked], capture_output=True, text=True, check=True).stdout.splitlines():
        address, _, name = line.split()
        symbols[name] = int(address, 16)
    with open(image, "rb") as f:
        return f.read(), symbols


class Machine:
    """The image in SEGMENT with CS = DS = ES = SS, SP near the segment's top, DF clear."""

    def __init__(self, image, symbols):
        self.symbols = symbols
        self.cpu = Uc(UC_ARCH_X86, UC_MODE_16)
        self.cpu.mem_map(0, 0x100000)
        self.cpu.mem_write(SEGMENT * 16, image)
        self.cpu.mem_write(SEGMENT * 16 + RETURN, b"\xF4")
        for register in (UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS):
            self.cpu.reg_write(register, SEGMENT)
        self.cpu.reg_write(UC_X86_REG_SP, 0xF000)
        self.cpu.reg_write(UC_X86_REG_FLAGS, 0x0002)

    def __getitem__(self, name):
        return self.symbols[name]

    def read(self, offset, count, segment=SEGMENT):
        return bytes(self.cpu.mem_read(segment * 16 + offset, count))

    def write(self, offset, data, segment=SEGMENT):
        self.cpu.mem_write(segment * 16 + offset, bytes(data))

    def word(self, offset, segment=SEGMENT):
        return int.from_bytes(self.read(offset, 2, segment), "little")

    def push(self, *words):
        for word in words:
            sp = self.cpu.reg_read(UC_X86_REG_SP) - 2
            self.cpu.reg_write(UC_X86_REG_SP, sp)
            self.write(sp, word.to_bytes(2, "little"), self.cpu.reg_read(UC_X86_REG_SS))

    def run(self, start, until):
        self.cpu.emu_start(SEGMENT * 16 + start, SEGMENT * 16 + until, count=100000)

    def registers(self):
        names = (UC_X86_REG_SI, UC_X86_REG_DI, UC_X86_REG_SP, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS)
        return [self.cpu.reg_read(r) for r in names]

    def call(self, routine, ax=0, dx=0, cx=0, r15=0, stacked=()):
        """Calls `routine` as translated code does and returns AX, after checking what the calling
        convention keeps: SI, DI, SP, DS, ES, SS, the r4-r8 words and DF clear."""
        kept = 0x1234
        for register in (UC_X86_REG_SI, UC_X86_REG_DI):
            self.cpu.reg_write(register, kept)
            kept += 0x1111
        block = self["RegisterBlock"]
        self.write(block, b"".join((0x4400 + i).to_bytes(2, "little") for i in range(REGISTER_WORDS)))
        self.write(block + 12, r15.to_bytes(2, "little"))
        self.push(*reversed(stacked))
        before = self.registers()
        self.push(RETURN)
        for register, value in ((UC_X86_REG_AX, ax), (UC_X86_REG_DX, dx), (UC_X86_REG_CX, cx)):
            self.cpu.reg_write(register, value)
        self.run(self[routine], RETURN)
        assert self.registers() == before, (routine, self.registers(), before)
        assert self.read(block, 10) == b"".join((0x4400 + i).to_bytes(2, "little") for i in range(5)), routine
        assert not self.cpu.reg_read(UC_X86_REG_FLAGS) & DIRECTION, routine
        self.cpu.reg_write(UC_X86_REG_SP, self.cpu.reg_read(UC_X86_REG_SP) + 2 * len(stacked))
        return self.cpu.reg_read(UC_X86_REG_AX)


class PlatformAssembly(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with tempfile.TemporaryDirectory(prefix="qxplatform-") as folder:
            cls.image, cls.symbols = build(folder)

    def machine(self):
        return Machine(self.image, self.symbols)

    def test_start_up_marks_the_stack_floor_clears_the_data_runs_the_constructors_and_enters(self):
        m = self.machine()
        bottom, top = m["__stack_bottom"], m["__stack_top"]
        m.write(m["__bss_start"], b"\x77" * (m["__bss_end"] - m["__bss_start"]))
        m.write(bottom, b"\x11" * (top - bottom))
        for register, value in ((UC_X86_REG_DS, PSP), (UC_X86_REG_ES, PSP), (UC_X86_REG_SS, 0x2000),
                                (UC_X86_REG_SP, 0x100)):
            m.cpu.reg_write(register, value)
        m.cpu.reg_write(UC_X86_REG_FLAGS, DIRECTION | 0x0002)
        m.run(m["_start"], m["entered"])
        seen = m["seen"]
        psp, sp, ss, flags, es, ds = (m.word(seen + 2 * i) for i in range(6))
        self.assertEqual((psp, ss, es, ds), (PSP, SEGMENT, SEGMENT, SEGMENT), "PSP in AX, one segment")
        self.assertEqual(sp, top - 2, "the stack starts at its top")
        self.assertEqual(flags & (DIRECTION | INTERRUPTS), INTERRUPTS, "DF clear, interrupts on")
        self.assertEqual(m.read(bottom, 6), b"QXST" + (top - bottom).to_bytes(2, "little"))
        self.assertEqual(m.read(bottom + 6, top - 8 - (bottom + 6)), b"\xA5" * (top - 8 - bottom - 6))
        self.assertEqual(m.read(seen + 16, 4), bytes.fromhex("11112222"), "constructors in their order")
        registers = m["RegisterBlock"]
        self.assertEqual(m.read(registers, 2 * REGISTER_WORDS), bytes(2 * REGISTER_WORDS), "data cleared")

    def test_an_interrupt_loads_and_returns_the_block_and_survives_a_lost_stack(self):
        # (registers the handler finds, registers it leaves, flags it leaves)
        cases = [
            ((0x0100, 0x0202, 0x0303, 0x0404, 0x0505, 0x0606, 0x3000, 0x4000),
             (0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777, 0x8888), CARRY),
            ((0xFFFF, 0, 0, 0, 0, 0, SEGMENT, SEGMENT),
             (0, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x1234, 0x4321), ZERO),
        ]
        order = (UC_X86_REG_AX, UC_X86_REG_BX, UC_X86_REG_CX, UC_X86_REG_DX, UC_X86_REG_SI,
                 UC_X86_REG_DI, UC_X86_REG_DS, UC_X86_REG_ES)
        for vector in (0x21, 0x10):
            for found, left, flags in cases:
                with self.subTest(vector=vector, found=found):
                    m = self.machine()
                    seen = []

                    def interrupt(cpu, number, _):
                        seen.append((number, tuple(cpu.reg_read(r) for r in order)))
                        for register, value in zip(order, left):
                            cpu.reg_write(register, value)
                        for register in (UC_X86_REG_SS, UC_X86_REG_SP, UC_X86_REG_BP):
                            cpu.reg_write(register, 0x9999)   # as EXEC under DOS 2 leaves them
                        cpu.reg_write(UC_X86_REG_FLAGS, flags | 0x0002)
                    m.cpu.hook_add(UC_HOOK_INTR, interrupt)
                    block = 0x8000
                    m.write(block, b"".join(v.to_bytes(2, "little") for v in found) + b"\x55\x55")
                    m.call("platform_interrupt", ax=vector, dx=block)
                    self.assertEqual(seen, [(vector, found)])
                    words = [m.word(block + 2 * i) for i in range(8)]
                    self.assertEqual(words, list(left))
                    self.assertEqual(m.read(block + 16, 2), bytes([flags == CARRY, flags == ZERO]))

    def test_the_critical_error_entry_keeps_every_register_and_register_word_and_answers_ignore(self):
        m = self.machine()
        block = m["RegisterBlock"]
        words = bytes(range(0x60, 0x60 + 2 * REGISTER_WORDS))
        m.write(block, words)
        dos = {UC_X86_REG_AX: 0x1A77, UC_X86_REG_BX: 0x0B0B, UC_X86_REG_CX: 0x0C0C, UC_X86_REG_DX: 0x0D0D,
               UC_X86_REG_SI: 0x0E0E, UC_X86_REG_DI: 0x0F07, UC_X86_REG_BP: 0x0A0A,
               UC_X86_REG_DS: 0x0070, UC_X86_REG_ES: 0x0080, UC_X86_REG_SS: 0x3000, UC_X86_REG_SP: 0x0400}
        for register, value in dos.items():
            m.cpu.reg_write(register, value)
        m.cpu.reg_write(UC_X86_REG_FLAGS, DIRECTION | 0x0002)
        m.push(DIRECTION | 0x0002, SEGMENT, RETURN)   # INT 24h: flags, CS, IP
        m.run(m["critical_error_entry"], RETURN)
        seen = m["seen"]
        self.assertEqual(m.word(seen), 0x0F07, "DI as DOS passed it, in AX")
        self.assertEqual((m.word(seen + 2), m.word(seen + 4)), (SEGMENT, SEGMENT), "DS = ES = the program's")
        self.assertFalse(m.word(seen + 6) & DIRECTION, "DF clear")
        self.assertEqual(m.read(block, 2 * REGISTER_WORDS), words)
        for register, value in dos.items():
            expected = value & 0xFF00 if register == UC_X86_REG_AX else value
            with self.subTest(register=register):
                self.assertEqual(m.cpu.reg_read(register), expected)
        self.assertTrue(m.cpu.reg_read(UC_X86_REG_FLAGS) & DIRECTION, "DOS's flags back")

    def test_the_far_accesses_reach_the_segment_and_offset_given(self):
        m = self.machine()
        m.write(0xFFFE, b"\x34\x12", FAR)
        m.write(0x0010, b"\xE0", FAR)
        self.assertEqual(m.call("_Z8PeekWordtt", FAR, 0xFFFE), 0x1234)
        self.assertEqual(m.call("_Z8PeekBytett", FAR, 0x0010), 0x00E0, "widened, not sign-extended")
        m.call("_Z8PokeWordttt", FAR, 0x8100, 0xBEEF)
        m.call("_Z8PokeBytetth", FAR, 0x8103, 0x01A5)
        self.assertEqual(m.read(0x8100, 4, FAR), b"\xEF\xBE\x00\xA5")
        self.assertEqual(m.read(0x8100, 4), bytes(4), "the program's own segment untouched")
        self.assertEqual(m.call("_Z11DataSegmentv"), SEGMENT)

    def test_cells_take_the_high_byte_and_wrap_within_the_segment(self):
        # (offset, bytes, high): the cells written from the offset on
        cases = [(0x0200, b"AB", 0x1F), (0xFFFE, b"xyz", 0x70), (0x0300, b"", 0x07)]
        for offset, text, high in cases:
            with self.subTest(offset=offset, text=text):
                m = self.machine()
                m.write(0, b"\xCC" * 0x10000, FAR)
                m.write(0x6000, text)
                m.call("_Z9PokeCellsttPKhth", FAR, offset, 0x6000, r15=len(text), stacked=(0xAB00 | high,))
                cells = b"".join(bytes([c, high]) for c in text)
                got = b"".join(m.read((offset + i) & 0xFFFF, 1, FAR) for i in range(len(cells)))
                self.assertEqual(got, cells)
                end = (offset + len(cells)) & 0xFFFF
                self.assertEqual(m.read(end, 2, FAR), b"\xCC\xCC", "nothing written behind the cells")
                self.assertEqual(m.read((offset - 2) & 0xFFFF, 2, FAR), b"\xCC\xCC", "nor in front")

    def test_a_port_is_read_as_a_byte_and_interrupts_switch(self):
        m = self.machine()
        m.cpu.hook_add(UC_HOOK_INSN, lambda cpu, port, size, _: 0xC0DA if port == 0x3DA else 0,
                       None, 1, 0, UC_X86_INS_IN)
        self.assertEqual(m.call("_Z6PortInt", 0x3DA), 0x00DA)
        m.call("_Z17DisableInterruptsv")
        self.assertFalse(m.cpu.reg_read(UC_X86_REG_FLAGS) & INTERRUPTS)
        m.call("_Z16EnableInterruptsv")
        self.assertTrue(m.cpu.reg_read(UC_X86_REG_FLAGS) & INTERRUPTS)

    def test_the_library_moves_fill_and_compare_as_c_does(self):
        area, size = 0x7000, 64
        pattern = bytes((i * 7 + 3) & 0xFF for i in range(size))
        # (routine, to, from or value, count): each model gives the area after the call and AX
        cases = [("memset", 5, 0x1AB, n) for n in (0, 1, 2, 7, 8)] + [("memset", 4, 0x00, 9)] + \
                [("memcpy", t, f, n) for t, f, n in ((0, 32, 0), (1, 32, 1), (0, 32, 16), (3, 40, 13))] + \
                [("memmove", t, f, n) for t, f, n in ((0, 5, 20), (5, 0, 20), (7, 6, 9), (8, 8, 4), (9, 2, 0))]
        for routine, to, source, count in cases:
            with self.subTest(routine=routine, to=to, source=source, count=count):
                m = self.machine()
                m.write(area, pattern)
                model = bytearray(pattern)
                if routine == "memset":
                    model[to:to + count] = bytes([source & 0xFF]) * count
                    second = source
                else:
                    model[to:to + count] = pattern[source:source + count]
                    second = area + source
                self.assertEqual(m.call(routine, area + to, second, count), area + to)
                self.assertEqual(m.read(area, size), bytes(model))

        # (a, b, count, the comparison's sign)
        comparisons = [(b"abc", b"abc", 3, 0), (b"abc", b"abd", 3, -1), (b"abd", b"abc", 3, 1),
                       (b"\x80", b"\x7F", 1, 1), (b"\x01", b"\xFF", 1, -1), (b"ax", b"bx", 0, 0),
                       (b"same!", b"same?", 4, 0)]
        for a, b, count, sign in comparisons:
            with self.subTest(a=a, b=b, count=count):
                m = self.machine()
                m.write(area, a)
                m.write(area + 32, b)
                result = m.call("memcmp", area, area + 32, count)
                result = result - 0x10000 if result & 0x8000 else result
                self.assertEqual((result > 0) - (result < 0), sign)


if __name__ == "__main__":
    unittest.main()
