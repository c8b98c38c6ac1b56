"""test_setup.py: the setup run in DOSBox writes the answers into the program file that runs, and the
next start offers the new path in the new colours; what it must not write it leaves alone."""
import os
import unittest

import harness
from harness import ENTER, keys
from scenario import Scenario, edit_path

ANSWERS = ["Done.", "d:\\apps", "2", "n", "", "data", "800000", "23", "78"]
# The area those answers compose, behind it the delivered filler.
ANSWERED_AREA = (b"\xb3".join(b"Done. 2  N DATA 800000  23 78 D:\\APPS".split(b" ")) + b"\xb3").ljust(120) + b"1234567890"
CTRL_C = 0x2E03


class SetupThenSecondStart(Scenario):
    files = {"INSTALL.COM": harness.program()}
    steps = ["A:", "INSTALL", harness.Machine.dump("SETUP"),
             "INSTALL", harness.Machine.dump("SECOND")]
    typed = edit_path("setup") + [k for a in ANSWERS for k in keys(a, ENTER)] + keys(ENTER, "n")

    def written(self):
        return harness.read_image(self.machine.image, "INSTALL.COM")

    def test_area_holds_the_answers(self):
        self.assertEqual(harness.config_area(self.written()), ANSWERED_AREA)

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


class SetupPatchesTheProgramThatRuns(Scenario):
    """A:INSTALL started from C:\\OTHER, which holds an older INSTALL.COM, then a renamed copy
    NEWSETUP.COM started in C:\\DIST beside an older INSTALL.COM: each run patches the file DOS
    started, and the INSTALL.COM of the current directory stays as it was."""
    files = {"INSTALL.COM": harness.program()}
    steps = ["C:", "CD \\OTHER", "A:\\INSTALL", harness.Machine.dump("OTHER"),
             "CD \\DIST", "NEWSETUP", harness.Machine.dump("RENAMED")]
    typed = (edit_path("SETUP") + [k for a in ANSWERS for k in keys(a, ENTER)]) * 2

    @classmethod
    def older(cls):
        return harness.configured(DefaultPath="C:\\OLD", CompletionMessage="Old.")

    @classmethod
    def prepare(cls, machine):
        for folder, files in {"OTHER": {"INSTALL.COM": cls.older()},
                              "DIST": {"INSTALL.COM": cls.older(), "NEWSETUP.COM": harness.program()}}.items():
            os.mkdir(machine.c_path(folder))
            for name, data in files.items():
                with open(machine.c_path(folder, name), "wb") as f:
                    f.write(data)

    def c_file(self, *parts):
        with open(self.machine.c_path(*parts), "rb") as f:
            return f.read()

    def test_the_program_that_ran_holds_the_answers(self):
        for name in ("OTHER", "RENAMED"):
            with self.subTest(name):
                self.assertEndedWithZero(self.dump(name))
                self.assertOnScreen(self.dump(name), "Installation Setup Completed!")
        self.assertEqual(harness.config_area(harness.read_image(self.machine.image, "INSTALL.COM")),
                         ANSWERED_AREA)
        self.assertEqual(harness.config_area(self.c_file("DIST", "NEWSETUP.COM")), ANSWERED_AREA)

    def test_every_other_file_as_it_was(self):
        self.assertEqual(harness.image_names(self.machine.image), ["INSTALL.COM"])
        self.assertEqual(self.machine.c_names(), ["DIST", "OTHER"])
        self.assertEqual(self.machine.c_names("OTHER"), ["INSTALL.COM"])
        self.assertEqual(self.machine.c_names("DIST"), ["INSTALL.COM", "NEWSETUP.COM"])
        self.assertEqual(self.c_file("OTHER", "INSTALL.COM"), self.older())
        self.assertEqual(self.c_file("DIST", "INSTALL.COM"), self.older())


class SetupUnderDos2(Scenario):
    """DOS 2 records no program path: A:\\INSTALL started from C:\\DIST, which holds a copy of the
    same bytes, patches that copy (by its bytes it is the program that runs: DOS 2 tells no more),
    and the one on A: stays as it was."""
    machine_options = {"dos": "2.11"}
    files = {"INSTALL.COM": harness.program()}
    steps = ["C:", "CD \\DIST", "A:\\INSTALL", harness.Machine.dump("END")]
    typed = edit_path("SETUP") + [k for a in ANSWERS for k in keys(a, ENTER)]

    @classmethod
    def prepare(cls, machine):
        os.mkdir(machine.c_path("DIST"))
        with open(machine.c_path("DIST", "INSTALL.COM"), "wb") as f:
            f.write(harness.program())

    def test_the_current_directory_s_install_com_is_patched(self):
        self.assertOnScreen(self.dump(), "Installation Setup Completed!")
        with open(self.machine.c_path("DIST", "INSTALL.COM"), "rb") as f:
            self.assertEqual(harness.config_area(f.read()), ANSWERED_AREA)
        self.assertEqual(self.machine.c_names("DIST"), ["INSTALL.COM"])
        self.assertEqual(harness.read_image(self.machine.image, "INSTALL.COM"), harness.program())


class SetupUnderDos2BesideAnotherProduct(Scenario):
    """DOS 2 records no program path: A:INSTALL started from C:\\DIST, which holds another
    product's configured INSTALL.COM, finds that it is not its own file and writes neither."""
    machine_options = {"dos": "2.11"}
    files = {"INSTALL.COM": harness.program()}
    steps = ["C:", "CD \\DIST", "A:INSTALL", harness.Machine.dump("END")]
    typed = edit_path("SETUP") + [k for a in ANSWERS for k in keys(a, ENTER)]

    @classmethod
    def other(cls):
        return harness.configured(DefaultPath="C:\\OTHER", CompletionMessage="Other.")

    @classmethod
    def prepare(cls, machine):
        os.mkdir(machine.c_path("DIST"))
        with open(machine.c_path("DIST", "INSTALL.COM"), "wb") as f:
            f.write(cls.other())

    def test_failed_with_its_reason_and_nothing_written(self):
        end = self.dump()
        self.assertEndedWithZero(end)
        self.assertOnScreen(end, "Installation Setup Failed!")
        self.assertOnScreen(end, "Nothing was written to INSTALL.COM, which is not this program:")
        self.assertOnScreen(end, "under DOS 2, start setup in the directory that holds its INSTALL.COM.")
        self.assertNotOnScreen(end, "Setup Completed!")
        with open(self.machine.c_path("DIST", "INSTALL.COM"), "rb") as f:
            self.assertEqual(f.read(), self.other())
        self.assertEqual(self.machine.c_names(), ["DIST"])
        self.assertEqual(self.machine.c_names("DIST"), ["INSTALL.COM"])
        self.assertEqual(harness.image_names(self.machine.image), ["INSTALL.COM"])
        self.assertEqual(harness.read_image(self.machine.image, "INSTALL.COM"), harness.program())


class SetupWithEnterAtEveryQuestion(Scenario):
    """Enter at each of the nine questions asked: every field empty, which the next start reads as
    an empty offered path in colour 7."""
    files = {"INSTALL.COM": harness.program()}
    steps = ["A:", "INSTALL", harness.Machine.dump("SETUP"), "INSTALL", harness.Machine.dump("SECOND")]
    typed = edit_path("SETUP") + keys(ENTER) * 9 + keys(ENTER)

    def test_empty_fields_written(self):
        setup = self.dump("SETUP")
        self.assertEndedWithZero(setup)
        self.assertOnScreen(setup, "Installation Setup Completed!")
        self.assertNotOnScreen(setup, "Not stored")
        area = harness.config_area(harness.read_image(self.machine.image, "INSTALL.COM"))
        self.assertEqual(area, (b"\xb3" * 10).ljust(120) + b"1234567890")

    def test_second_start_offers_nothing_in_colour_7(self):
        second = self.dump("SECOND")
        self.assertEndedWithZero(second)
        self.assertEqual(second.attribute(1, 1), 7)
        self.assertTrue(second.row(11).startswith(" PRESS ENTER to ACCEPT:"), second.row(11))


class SetupOnAWriteProtectedDisk(Scenario):
    """The distribution disk mounted read-only, where a write reports success and keeps nothing:
    setup reads the area back, finds it unchanged and says it failed."""
    floppy_read_only = True
    files = {"INSTALL.COM": harness.program()}
    steps = ["A:", "INSTALL", harness.Machine.dump("END")]
    typed = edit_path("SETUP") + [k for a in ANSWERS for k in keys(a, ENTER)]

    def test_failed_and_nothing_written(self):
        end = self.dump()
        self.assertEndedWithZero(end)
        self.assertOnScreen(end, "Installation Setup Failed!")
        self.assertOnScreen(end, "The new configuration did not arrive whole in A:\\INSTALL.COM.")
        self.assertNotOnScreen(end, "Setup Completed!")
        self.assertEqual(harness.read_image(self.machine.image, "INSTALL.COM"), harness.program())
        self.assertEqual(harness.image_names(self.machine.image), ["INSTALL.COM"])
        self.assertEqual(self.machine.c_names(), [])


class SetupAsksAgain(Scenario):
    """The answers the installation would misread (a disk count of -1 or 40000, an archive
    QXPACKS.EXE or COM over two disks, whose COM2 is a device, a space of 3000000000, colours 256
    and 512) are asked again, and what is answered then is stored."""
    files = {"INSTALL.COM": harness.program()}
    steps = ["A:", "INSTALL", harness.Machine.dump("END")]
    answers = ["Done.", "d:\\apps", "-1", "40000", "2", "n", "", "qxpacks.exe", "com", "data", "3000000000",
               "800000", "256", "23", "512", "78"]
    typed = edit_path("SETUP") + [k for a in answers for k in keys(a, ENTER)]

    def test_the_answers_given_again_are_stored(self):
        end = self.dump()
        self.assertOnScreen(end, "Not stored: A colour is a number up to 255, the text unlike the background.")
        self.assertOnScreen(end, "Not stored: With several disks the disk number goes behind: no extension.")
        self.assertOnScreen(end, "Not stored: That is the name of a DOS device, which DOS would open instead.")
        self.assertOnScreen(end, "Installation Setup Completed!")
        self.assertEqual(harness.config_area(harness.read_image(self.machine.image, "INSTALL.COM")),
                         ANSWERED_AREA)


# Answers that ask all ten questions.
ALL_TEN = ["Done.", "d:\\apps", "2", "n", "go", "y", "data", "800000", "23", "78"]
KEEPS_CTRL_C = harness.engine_class().line_input_keeps_ctrl_c


def ctrl_c_at(question):
    """The keys of a setup run with Ctrl-C typed into the answer to `question` (from 0); Enter
    behind it where the line input goes on."""
    answered = [k for a in ALL_TEN[:question] for k in keys(a, ENTER)]
    rest = keys(ALL_TEN[question][1:], ENTER) if KEEPS_CTRL_C else []
    return edit_path("SETUP") + answered + keys(ALL_TEN[question][:1], CTRL_C) + rest


class CtrlCAtEachQuestion(Scenario):
    """Ctrl-C typed into each of the ten questions in turn: where the engine's line input keeps it
    as the byte 03h (DOSBox 0.74), setup ends itself; elsewhere DOS ends the program. Either way
    nothing is written."""
    files = {"INSTALL.COM": harness.program()}
    steps = [line for q in range(len(ALL_TEN)) for line in ("A:\\INSTALL", harness.Machine.dump("Q%d" % q))]
    typed = [k for q in range(len(ALL_TEN)) for k in ctrl_c_at(q)]
    limit = 60

    def test_each_ends_with_nothing_written(self):
        for q in range(len(ALL_TEN)):
            with self.subTest(question=q + 1):
                end = self.dump("Q%d" % q)
                if KEEPS_CTRL_C:
                    self.assertEndedWithZero(end)
                    self.assertOnScreen(end, "Installation Setup Canceled!")
                else:
                    self.assertIn("^C", end.text())   # DOS's echo as it ends the program
                self.assertNotOnScreen(end, "Setup Completed!")
                self.assertNotOnScreen(end, "Setup Failed!")
        self.assertEqual(harness.read_image(self.machine.image, "INSTALL.COM"), harness.program())
        self.assertEqual(harness.image_names(self.machine.image), ["INSTALL.COM"])
        self.assertEqual(self.machine.c_names(), [])


if __name__ == "__main__":
    unittest.main()
