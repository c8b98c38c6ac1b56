"""test_tools_too_old.py: configuring with a g++ or binutils older than the DOS programs' flags
need stops at once with one line that names the tool, its version and the flag."""
import os
import subprocess
import tempfile
import unittest

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")

# the faked version: the line the configuration stops with
TOO_OLD = {
    "DOS_GCC_VERSION=11.4": "g++ 11.4 is too old: -Oz needs GCC 12 or later.",
    "DOS_BINUTILS_VERSION=2.38": "ld 2.38 is too old: --no-warn-rwx-segments needs binutils 2.39 or later.",
}


def configure(definition):
    with tempfile.TemporaryDirectory(prefix="qxconfigure-") as build:
        return subprocess.run(["cmake", "-S", SOURCE, "-B", build, "-D" + definition],
                              capture_output=True, text=True)


class ToolsTooOld(unittest.TestCase):
    def test_an_old_tool_stops_the_configuration_with_one_line(self):
        for definition, line in TOO_OLD.items():
            with self.subTest(definition):
                result = configure(definition)
                self.assertNotEqual(result.returncode, 0)
                said = [l.strip() for l in result.stderr.splitlines() if l.startswith("  ")]
                self.assertEqual(said, [line], result.stderr)

    def test_the_oldest_versions_that_serve_pass(self):
        for definition in ("DOS_GCC_VERSION=12.1", "DOS_BINUTILS_VERSION=2.39"):
            with self.subTest(definition):
                result = configure(definition)
                self.assertEqual(result.returncode, 0, result.stderr)


if __name__ == "__main__":
    unittest.main()
