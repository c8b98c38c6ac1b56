"""test_check_8086.py: tools/check_8086.py refuses every instruction past the 8086 at its place,
follows the instruction stream past data without reading the data as code, decodes each 8086
form as long as objdump does, and finds none in the built programs (QX_DOS_ELFS, QX_PACKED)."""
import os
import re
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
import check_8086

# Small programs, each with what the check must say: None, or (symbol+offset, words of the reason).
# `start` is the ELF's entry; `f` a sized function. 3 bytes of 8086 code stand before each fault.
PROGRAMS = [
    ("a DOS exit with its message behind it, whose letters read as 186 opcodes", """
        .globl start
start:  movw $msg, %dx
        movb $9, %ah
        int $0x21
        movw $0x4c00, %ax
        int $0x21
msg:    .ascii "hello, bound$"
""", None),
    ("data behind a return and behind a jump, the stream going on at the jump's target", """
        .globl start
start:  jmp 1f
        .byte 0x68, 0xc8
1:      call helper
        int $0x20
        .byte 0x66, 0x0f
helper: ret
        .byte 0x60
""", None),
    ("a fault where the stream goes on past data", """
        .globl start
start:  jmp 1f
        .byte 0x90
1:      .arch i286
        pusha
""", ("start+0x3", "pusha")),
    ("a fault in a routine only a call reaches", """
        .globl start
start:  call helper
        ret
helper: .arch i286
        leave
""", ("helper+0x0", "leave")),
    ("a fault in a case reached only through a jump table", """
        .globl start
        .type f, @function
start:
f:      movw $1, %bx
        jmp *table(%bx)
        nop
case0:  ret
case1:  .arch i286
        shlw $3, %ax
        ret
        .size f, . - f
        .section .rodata
table:  .word case0, case1
""", ("case1+0x0", "shift by imm8")),
]
# One instruction past the 8086 behind `movw $1, %ax` in a sized function, and the reason.
LATER = [
    (".arch i386\n movl %eax, %ebx", "operand-size prefix"),
    (".arch i386\n movw (%eax), %ax", "address-size prefix"),
    (".arch i386\n movw %fs:(%bx), %ax", "FS prefix"),
    (".arch i386\n movw %gs:(%bx), %ax", "GS prefix"),
    (".arch i386\n movzbw %al, %ax", "two-byte opcode"),
    (".arch i386\n movw %ax, %fs", "mov to FS"),
    (".arch i286\n pushw $0x1234", "push imm16"),
    (".arch i286\n pushw $1", "push imm8"),
    (".arch i286\n imulw $300, %bx, %ax", "imul imm16"),
    (".arch i286\n imulw $3, %bx, %ax", "imul imm8"),
    (".arch i286\n pusha", "pusha"),
    (".arch i286\n popa", "popa"),
    (".arch i286\n bound %ax, (%bx)", "bound"),
    (".arch i286\n insb", "insb"),
    (".arch i286\n insw", "insw"),
    (".arch i286\n outsb", "outsb"),
    (".arch i286\n outsw", "outsw"),
    (".arch i286\n sarb $2, %al", "shift by imm8"),
    (".arch i286\n rolw $5, 2(%bx)", "shift by imm8"),
    (".arch i286\n enter $4, $0", "enter"),
    (".arch i286\n leave", "leave"),
]
PROGRAMS += [("%s in a function" % reason, """
        .globl start
        .type f, @function
start:
f:      movw $1, %%ax
        %s
        ret
        .size f, . - f
""" % line, ("f+0x3", reason)) for line, reason in LATER]


def run(command):
    subprocess.run(command, check=True, capture_output=True)


class Checker(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="check8086-")

    def tearDown(self):
        subprocess.run(["rm", "-rf", self.folder])

    def linked(self, source, entry="start"):
        """The ELF of the 16-bit assembly `source` (a file's text), linked at 0 as the programs are."""
        path = os.path.join(self.folder, "fixture")
        with open(path + ".S", "w") as f:
            f.write("        .code16\n        .arch i8086\n        .text\n" + source)
        run(["as", "--32", "-o", path + ".o", path + ".S"])
        run(["ld", "-m", "elf_i386", "-Ttext=0", "-e", entry, "-o", path + ".elf", path + ".o"])
        return path + ".elf"

    def test_each_program_as_it_should_be_said(self):
        for name, source, expected in PROGRAMS:
            with self.subTest(name):
                lines = check_8086.elf_faults(self.linked(source))
                if expected is None:
                    self.assertEqual(lines, [])
                else:
                    self.assertEqual(len(lines), 1, lines)
                    self.assertIn("(%s)" % expected[0], lines[0])
                    self.assertIn(expected[1], lines[0])

    def test_lengths_as_objdump_decodes_them(self):
        with open(os.path.join(HERE, "every_form.S")) as f:
            path = self.linked(f.read(), "every_form")
        sections, symbols, _ = check_8086.read_elf(path)
        (index, text), = sections.items()
        self.assertEqual([s.name for s in symbols if s.function], ["every_form"])
        seen = check_8086.walk(text.data, [], [(0, len(text.data))])
        self.assertEqual([i.later for i in seen.values() if i.later], [])
        self.assertEqual(sorted(seen), objdump_starts(path))

    def test_stub_of_a_packed_program(self):
        stubs = [("8086 code behind the filled words", "cld\n push ds\n retf", None),
                 ("a 186 push behind them", "cld\n push word 1\n retf", "stub+0x5: 6a 01"),
                 ("a stub the packed file does not begin with", "cld\n retf", "does not begin with the stub")]
        for name, code, expected in stubs:
            with self.subTest(name):
                stub = os.path.join(self.folder, "stub.bin")
                with open(stub + ".asm", "w") as f:
                    f.write("cpu 286\norg 0\n dw start\n dw 0\nstart: %s\n" % code)
                run(["nasm", "-f", "bin", "-o", stub, stub + ".asm"])
                with open(stub, "rb") as f:
                    data = bytearray(f.read())
                if expected and "does not begin" in expected:
                    data[-1] ^= 1
                data[2:4] = b"\x34\x12"         # a word the packer fills in
                packed = os.path.join(self.folder, "PACKED.COM")
                with open(packed, "wb") as f:
                    f.write(b"MZ" + bytes(6) + b"\x02\x00" + bytes(10) + b"\x04\x00" + bytes(10)
                            + bytes(data) + b"\x66\x0f stream")
                lines = check_8086.packed_faults(packed, stub)
                if expected is None:
                    self.assertEqual(lines, [])
                else:
                    self.assertEqual(len(lines), 1, lines)
                    self.assertIn(expected, lines[0])


def objdump_starts(path, start=None, stop=None):
    """The offsets at which objdump -m i8086 begins each instruction it disassembles."""
    command = ["objdump", "-d", "-m", "i8086", "--insn-width=16", path]
    if start is not None:
        command += ["--start-address=%d" % start, "--stop-address=%d" % stop]
    out = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    return [int(m.group(1), 16) for m in re.finditer(r"^ *([0-9a-f]+):\t", out, re.M)]


DOS_ELFS = [path for path in os.environ.get("QX_DOS_ELFS", "").split(":") if path]
PACKED = os.environ.get("QX_PACKED", "").split(":")


@unittest.skipUnless(DOS_ELFS, "QX_DOS_ELFS names no program")
class Programs(unittest.TestCase):
    """The built programs: their linked code and the stub INSTALL.COM begins with."""

    def test_no_instruction_past_the_8086(self):
        lines = [line for path in DOS_ELFS for line in check_8086.elf_faults(path)]
        lines += check_8086.packed_faults(*PACKED)
        self.assertFalse(lines, "\n" + "\n".join(lines))

    def test_the_code_decoded_as_objdump_decodes_it(self):
        """Nearly all of each program's code is reached (what is not is padding between functions
        and data), and each compiled function at objdump's instruction boundaries."""
        for path in DOS_ELFS:
            with self.subTest(program=path):
                sections, symbols, entry = check_8086.read_elf(path)
                reached = total = 0
                for index, section in sections.items():
                    own = [s for s in symbols if s.section == index]
                    seen = check_8086.reached(section, own, entry)
                    reached += sum(i.length for i in seen.values())
                    total += len(section.data)
                    base = section.address
                    starts = objdump_starts(path, base, base + len(section.data))
                    for f in (s for s in own if s.function and s.size):
                        inside = lambda address: f.value <= address < f.value + f.size
                        self.assertEqual(sorted(base + at for at in seen if inside(base + at)),
                                         [at for at in starts if inside(at)], f.name)
                self.assertGreater(reached, 0.9 * total, "%d of %d bytes" % (reached, total))


if __name__ == "__main__":
    unittest.main()
