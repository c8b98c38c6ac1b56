"""test_setup.py: the setup run in DOSBox writes the answers into A:INSTALL.COM itself, and the next
start offers the new path in the new colours."""
import unittest

import harness
from harness import ENTER, keys
from scenario import Scenario, edit_path

ANSWERS = ["Done.", "d:\\apps", "2", "n", "", "data", "800000", "23", "78"]


class SetupThenSecondStart(Scenario):
    files = {"INSTALL.COM": harness.program()}
    steps = ["A:", "INSTALL", harness.Machine.dump("SETUP"), "INSTALL", harness.Machine.dump("SECOND")]
    typed = edit_path("setup") + [k for a in ANSWERS for k in keys(a, ENTER)] + keys(ENTER, "n")

    def written(self):
        return harness.read_image(self.machine.image, "INSTALL.COM")

    def test_area_holds_the_answers(self):
        text = b"\xb3".join(b"Done. 2  N DATA 800000  23 78 D:\\APPS".split(b" ")) + b"\xb3"
        self.assertEqual(harness.config_area(self.written()), text.ljust(120) + b"1234567890")

    def test_nothing_else_changed(self):
        before, after = harness.program(), self.written()
        self.assertEqual(len(after), len(before))
        start = len(before) - harness.BLOCK_SIZE + harness.AREA_OFFSET
        end = start + harness.AREA_SIZE
        self.assertEqual(after[:start], before[:start])
        self.assertEqual(after[end:], before[end:])

    def test_questions_and_completion(self):
        setup = self.dump("SETUP")
        self.assertEndedWithZero(setup)
        for line in ("Enter install completion message:", "Enter default prompt: d:\\apps",
                     "Number of disks: 2", "Exit in installation directory? <Y/N> n",
                     "Stuff keyboard buffer with:", "If executable archive enter filename: data",
                     "Disk space needed to install: 800000", "Background color: 23",
                     "Hi-lite color: 78", "Installation Setup Completed!"):
            self.assertOnScreen(setup, line)
        self.assertNotOnScreen(setup, "Execute buffer?")

    def test_second_start_offers_new_path_and_colours(self):
        second = self.dump("SECOND")
        self.assertEndedWithZero(second)
        self.assertEqual(second.row(11).rstrip(), " PRESS ENTER to ACCEPT: D:\\APPS")
        self.assertEqual(second.attribute(1, 1), 23)
        self.assertEqual(second.attribute(25, 80), 23)
        self.assertEqual({second.attribute(row, 2) for row in (5, 6, 7, 8)}, {78})


class SetupWithoutProgramFile(Scenario):
    """Setup answered where the current directory holds no INSTALL.COM: nothing is written
    anywhere, and completion is not reported."""
    files = {"INSTALL.COM": harness.program()}
    steps = ["C:", "A:\\INSTALL", harness.Machine.dump("END")]
    typed = edit_path("SETUP") + [k for a in ANSWERS for k in keys(a, ENTER)]

    def test_nothing_written_nothing_claimed(self):
        end = self.dump()
        self.assertEndedWithZero(end)
        self.assertNotOnScreen(end, "Setup Completed!")
        self.assertEqual(self.machine.c_names(), [])
        self.assertEqual(harness.read_image(self.machine.image, "INSTALL.COM"), harness.program())


if __name__ == "__main__":
    unittest.main()
