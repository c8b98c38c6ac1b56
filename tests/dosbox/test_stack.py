"""test_stack.py: how deep the installer's stack goes in its deepest runs, read from the tag and
fill its start-up leaves at the stack's floor. Half the stack is kept for what DOS, the BIOS and
hardware interrupts push on it: a run that reaches into that half fails."""
import unittest

import harness
from harness import ENTER, keys
from scenario import edit_path

ANSWERS = ["Done.", "d:\\apps", "2", "n", "", "data", "800000", "23", "78"]
PRODUCT = {"README.TXT": b"demo\r\n"}

# name: (files on A:, keystrokes)
RUNS = {
    "ARCHIVE": ({"INSTALL.COM": harness.program(), "QXPACKS.EXE": harness.archive(PRODUCT)},
                keys(ENTER, "y")),
    "COPY": (dict({"INSTALL.COM": harness.configured(ArchiveName="")}, **PRODUCT), keys(ENTER, "y")),
    "SETUP": ({"INSTALL.COM": harness.program()},
              edit_path("setup") + [k for a in ANSWERS for k in keys(a, ENTER)]),
}


class StackDepth(unittest.TestCase):
    def test_each_run_leaves_half_the_stack_untouched(self):
        for name, (files, typed) in RUNS.items():
            with self.subTest(name), harness.Machine() as machine:
                machine.a_image(files)
                machine.run(["A:", "INSTALL", harness.Machine.dump(name), harness.Machine.stack_depth(name)],
                            typed)
                end = machine.read_dump(name)
                self.assertEqual((end.exit_type, end.exit_code), (0, 0), "normal end, exit code 0")
                found = machine.read_stack_depth(name)
                self.assertIsNotNone(found, "no stack floor left in memory")
                size, deepest = found
                self.assertLessEqual(deepest, size // 2, "%d of %d bytes used" % (deepest, size))


if __name__ == "__main__":
    unittest.main()
