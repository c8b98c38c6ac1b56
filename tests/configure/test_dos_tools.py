"""test_dos_tools.py: configuring with a DOS tool that cannot do its part of the build (a compiler
without the MSP430 back end, a linker that is not the one the step needs, an assembler refusing
8086 code, a binutils older than the link's flags) stops at once with one message that names
the tool and why."""
import os
import shutil
import subprocess
import tempfile
import unittest

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
GXX, LD, LLD, FALSE = (shutil.which(tool) for tool in ("g++", "ld", "ld.lld", "false"))

# the wrong tool given: the message the configuration stops with
WRONG = {
    "DOS_CLANG=" + GXX: GXX + " cannot compile for msp430: the DOS programs need clang's MSP430 back end.",
    "DOS_LLD=" + LD: LD + " is no ld.lld: the DOS programs' whole-program assembly needs LLVM's linker.",
    "DOS_AS=" + FALSE: FALSE + " cannot assemble 8086 code: the DOS programs need GNU as (binutils).",
    "DOS_LD=" + LLD: LLD + " is no GNU ld for elf_i386: the DOS programs' layout needs binutils.",
    "DOS_BINUTILS_VERSION=2.38": "ld 2.38 is too old: --no-warn-rwx-segments needs binutils 2.39 or later.",
}


def configure(definition):
    with tempfile.TemporaryDirectory(prefix="qxconfigure-") as build:
        return subprocess.run(["cmake", "-S", SOURCE, "-B", build, "-D" + definition],
                              capture_output=True, text=True)


class DosTools(unittest.TestCase):
    def test_a_wrong_tool_stops_the_configuration_with_one_message(self):
        for definition, line in WRONG.items():
            with self.subTest(definition):
                result = configure(definition)
                self.assertNotEqual(result.returncode, 0)
                # CMake wraps a message at 80 columns, each line indented
                said = " ".join(l.strip() for l in result.stderr.splitlines() if l.startswith("  "))
                self.assertEqual(said, line, result.stderr)

    def test_the_oldest_binutils_that_serves_passes(self):
        result = configure("DOS_BINUTILS_VERSION=2.39")
        self.assertEqual(result.returncode, 0, result.stderr)


if __name__ == "__main__":
    unittest.main()
