"""test_arrival.py: the disk each ask takes and what arrived from it, in DOSBox: a disk whose label
says it is disk 1 again, the way out at the first 'Insert DISK 2', a copy of 1,201 files, an
archive that brings nothing, a batch archive, and a hidden file in the target that COPY writes
over. Every drive is looked at afterwards."""
import os
import subprocess

import harness
from harness import ENTER, PAUSE, keys
from scenario import Scenario
from test_refusals import ENDS_WITH_4, image_files

DISK1 = {"README.TXT": b"read me\r\n", "P1.TXT": b"piece 1\r\n"}
DISK2 = {"P2.TXT": b"piece 2\r\n"}


def folder_files(folder):
    """{name: bytes} of the files in a host folder."""
    names = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
    result = {}
    for name in names:
        with open(os.path.join(folder, name), "rb") as f:
            result[name] = f.read()
    return result


class CopyScenario(Scenario):
    """A release of two disks by COPY, disk 1 in a floppy folder."""
    floppy_folder = True
    steps = ["A:", "INSTALL", harness.Machine.dump("END")]

    @classmethod
    def setUpClass(cls):
        cls.files = dict({"INSTALL.COM": harness.configured(DiskCount="2", ArchiveName="")}, **DISK1)
        super().setUpClass()

    def assertOnlyDisk1Arrived(self):
        self.assertEqual(folder_files(self.machine.c_path("QX")), dict(DISK1, **{"INSTALL.COM": self.files["INSTALL.COM"]}))
        self.assertEqual(self.machine.c_names(), ["QX"])


class DiskTwoWithDiskOnesLabel(CopyScenario):
    """The drive's label names disk 1 (a folder mounted with the label QXDEMODISK1, which each engine
    gives as a name of its own form) when disk 2's files are put in at 'Insert DISK 2': no file of
    them would replace one of disk 1, but the label says this is no disk 2. Asked again; Esc."""
    floppy_label = "QXDEMODISK1"
    typed = keys(ENTER, "y", PAUSE, ENTER, "\x1b")

    @classmethod
    def on_pause(cls, machine, n):
        machine.put_floppy(DISK2)

    def test_refused_by_its_label(self):
        end = self.dump()
        self.assertCanceled(end)
        self.assertOnScreen(end, " ERROR!  This is not DISK 2.")
        self.assertOnlyDisk1Arrived()
        self.assertEqual(folder_files(self.machine.floppy), DISK2)


class UsersFloppyWithoutLabels(CopyScenario):
    """A folder mounted without a label (DOSBox 0.74 names it A_FLOPPY, which numbers no disk): the
    user's own floppy at 'Insert DISK 2' would replace the product's README.TXT, so it is no disk
    2. Asked again; Esc."""
    typed = keys(ENTER, "y", PAUSE, ENTER, "\x1b")
    users = {"README.TXT": b"the user's notes\r\n", "BUDGET.WK1": b"the user's sums"}

    @classmethod
    def on_pause(cls, machine, n):
        machine.put_floppy(cls.users)

    def test_refused_and_nothing_replaced(self):
        end = self.dump()
        self.assertCanceled(end)
        self.assertOnScreen(end, " ERROR!  This is not DISK 2.")
        self.assertOnlyDisk1Arrived()
        self.assertEqual(folder_files(self.machine.floppy), self.users)


class EscAtTheFirstAsk(CopyScenario):
    """Esc at the first 'Insert DISK 2', disk 2 already in the drive: canceled, nothing of disk 2."""
    typed = keys(ENTER, "y", PAUSE, "\x1b")

    @classmethod
    def on_pause(cls, machine, n):
        machine.put_floppy(DISK2)

    def test_canceled(self):
        self.assertCanceled(self.dump())
        self.assertOnlyDisk1Arrived()


class CtrlCAtTheFirstAsk(EscAtTheFirstAsk):
    """The same with Ctrl-C, which the installer's wait for a key reads as the key 03h."""
    typed = keys(ENTER, "y", PAUSE, "\x03")


class ManyFiles(Scenario):
    """1,201 files of 100 bytes by COPY: every one arrives and is looked for, or the run names
    what did not come; 'Completed' only when all did."""
    floppy_folder = True
    count = 1201
    steps = ["A:", "INSTALL", harness.Machine.dump("END")]
    typed = keys(ENTER, "y")
    limit = 120

    @classmethod
    def setUpClass(cls):
        cls.files = {"F%04d.DAT" % n: bytes([65 + n % 26]) * 100 for n in range(cls.count - 1)}
        cls.files["INSTALL.COM"] = harness.configured(ArchiveName="")
        super().setUpClass()

    def test_completed_only_with_every_file(self):
        end = self.dump()
        arrived = folder_files(self.machine.c_path("QX"))
        missing = sorted(name for name, data in self.files.items() if arrived.get(name) != data)
        if missing:
            self.assertCanceled(end)
            self.assertOnScreen(end, " " + missing[0])
        else:
            self.assertEndedWithZero(end)
            self.assertOnScreen(end, "Installation Completed!")
        self.assertEqual(folder_files(self.machine.floppy), self.files)

    def test_no_name_that_is_not_on_the_disk(self):
        for row in self.dump().screen():
            name = row.strip()
            if row.startswith(" ") and name[:1] == "F" and name.endswith(".DAT"):
                self.assertIn(name, self.files)


class ThousandFiles(ManyFiles):
    """1,000 files, an even count, once canceled over a name that is on no disk."""
    count = 1000


class ArchiveScenario(Scenario):
    """One disk by an archive program of `archive`'s name, with `disk`'s files beside it."""
    steps = ["A:", "INSTALL", harness.Machine.dump("END")]
    typed = keys(ENTER, "y")
    archive = "QXPACKS.COM"
    disk = {}

    @classmethod
    def setUpClass(cls):
        cls.files = dict({"INSTALL.COM": harness.configured(ArchiveName=cls.archive)}, **cls.disk)
        super().setUpClass()

    def assertDiskKept(self):
        self.assertEqual(image_files(self.machine.image), self.files)


class ArchiveThatBringsNothing(ArchiveScenario):
    """A program archive that ends with code 0 and writes nothing: no success."""
    disk = {"QXPACKS.COM": harness.archive({})}

    def test_nothing_arrived(self):
        end = self.dump()
        self.assertCanceled(end)
        self.assertOnScreen(end, " ERROR!  Nothing arrived from A:\\QXPACKS.COM.")
        self.assertEqual(self.machine.c_names("QX"), [])
        self.assertDiskKept()


class BatchArchiveThatFails(ArchiveScenario):
    """A batch archive whose last command ends with code 4 and writes nothing: the interpreter hands
    back that code or 0 (DOSBox's shell ends with 0); either way no success, with the reason."""
    archive = "SETUP"
    disk = {"SETUP.BAT": b"@A:\\FAIL\r\n", "FAIL.COM": ENDS_WITH_4}

    def test_canceled_with_its_reason(self):
        end = self.dump()
        self.assertCanceled(end)
        reasons = [" ERROR!  A:\\SETUP.BAT ended with code 4.", " ERROR!  Nothing arrived from A:\\SETUP.BAT."]
        self.assertTrue(any(row.startswith(reason) for row in end.screen() for reason in reasons), end.text())
        self.assertEqual(self.machine.c_names("QX"), [])
        self.assertDiskKept()


class BatchArchiveThatBringsTheProduct(ArchiveScenario):
    """A batch archive that runs our archive stand-in: the product arrives, 'Completed'."""
    archive = "SETUP"
    product = {"QX.DAT": b"product\r\n"}
    disk = {"SETUP.BAT": b"@A:\\UNPACK\r\n", "UNPACK.COM": harness.archive(product)}

    def test_completed(self):
        end = self.dump()
        self.assertEndedWithZero(end)
        self.assertOnScreen(end, "Installation Completed!")
        self.assertEqual(folder_files(self.machine.c_path("QX")), self.product)
        self.assertDiskKept()


class HiddenFileInTheTarget(Scenario):
    """The target E:\\QX, on an image, holds an older hidden README.TXT. Where COPY writes over it
    (DOSBox 0.74) the run sees it arrived and completes; where COPY leaves it, the run names it."""
    files = dict({"INSTALL.COM": harness.configured(ArchiveName="", DefaultPath="E:\\QX")}, **DISK1)
    steps = ["A:", "INSTALL", harness.Machine.dump("END")]
    typed = keys(ENTER, "y")
    limit = 60

    @classmethod
    def prepare(cls, machine):
        cls.target = machine.add_image("E", 1440)
        subprocess.run(["mmd", "-i", cls.target, "::QX"], check=True)
        old = os.path.join(machine.root, "README.TXT")
        with open(old, "wb") as f:
            f.write(b"an older read me\r\n")
        subprocess.run(["mcopy", "-i", cls.target, old, "::QX/README.TXT"], check=True)
        subprocess.run(["mattrib", "-i", cls.target, "+h", "::QX/README.TXT"], check=True)

    def test_completed_exactly_when_it_arrived(self):
        end = self.dump()
        listing = subprocess.run(["mdir", "-i", self.target, "-a", "-b", "::QX"], capture_output=True, text=True).stdout
        names = sorted(line.strip().split("/")[-1] for line in listing.splitlines() if line.strip())
        arrived = {name: harness.read_image(self.target, "QX/" + name) for name in names}
        whole = all(arrived.get(name) == data for name, data in self.files.items())
        if whole:
            self.assertEndedWithZero(end)
            self.assertOnScreen(end, "Installation Completed!")
        else:
            self.assertCanceled(end)
            self.assertOnScreen(end, " README.TXT")
        self.assertEqual(image_files(self.machine.image), self.files)
