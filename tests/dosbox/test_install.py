"""test_install.py: installations from drive A: in DOSBox, with our archive stand-in or by COPY."""
import unittest

import harness
from harness import ENTER, PAUSE, keys
from scenario import Scenario, edit_path

PRODUCT = {"README.TXT": b"QX demo product\r\n", "QX.DAT": bytes(range(256)) * 8,
           "GO.BAT": b"@echo off\r\necho started> STARTED.TXT\r\n"}


class DeliveredConfiguration(Scenario):
    """Started as A:INSTALL, Enter accepts C:\\QX, y confirms: the archive unpacks into C:\\QX and
    the DOS prompt is left there."""
    files = {"INSTALL.COM": harness.program(), "QXPACKS.EXE": harness.archive(PRODUCT)}
    steps = ["A:", "INSTALL", harness.Machine.dump("END")]
    typed = keys(ENTER, "y")

    def test_product_unpacked_into_target(self):
        self.assertEqual(self.machine.c_names(), ["QX"])
        self.assertEqual(self.machine.c_names("QX"), sorted(PRODUCT))
        for name, data in PRODUCT.items():
            with open(self.machine.c_path("QX", name), "rb") as f:
                self.assertEqual(f.read(), data, name)

    def test_prompt_left_in_target_with_nothing_typed(self):
        end = self.dump()
        self.assertEndedWithZero(end)
        self.assertEqual(end.directory, "C:\\QX")
        self.assertEqual(end.typeahead(), [])

    def test_dialogue_on_screen(self):
        end = self.dump()
        self.assertEqual(end.row(11).rstrip(), " PRESS ENTER to ACCEPT: C:\\QX")
        for line in (" IS THIS CORRECT?  <Y/N> - C:\\QX", "Installation Completed!",
                     "Type GO (and press ENTER) to start..."):
            self.assertOnScreen(end, line)


class ExecuteStuff(Scenario):
    """The keystrokes GO and Enter wait when the installer ends; a DOS prompt started behind it
    reads them and runs the batch file that the archive unpacked."""
    files = {"INSTALL.COM": harness.configured(StuffText="GO", ExecuteStuff="Y"),
             "QXPACKS.EXE": harness.archive(PRODUCT)}
    steps = ["A:", "INSTALL", harness.Machine.dump("END"), "COMMAND", harness.Machine.dump("AFTER")]
    typed = keys(ENTER, "y", "EXIT", ENTER)     # EXIT leaves the prompt after GO has run

    def test_keys_wait_in_the_ring(self):
        end = self.dump()
        self.assertEndedWithZero(end)
        self.assertEqual([k & 0xFF for k in end.typeahead()], [ord("G"), ord("O"), 13])

    def test_batch_file_ran_at_the_prompt_in_target(self):
        with open(self.machine.c_path("QX", "STARTED.TXT"), "rb") as f:
            self.assertEqual(f.read().strip(), b"started")
        self.assertEqual(self.dump("AFTER").typeahead(), [])


def disk_archive(n):
    return harness.archive({"D%d.TXT" % n: b"disk %d\r\n" % n})


class ThreeDisksWithArchive(Scenario):
    """DiskCount 3 and ArchiveName DATA run A:\\DATA1, A:\\DATA2 and A:\\DATA3, a key between."""
    files = dict({"INSTALL.COM": harness.configured(DiskCount="3", ArchiveName="DATA")},
                 **{"DATA%d.COM" % n: disk_archive(n) for n in (1, 2, 3)})
    steps = ["A:", "INSTALL", harness.Machine.dump("END")]
    typed = keys(ENTER, "y", ENTER, ENTER)

    def test_each_disk_unpacked(self):
        self.assertEqual(self.machine.c_names("QX"), ["D1.TXT", "D2.TXT", "D3.TXT"])
        with open(self.machine.c_path("QX", "D3.TXT"), "rb") as f:
            self.assertEqual(f.read(), b"disk 3\r\n")

    def test_disk_prompts_and_end(self):
        end = self.dump()
        self.assertEndedWithZero(end)
        for line in ("Insert DISK 2 then press ENTER.", "Insert DISK 3 then press ENTER.",
                     "Installation Completed!"):
            self.assertOnScreen(end, line)
        self.assertNotOnScreen(end, "Insert DISK 4")
        self.assertEqual(end.directory, "C:\\QX")
        self.assertEqual(end.typeahead(), [])


def copy_disk(n):
    return {"P%d.TXT" % n: b"piece %d\r\n" % n}


class ThreeDisksByCopy(Scenario):
    """An empty ArchiveName copies every file of each disk; the test changes the disk while the
    installer waits at 'Insert DISK n'."""
    floppy_folder = True
    files = dict({"INSTALL.COM": harness.configured(DiskCount="3", ArchiveName="")}, **copy_disk(1))
    steps = ["A:", "INSTALL", harness.Machine.dump("END")]
    typed = keys(ENTER, "y", PAUSE, ENTER, PAUSE, ENTER)

    @classmethod
    def prepare(cls, machine):
        cls.seen_at_pause = []

    @classmethod
    def on_pause(cls, machine, n):
        cls.seen_at_pause.append(machine.c_names("QX"))
        machine.put_floppy(copy_disk(n + 1))

    def test_disk_changed_while_waiting(self):
        self.assertEqual(self.seen_at_pause, [["INSTALL.COM", "P1.TXT"],
                                              ["INSTALL.COM", "P1.TXT", "P2.TXT"]])

    def test_every_disk_copied(self):
        self.assertEqual(self.machine.c_names("QX"), ["INSTALL.COM", "P1.TXT", "P2.TXT", "P3.TXT"])
        with open(self.machine.c_path("QX", "P2.TXT"), "rb") as f:
            self.assertEqual(f.read(), b"piece 2\r\n")

    def test_ends_in_target(self):
        end = self.dump()
        self.assertEndedWithZero(end)
        self.assertOnScreen(end, "Insert DISK 3 then press ENTER.")
        self.assertOnScreen(end, "Installation Completed!")
        self.assertEqual(end.directory, "C:\\QX")


class RefusedConfirmation(Scenario):
    """Any key but y at the confirmation: an empty line, the end, nothing changed."""
    files = {"INSTALL.COM": harness.program(), "QXPACKS.EXE": harness.archive(PRODUCT)}
    steps = ["A:", "INSTALL", harness.Machine.dump("END")]
    typed = keys(ENTER, "n")

    def test_nothing_installed(self):
        end = self.dump()
        self.assertEndedWithZero(end)
        self.assertEqual(self.machine.c_names(), [])
        self.assertEqual(end.directory, "A:\\")
        self.assertEqual(end.row(12).rstrip(), " IS THIS CORRECT?  <Y/N> - C:\\QX")
        self.assertEqual(end.cursor, (14, 1))
        self.assertNotOnScreen(end, "Installation")


class InvalidDrive(Scenario):
    """A drive that does not exist gives no free space: the run is canceled."""
    files = {"INSTALL.COM": harness.program(), "QXPACKS.EXE": harness.archive(PRODUCT)}
    steps = ["A:", "INSTALL", harness.Machine.dump("END")]
    typed = edit_path("Q:\\QX") + keys("y")

    def test_canceled_with_space_message(self):
        end = self.dump()
        self.assertCanceled(end)
        self.assertOnScreen(end, " ERROR!  Disk invalid or requires 500000 bytes to install!")
        self.assertEqual(self.machine.c_names(), [])
        self.assertEqual(end.directory, "A:\\")


class WrongForm(Scenario):
    """In copy mode, a path without ':\\' at positions 2 and 3, one holding a redirection
    character, and one too long for the copy command (114 characters) get the form message;
    nothing is asked or changed."""
    files = {"INSTALL.COM": harness.configured(ArchiveName="")}
    paths = {"PLAIN": "C:QX", "PIPE": "C:\\QX>NUL", "LONG": "C:\\" + "A" * 111}
    steps = ["A:"] + [line for name in paths for line in ("INSTALL", harness.Machine.dump(name))]
    typed = [k for path in paths.values() for k in edit_path(path)]

    def test_form_message_and_nothing_changed(self):
        for name in self.paths:
            with self.subTest(name):
                end = self.dump(name)
                self.assertEndedWithZero(end)
                self.assertOnScreen(end, " ERROR!  Enter DRIVE\\FILENAME.  Ex: C:\\DIR")
                self.assertNotOnScreen(end, "IS THIS CORRECT?")
        self.assertEqual(self.machine.c_names(), [])


class InterpreterCannotStart(Scenario):
    """With no COMSPEC, or one naming a missing file, no disk can be installed: the run is
    canceled, not reported as completed."""
    files = {"INSTALL.COM": harness.program(), "QXPACKS.EXE": harness.archive(PRODUCT)}
    steps = ["A:", "SET COMSPEC=", "INSTALL", harness.Machine.dump("UNSET"),
             "SET COMSPEC=Z:\\MISSING.COM", "INSTALL", harness.Machine.dump("MISSING"),
             "SET COMSPEC=Z:\\COMMAND.COM"]
    typed = keys(ENTER, "y", ENTER, "y")

    def test_canceled_and_nothing_installed(self):
        for name in ("UNSET", "MISSING"):
            with self.subTest(name):
                end = self.dump(name)
                self.assertCanceled(end)
        self.assertEqual(self.machine.c_names("QX"), [])


class TargetCannotBeEntered(Scenario):
    """A target under a user's file can be neither made nor entered: the archive is not run (it
    would unpack wherever the current directory happens to be), the run is canceled and the file
    is left as it was."""
    files = {"INSTALL.COM": harness.program(), "QXPACKS.EXE": harness.archive(PRODUCT)}
    steps = ["A:", "INSTALL", harness.Machine.dump("END")]
    typed = edit_path("C:\\NO\\QX") + keys("y")

    @classmethod
    def prepare(cls, machine):
        with open(machine.c_path("NO"), "wb") as f:
            f.write(b"the user's own")

    def test_canceled_before_the_archive(self):
        end = self.dump()
        self.assertCanceled(end)
        self.assertOnScreen(end, " ERROR!  Cannot change to C:\\NO\\QX")
        self.assertNotOnScreen(end, "README.TXT")
        self.assertEqual(self.machine.c_names(), ["NO"])
        with open(self.machine.c_path("NO"), "rb") as f:
            self.assertEqual(f.read(), b"the user's own")


class CopyStartedFromAnotherDrive(Scenario):
    """Copy mode started as a:install from C:\\, as DOS users are told: the files of the floppy
    arrive, none of C:'s."""
    files = dict({"INSTALL.COM": harness.configured(ArchiveName="")}, **copy_disk(1))
    steps = ["C:", "CD \\", "A:INSTALL", harness.Machine.dump("END")]
    typed = keys(ENTER, "y")

    @classmethod
    def prepare(cls, machine):
        with open(machine.c_path("AUTOEXEC.BAT"), "wb") as f:
            f.write(b"@echo the user's own\r\n")

    def test_floppy_files_only(self):
        self.assertEqual(self.machine.c_names("QX"), ["INSTALL.COM", "P1.TXT"])
        self.assertEqual(self.machine.c_names(), ["AUTOEXEC.BAT", "QX"])

    def test_completed(self):
        end = self.dump()
        self.assertEndedWithZero(end)
        self.assertOnScreen(end, "Installation Completed!")


class TargetMadeLevelByLevel(Scenario):
    """C:\\GAMES\\SF with no C:\\GAMES: both levels are made and the product unpacks into SF."""
    files = {"INSTALL.COM": harness.program(), "QXPACKS.EXE": harness.archive(PRODUCT)}
    steps = ["A:", "INSTALL", harness.Machine.dump("END")]
    typed = edit_path("C:\\GAMES\\SF") + keys("y")

    def test_installed_into_the_second_level(self):
        self.assertEqual(self.machine.c_names("GAMES", "SF"), sorted(PRODUCT))
        end = self.dump()
        self.assertEndedWithZero(end)
        self.assertOnScreen(end, "Installation Completed!")
        self.assertEqual(end.directory, "C:\\GAMES\\SF")


class WrongDiskAskedAgain(Scenario):
    """Disk 1 still in the drive at 'Insert DISK 2': the installer says DATA2 is not on it and asks
    again; the right disk, put in while it waits, then completes the installation."""
    floppy_folder = True
    files = {"INSTALL.COM": harness.configured(DiskCount="2", ArchiveName="DATA"), "DATA1.COM": disk_archive(1)}
    steps = ["A:", "INSTALL", harness.Machine.dump("END")]
    typed = keys(ENTER, "y", PAUSE, ENTER, PAUSE, ENTER)

    @classmethod
    def on_pause(cls, machine, n):
        if n == 2:
            machine.put_floppy({"DATA2.COM": disk_archive(2)})

    def test_both_disks_unpacked(self):
        self.assertEqual(self.machine.c_names("QX"), ["D1.TXT", "D2.TXT"])

    def test_asked_again_then_completed(self):
        end = self.dump()
        self.assertEndedWithZero(end)
        self.assertOnScreen(end, " ERROR!  A:\\DATA2 is not on this disk.")
        prompts = [row for row in end.screen() if row.startswith("Insert DISK 2 then press ENTER.")]
        self.assertEqual(len(prompts), 2)
        self.assertOnScreen(end, "Installation Completed!")


class ConcatenationRefused(Scenario):
    """In copy mode C:\\A+B once made COPY truncate every file of A:. It is refused before anything
    runs, and the floppy stays byte for byte as it was."""
    files = dict({"INSTALL.COM": harness.configured(ArchiveName="")}, **copy_disk(1))
    steps = ["A:", "INSTALL", harness.Machine.dump("END")]
    typed = edit_path("C:\\A+B") + keys("y")
    before = None

    @classmethod
    def prepare(cls, machine):
        with open(machine.image, "rb") as f:
            cls.before = f.read()

    def test_refused_with_its_reason(self):
        end = self.dump()
        self.assertEndedWithZero(end)
        self.assertOnScreen(end, " ERROR!  Enter DRIVE\\FILENAME.  Ex: C:\\DIR")
        self.assertOnScreen(end, " Names hold no spaces, control keys or + , ; = [ ] / \" * ? : < > |")
        self.assertNotOnScreen(end, "Installation")

    def test_nothing_changed(self):
        with open(self.machine.image, "rb") as f:
            self.assertEqual(f.read(), self.before)
        self.assertEqual(self.machine.c_names(), [])


if __name__ == "__main__":
    unittest.main()
