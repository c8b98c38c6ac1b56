"""test_same_directory.py: the directory the files come from under a second name (its folder mounted
again, which is what the engines' SUBST makes: the true names differ) refused as
the target in both modes; the floppy's root refused when the program runs from a folder of it; an
installation from C:\\ that completes; and an interpreter that runs no command, which once sent the
archive's files onto the floppy. Every drive is looked at afterwards."""
import os

import harness
from harness import ENTER, keys
from scenario import Scenario, edit_path

IN_SOURCE = " ERROR!  The target lies where the files come from."
ON_DISKS_DRIVE = " ERROR!  The target is on the drive of the disks."
PRODUCT = {"README.TXT": b"the product's\r\n", "QX.DAT": b"product\r\n" * 20}
ENDS_WITH_1 = b"\xB8\x01\x4C\xCD\x21"        # mov ax, 4C01h; int 21h: no command run


def archive_disk():
    """An archive-mode disk whose archive would replace the disk's own README.TXT."""
    return {"INSTALL.COM": harness.program(), "QXPACKS.EXE": harness.archive(PRODUCT),
            "README.TXT": b"the disk's own\r\n"}


def copy_disk():
    return {"INSTALL.COM": harness.configured(ArchiveName=""), "P1.TXT": b"piece 1\r\n" * 50}


def host_files(folder):
    """{relative path: bytes} of every file below a host folder."""
    found = {}
    for top, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(top, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, folder)] = f.read()
    return found


class OnEveryDrive(Scenario):
    """Keeps what drives A: and C: held before the run, to compare with after it."""
    floppy_folder = True

    @classmethod
    def prepare(cls, machine):
        cls.place(machine)
        cls.before = {"A": host_files(machine.floppy), "C": host_files(machine.c)}

    @classmethod
    def place(cls, machine):
        pass

    def assertNothingLost(self):
        """Every file of A: and C: still there with its bytes; none made where a refusal stops."""
        after = {"A": host_files(self.machine.floppy), "C": host_files(self.machine.c)}
        for drive, files in self.before.items():
            for name, data in files.items():
                self.assertEqual(after[drive].get(name), data, "%s:\\%s" % (drive, name))
        for drive, files in after.items():
            self.assertFalse([name for name in files if "QXPROBE" in name], drive)
        return after


class SourceUnderASecondName(OnEveryDrive):
    """C:\\DIST holds the disk; E: is a second name of it, INSTALL started from E:, the target typed
    C:\\DIST: refused, where a copy once cut both files to nothing."""
    files = {}
    typed = edit_path("C:\\DIST") + keys("y")
    disk = staticmethod(copy_disk)

    @classmethod
    def place(cls, machine):
        os.mkdir(machine.c_path("DIST"))
        for name, data in cls.disk().items():
            with open(machine.c_path("DIST", name), "wb") as f:
                f.write(data)
        second = harness.engine_class().second_name("E", machine.c_path("DIST"), "C:\\DIST")
        cls.steps = [second, "E:", "INSTALL", harness.Machine.dump("END")]

    def test_refused_and_every_file_kept(self):
        end = self.dump()
        self.assertCanceled(end)
        self.assertOnScreen(end, IN_SOURCE)
        after = self.assertNothingLost()
        self.assertEqual(after, self.before)


class SourceUnderASecondNameByArchive(SourceUnderASecondName):
    """The same in archive mode, where the archive once overwrote the distribution's README.TXT
    and said 'Installation Completed!'."""
    disk = staticmethod(archive_disk)


class FloppyRootFromAFolderOfIt(OnEveryDrive):
    """A:\\SETUP\\INSTALL.COM with the archive in A:\\ beside the disk's README.TXT; typed A:\\: the
    drive the disks come from is removable, so no folder of it is a target."""
    typed = edit_path("A:\\") + keys("y")
    steps = ["A:", "CD \\SETUP", "INSTALL", harness.Machine.dump("END")]

    @classmethod
    def setUpClass(cls):
        disk = archive_disk()
        cls.files = {"QXPACKS.EXE": disk.pop("QXPACKS.EXE"), "README.TXT": disk.pop("README.TXT")}
        cls.setup_files = disk
        super().setUpClass()

    @classmethod
    def place(cls, machine):
        os.mkdir(os.path.join(machine.floppy, "SETUP"))
        for name, data in cls.setup_files.items():
            with open(os.path.join(machine.floppy, "SETUP", name), "wb") as f:
                f.write(data)

    def test_refused_and_the_disk_kept(self):
        end = self.dump()
        self.assertCanceled(end)
        self.assertOnScreen(end, ON_DISKS_DRIVE)
        self.assertEqual(self.assertNothingLost(), self.before)


class FromTheRootOfC(OnEveryDrive):
    """The disk's files in C:\\, the usual way in DOSBox, INSTALL from there: the offered C:\\QX
    installs, a folder inside the source being no loss."""
    typed = keys(ENTER, "y")
    steps = ["C:", "CD \\", "INSTALL", harness.Machine.dump("END")]
    disk = staticmethod(archive_disk)

    @classmethod
    def place(cls, machine):
        cls.disk_files = cls.disk()
        for name, data in cls.disk_files.items():
            with open(machine.c_path(name), "wb") as f:
                f.write(data)

    def expected(self):
        return PRODUCT

    def test_installed_and_every_file_kept(self):
        end = self.dump()
        self.assertEndedWithZero(end)
        self.assertOnScreen(end, "Installation Completed!")
        self.assertEqual(end.directory, "C:\\QX")
        after = self.assertNothingLost()
        self.assertEqual({name[3:]: data for name, data in after["C"].items() if name.startswith("QX" + os.sep)},
                         self.expected())


class FromTheRootOfCByCopy(FromTheRootOfC):
    disk = staticmethod(copy_disk)

    def expected(self):
        return self.disk_files


class InterpreterRunsNoCommand(OnEveryDrive):
    """COMSPEC names a program that ends at once with code 1: the drive change it was to make is
    made through DOS, and the archive unpacks into C:\\QX, not onto the floppy."""
    files = archive_disk()
    typed = keys(ENTER, "y")
    steps = ["A:", "SET COMSPEC=D:\\BAD.COM", "INSTALL", harness.Machine.dump("END")]

    @classmethod
    def place(cls, machine):
        with open(os.path.join(machine.d, "BAD.COM"), "wb") as f:
            f.write(ENDS_WITH_1)

    def test_product_in_the_target_and_the_disk_kept(self):
        end = self.dump()
        self.assertEndedWithZero(end)
        self.assertOnScreen(end, "Installation Completed!")
        self.assertEqual(end.directory, "C:\\QX")
        after = self.assertNothingLost()
        self.assertEqual(after["A"], self.before["A"])
        self.assertEqual(self.machine.c_names("QX"), sorted(PRODUCT))
        for name, data in PRODUCT.items():
            with open(self.machine.c_path("QX", name), "rb") as f:
                self.assertEqual(f.read(), data, name)


class FromTheRootOfCUnderDos211(FromTheRootOfC):
    """DOS 2 gives no program path: the current directory C:\\ is the source, and C:\\QX installs."""
    machine_options = {"dos": "2.11"}
