"""test_stack.py: how deep the stacks of INSTALL.COM and QXUNZIP.EXE go in their deepest runs, read
from the tag and fill their start-up leaves at the stack's floor. Half of each stack is kept for
what DOS, the BIOS and hardware interrupts push on it: a run that reaches into that half fails.
tools/figures.sh prints how deep each run goes under each engine."""
import unittest

import harness
from harness import ENTER, keys
from scenario import edit_path
from test_extractor import ANY_KEY, DEFLATED, FAILING, STORED, archive, corrupted, noise, prose, run_in

ANSWERS = ["Done.", "d:\\apps", "2", "n", "", "data", "800000", "23", "78"]
PRODUCT = {"README.TXT": b"demo\r\n"}

# name: (files on A:, keystrokes)
INSTALLER_RUNS = {
    "ARCHIVE": ({"INSTALL.COM": harness.program(), "QXPACKS.EXE": harness.archive(PRODUCT)},
                keys(ENTER, "y")),
    "COPY": (dict({"INSTALL.COM": harness.configured(ArchiveName="")}, **PRODUCT), keys(ENTER, "y")),
    "SETUP": ({"INSTALL.COM": harness.program()},
              edit_path("setup") + [k for a in ANSWERS for k in keys(a, ENTER)]),
}


# folder: the archive QXUNZIP unpacks there: nested folders and both methods, the inflater's and
# the check's failures
EXTRACTOR_RUNS = {
    "UNPACK": archive([("README.TXT", prose(3000, 1), DEFLATED), ("GAME.EXE", noise(20000, 2), STORED),
                       ("DATA/MAPS/M1.MAP", prose(40000, 3), DEFLATED)]),
    "INFLATE": corrupted(FAILING + [("BAD.TXT", prose(20000, 6), DEFLATED)], 1, 0x55),
    "CRC": corrupted(FAILING + [("BAD.DAT", noise(5000, 5), STORED)], 1),
}


def extractor_runs(engine=None):
    """Each of EXTRACTOR_RUNS, all in one session: (folder, its end's dump, its stack's
    (size, bytes used) or None)."""
    with harness.Machine(engine=engine) as machine:
        machine.a_folder({folder + ".EXE": program for folder, program in EXTRACTOR_RUNS.items()})
        steps = sum((run_in(folder, folder) + [harness.Machine.stack_depth(folder)]
                     for folder in EXTRACTOR_RUNS), [])
        machine.run(steps, ANY_KEY * len(EXTRACTOR_RUNS), limit=120)
        return [(folder, machine.read_dump(folder), machine.read_stack_depth(folder))
                for folder in EXTRACTOR_RUNS]


def installer_runs(engine=None):
    """Each of INSTALLER_RUNS, in a session of its own: (name, its end's dump, its stack's
    (size, bytes used) or None)."""
    found = []
    for name, (files, typed) in INSTALLER_RUNS.items():
        with harness.Machine(engine=engine) as machine:
            machine.a_image(files)
            machine.run(["A:", "INSTALL", harness.Machine.dump(name), harness.Machine.stack_depth(name)],
                        typed)
            found.append((name, machine.read_dump(name), machine.read_stack_depth(name)))
    return found


class StackDepth(unittest.TestCase):
    def assertHalfUntouched(self, found):
        self.assertIsNotNone(found, "no stack floor left in memory")
        size, deepest = found
        self.assertLessEqual(deepest, size // 2, "%d of %d bytes used" % (deepest, size))

    def test_each_extractor_run_leaves_half_the_stack_untouched(self):
        for folder, end, found in extractor_runs():
            with self.subTest(folder):
                self.assertEqual(end.exit_type, 0)
                self.assertHalfUntouched(found)

    def test_each_installer_run_leaves_half_the_stack_untouched(self):
        for name, end, found in installer_runs():
            with self.subTest(name):
                self.assertEqual((end.exit_type, end.exit_code), (0, 0), "normal end, exit code 0")
                self.assertHalfUntouched(found)


if __name__ == "__main__":
    unittest.main()
