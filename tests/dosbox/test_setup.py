"""test_setup.py: the setup run in DOSBox writes the answers into A:INSTALL.COM itself, and the next
start offers the new path in the new colours."""
import os
import unittest

import harness
from harness import ENTER, keys
from scenario import Scenario, edit_path

ANSWERS = ["Done.", "d:\\apps", "2", "n", "", "data", "800000", "23", "78"]


class SetupThenSecondStart(Scenario):
    files = {"INSTALL.COM": harness.program()}
    steps = ["A:", "INSTALL", harness.Machine.dump("SETUP"),
             "INSTALL", harness.Machine.dump("SECOND")]
    typed = edit_path("setup") + [k for a in ANSWERS for k in keys(a, ENTER)] + keys(ENTER, "n")

    def written(self):
        return harness.read_image(self.machine.image, "INSTALL.COM")

    def test_area_holds_the_answers(self):
        text = b"\xb3".join(b"Done. 2  N DATA 800000  23 78 D:\\APPS".split(b" ")) + b"\xb3"
        self.assertEqual(harness.config_area(self.written()), text.ljust(120) + b"1234567890")

    def test_nothing_else_changed(self):
        before, after = harness.program(), self.written()
        self.assertEqual(len(after), len(before))
        start, end = harness.area_span(before)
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


class SetupRefused(Scenario):
    """Setup where the INSTALL.COM to patch is missing from the current directory, or is 65,536
    bytes or longer: nothing is written anywhere, and completion is not reported. (DOSBox 0.74 and
    DOSBox-X both open a read-only file for writing, on a folder as on an image, so that refusal
    is left to the host tests.)"""
    files = {"INSTALL.COM": harness.program()}
    cases = {"MISSING": "C:\\", "BIG": "C:\\BIG"}
    big = bytes(65536) + harness.program()[-1900:]
    steps = [line for name, folder in cases.items()
             for line in (folder[:2], "CD " + folder, "A:\\INSTALL", harness.Machine.dump(name))]
    typed = (edit_path("SETUP") + [k for a in ANSWERS for k in keys(a, ENTER)]) * len(cases)

    @classmethod
    def prepare(cls, machine):
        os.mkdir(machine.c_path("BIG"))
        with open(machine.c_path("BIG", "INSTALL.COM"), "wb") as f:
            f.write(cls.big)

    def test_nothing_written_nothing_claimed(self):
        for name in self.cases:
            with self.subTest(name):
                end = self.dump(name)
                self.assertEndedWithZero(end)
                self.assertOnScreen(end, "Hi-lite color: 78")
                self.assertNotOnScreen(end, "Setup Completed!")
        self.assertEqual(self.machine.c_names(), ["BIG"])
        self.assertEqual(self.machine.c_names("BIG"), ["INSTALL.COM"])
        with open(self.machine.c_path("BIG", "INSTALL.COM"), "rb") as f:
            self.assertEqual(f.read(), self.big)
        self.assertEqual(harness.read_image(self.machine.image, "INSTALL.COM"), harness.program())


if __name__ == "__main__":
    unittest.main()
