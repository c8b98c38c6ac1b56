"""test_refusals.py: the runs that once lost files or said 'Completed' over a failure, in DOSBox:
a copy onto its own source through a trailing dot (DOS 5 and DOS 2.11; a second name of the source
is test_same_directory.py's), the distribution
disk as the target, a program archive that ends with an error or is cut short, a copy
onto a full drive. Each is refused or canceled with its reason, and every drive is looked at
afterwards."""
import os
import subprocess

import harness
from harness import keys
from scenario import Scenario, edit_path

SOURCE = {"README.TXT": b"read me\r\n", "P1.TXT": b"piece 1\r\n" * 50}
ARCHIVE = {"INSTALL.COM": harness.program(), "README.TXT": b"the disk's own\r\n",
           "QXPACKS.EXE": harness.archive({"QX.DAT": b"product\r\n"})}
ENDS_WITH_4 = b"\xB8\x04\x4C\xCD\x21"        # mov ax, 4C04h; int 21h


def image_files(path, folder=""):
    """{name: bytes} of the files in `folder` of a floppy image."""
    where = "::" + folder
    listing = subprocess.run(["mdir", "-i", path, "-b", where], capture_output=True, text=True).stdout
    names = [line.strip().split("/")[-1] for line in listing.splitlines() if line.strip()]
    return {name: harness.read_image(path, (folder + "/" if folder else "") + name) for name in names}


class Refusal(Scenario):
    """Started as `steps` say with the target typed in place of the offered one and confirmed;
    drive A: is checked to hold what it held before."""
    target = ""
    steps = ["A:", "INSTALL", harness.Machine.dump("END")]

    @classmethod
    def setUpClass(cls):
        cls.typed = edit_path(cls.target) + keys("y")
        super().setUpClass()

    def assertRefused(self, line):
        end = self.dump()
        self.assertCanceled(end)
        self.assertOnScreen(end, line)

    def assertDiskKept(self):
        if self.machine.image:
            self.assertEqual(image_files(self.machine.image), self.files)


class CopyOntoItsSource(Refusal):
    """The disk copied to C:\\QX and run there: C:\\QX. is C:\\QX to DOS, and the copy would cut
    every file there to nothing. The name rule refuses the empty extension."""
    files = {"README.TXT": b"on the floppy\r\n"}
    target = "C:\\QX."
    steps = ["C:", "CD \\QX", "INSTALL", harness.Machine.dump("END")]
    reason = " Each name is 1 to 8 characters, optionally a dot and 1 to 3."

    @classmethod
    def prepare(cls, machine):
        os.mkdir(machine.c_path("QX"))
        cls.source = dict(SOURCE, **{"INSTALL.COM": harness.configured(ArchiveName="")})
        for name, data in cls.source.items():
            with open(machine.c_path("QX", name), "wb") as f:
                f.write(data)

    def test_refused_and_the_source_kept(self):
        self.assertEndedWithZero(self.dump())
        self.assertOnScreen(self.dump(), self.reason)
        self.assertNotOnScreen(self.dump(), "Installation Completed!")
        for name, data in self.source.items():
            with open(self.machine.c_path("QX", name), "rb") as f:
                self.assertEqual(f.read(), data, name)
        self.assertEqual(self.machine.c_names(), ["QX"])
        self.assertDiskKept()


class CopyOntoItsSourceUnderDos211(CopyOntoItsSource):
    """DOS 2 gives no program path: the current directory is the source."""
    machine_options = {"dos": "2.11"}


class ArchiveOntoTheDistributionDisk(Refusal):
    """A:\\ is where the files come from: the archive would overwrite the disk's own files."""
    files = ARCHIVE
    target = "A:\\"

    def test_refused_and_the_disk_kept(self):
        self.assertRefused(" ERROR!  The target lies where the files come from.")
        self.assertDiskKept()
        self.assertEqual(self.machine.c_names(), [])


class CopyOntoTheDisksDrive(Refusal):
    """With two disks, a target on A: would be taken away with the first disk."""
    files = {"INSTALL.COM": harness.configured(ArchiveName="", DiskCount="2"), "P1.TXT": b"piece 1\r\n"}
    target = "A:\\QX"

    def test_refused_and_the_disk_kept(self):
        self.assertRefused(" ERROR!  The target is on the drive of the disks.")
        self.assertDiskKept()


class ArchiveEndsWithAnError(Refusal):
    """The archive's exit code is read: 4 cancels the run."""
    files = dict(ARCHIVE, **{"QXPACKS.EXE": ENDS_WITH_4})
    target = "C:\\QX"

    def test_canceled_with_the_code(self):
        self.assertRefused(" ERROR!  A:\\QXPACKS.EXE ended with code 4.")
        self.assertEqual(self.machine.c_names("QX"), [])
        self.assertDiskKept()


class ArchiveCutShort(Refusal):
    """An extractor cut to 3,000 bytes is not started: DOS would run into what is not there."""
    target = "C:\\QX"

    @classmethod
    def setUpClass(cls):
        with open(os.environ.get("QX_QXUNZIP_EXE", ""), "rb") as f:
            cls.files = dict(ARCHIVE, **{"QXPACKS.EXE": f.read()[:3000]})
        super().setUpClass()

    def test_refused_and_the_machine_goes_on(self):
        self.assertRefused(" ERROR!  A:\\QXPACKS.EXE is cut short.")
        self.assertEqual(self.machine.c_names("QX"), [])
        self.assertDiskKept()


class CopyOntoAFullDrive(Refusal):
    """600 KB of files onto a 360K disk with SpaceNeeded too small: the copy stops short, and the
    run names the files that did not arrive whole."""
    sizes = {"A.DAT": 200000, "B.DAT": 200000, "C.DAT": 200000}
    files = dict({"INSTALL.COM": harness.configured(ArchiveName="", SpaceNeeded="1000")},
                 **{name: bytes([n]) * size for n, (name, size) in enumerate(sizes.items())})
    target = "B:\\QX"
    limit = 60

    @classmethod
    def prepare(cls, machine):
        cls.target_image = machine.add_image("B", 360)

    def test_canceled_with_what_did_not_arrive(self):
        end = self.dump()
        self.assertRefused(" ERROR!  Not copied whole:")
        arrived = image_files(self.target_image, "QX")
        short = sorted(name for name, data in self.files.items() if arrived.get(name) != data)
        self.assertTrue(short, "a 360K disk cannot hold 600 KB")
        for name in short:
            self.assertOnScreen(end, " " + name)
        self.assertDiskKept()
