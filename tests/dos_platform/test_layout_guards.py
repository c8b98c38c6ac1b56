"""test_layout_guards.py: the offsets interrupt.S reads in `Registers` stand once, in
platform/dos/interrupt_registers.inc; the build turns them into constants that machine.cpp checks
against the compiler's layout. Here: the build's header holds exactly the .inc's values, and a
header with any one offset moved fails machine.cpp's compile for DOS, naming the field."""
import os
import re
import subprocess
import tempfile
import unittest

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
INC = os.path.join(SOURCE, "platform", "dos", "interrupt_registers.inc")
MACHINE = os.path.join(SOURCE, "platform", "dos", "machine.cpp")
HEADER = os.path.join("platform", "dos", "interrupt_registers.h")
GENERATED = os.environ["QX_GENERATED"]   # the build's folder of made headers
CLANG = os.environ["QX_DOS_CLANG"]


def constants(text, pattern):
    return {name: int(value) for name, value in re.findall(pattern, text, re.M)}


def compile_machine(header_text):
    """machine.cpp compiled for DOS over the given header: (whether it compiled, what clang said)."""
    with tempfile.TemporaryDirectory(prefix="qxlayout-") as folder:
        path = os.path.join(folder, HEADER)
        os.makedirs(os.path.dirname(path))
        with open(path, "w") as f:
            f.write(header_text)
        result = subprocess.run([CLANG, "--target=msp430", "-std=c++17", "-ffreestanding", "-fsyntax-only",
                                 "-I", folder, "-I", SOURCE, MACHINE], capture_output=True, text=True)
        return result.returncode == 0, result.stderr


class RegistersLayout(unittest.TestCase):
    def setUp(self):
        with open(os.path.join(GENERATED, HEADER)) as f:
            self.header = f.read()

    def test_the_build_header_holds_the_offsets_of_the_inc(self):
        with open(INC) as f:
            inc = constants(f.read(), r"^\s*\.set\s+(REGISTERS_\w+),\s*(\d+)\s*$")
        self.assertEqual(len(inc), 10, "eight registers and two flags")
        self.assertEqual(constants(self.header, r"^constexpr unsigned (\w+) = (\d+);$"), inc)

    def test_any_offset_moved_fails_the_compile_naming_its_field(self):
        compiled, said = compile_machine(self.header)
        self.assertTrue(compiled, said)
        for name in constants(self.header, r"^constexpr unsigned (\w+) = (\d+);$"):
            with self.subTest(name):
                moved = re.sub(r"(%s = )(\d+)" % name, lambda m: m.group(1) + str(int(m.group(2)) + 1), self.header)
                compiled, said = compile_machine(moved)
                self.assertFalse(compiled)
                field = name[len("REGISTERS_"):].lower()
                self.assertIn('"Registers::%s lies where interrupt.S reads it"' % field, said)


if __name__ == "__main__":
    unittest.main()
