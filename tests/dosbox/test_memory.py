"""test_memory.py: the installation with 40 KB to 110 KB of free memory, in steps of 10 KB, by our
own extractor (a release of `qxconf disks --pack`) and by copy: in every row each run either
installs everything or is canceled with its reason, or DOS cannot load the installer at all and
nothing changes; each row also on a 286. A resident helper (EATMEM.COM) keeps the rest of memory;
MEMFREE.COM tells what a program then gets. Where the engine traps on a loaded machine (DOSBox-X) the rows are skipped
under ctest; tools/figures.sh prints the table under each engine."""
import os
import random
import shutil
import subprocess
import tempfile
import unittest

import harness
from harness import ENTER, keys
from scenario import Scenario

QXCONF = os.environ.get("QX_QXCONF", "")
PRODUCT = {"README.TXT": b"the product\r\n" * 40, "DATA/LEVEL.DAT": random.Random(3).randbytes(30000)}
TARGETS = {"archive": "C:\\ARC", "copy": "C:\\CPY"}


def release():
    """The files of disk 1 of a packed release of PRODUCT, with a second installer beside it that
    copies the disk (COPYINST.COM) and each installer's default path its own target."""
    folder = tempfile.mkdtemp()
    try:
        for name, data in PRODUCT.items():
            path = os.path.join(folder, "product", *name.split("/"))
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
        images = os.path.join(folder, "images")
        subprocess.run([QXCONF, "disks", harness.INSTALL_COM, "--size", "1.44M", "--out", images,
                        "--pack", os.path.join(folder, "product")], check=True, capture_output=True)
        image = os.path.join(images, "DISK1.IMG")
        disk = {name: harness.read_image(image, name) for name in harness.image_names(image)}
    finally:
        shutil.rmtree(folder)
    installer = disk["INSTALL.COM"]
    disk["INSTALL.COM"] = harness.configured(installer, DefaultPath=TARGETS["archive"])
    disk["COPYINST.COM"] = harness.configured(installer, DefaultPath=TARGETS["copy"], ArchiveName="")
    return disk


class FreeMemory(Scenario):
    """One row: `kilobytes` left free, then the archive installation and the copy. The screen is
    not cleared between them (CLS there now and then crashes DOSBox-X): a run that started has
    painted its own screen, which offers its own target."""
    kilobytes = 0
    limit = 60
    typed = keys(ENTER, "y", ENTER, "y")
    beside_other_sessions = True    # as ctest runs it

    @classmethod
    def setUpClass(cls):
        if cls.beside_other_sessions and harness.engine_class().traps_when_loaded:
            raise unittest.SkipTest("%s traps now and then in these sessions beside others"
                                    % harness.engine_class().name)
        cls.files = release()
        cls.steps = ["D:\\EATMEM %d" % cls.kilobytes, "D:\\MEMFREE > D:\\MEM.TXT",
                     "A:\\INSTALL", harness.Machine.dump("ARCHIVE"),
                     "A:\\COPYINST", harness.Machine.dump("COPY")]
        super().setUpClass()

    @classmethod
    def prepare(cls, machine):
        for name in ("EATMEM.COM", "MEMFREE.COM"):
            shutil.copy(os.path.join(harness.HELPERS, name), machine.d)

    def free_bytes(self):
        with open(os.path.join(self.machine.d, "MEM.TXT"), "rb") as f:
            return int(f.read().split()[1]) * 16

    def outcome(self, mode):
        """'installed', the reason line of a canceled run, or 'not started'."""
        screen = self.dump(mode.upper()).screen()
        if " IS THIS CORRECT?  <Y/N> - " + TARGETS[mode] not in screen:
            return "not started"
        if "Installation Completed!" in screen:
            return "installed"
        self.assertIn("Installation Canceled!", screen, "the run ended neither way")
        return next(line for line in screen if line.startswith(" ERROR!  "))

    def arrived(self, mode):
        target = self.machine.c_path(TARGETS[mode][3:])
        wanted = PRODUCT if mode == "archive" else self.files
        for name, data in wanted.items():
            path = os.path.join(target, *name.split("/"))
            if not os.path.isfile(path):
                return False
            with open(path, "rb") as f:
                if f.read() != data:
                    return False
        return True

    def test_free_memory_as_asked(self):
        self.assertLess(abs(self.free_bytes() - self.kilobytes * 1024), 4096)

    def test_each_run_installs_everything_or_says_why_not(self):
        for mode in TARGETS:
            with self.subTest(mode=mode):
                outcome = self.outcome(mode)
                if outcome == "installed":
                    self.assertTrue(self.arrived(mode), "completed over missing files")
                elif outcome == "not started":
                    self.assertIsNone(self.machine.c_names(TARGETS[mode][3:]))


# Each row on the engine's own machine and again on a 286 (where the engine can be one).
ROWS = [type("FreeMemory%dK%s" % (kb, name), (FreeMemory,), {"kilobytes": kb, "machine_options": options})
        for name, options in (("", {}), ("On286", {"cpu": "286"})) for kb in range(40, 111, 10)]
globals().update({row.__name__: row for row in ROWS})
del FreeMemory


def table():
    """The rows as text, one line each, under the engine QX_ENGINE names, run one at a time; a
    row whose session the engine itself ends (Engine.traps_when_loaded) says so."""
    lines = []
    for row in ROWS:
        if harness.engine_class().lacks(**row.machine_options):
            continue
        kind = "".join("%s %s, " % option for option in row.machine_options.items())
        row.beside_other_sessions = False
        try:
            row.setUpClass()
        except AssertionError as failure:
            lines.append("%s%3d KB: no figure, the session failed: %s" % (kind, row.kilobytes, failure))
            continue
        try:
            run = row("test_free_memory_as_asked")
            lines.append("%s%3d KB (a program gets %d bytes): archive: %s | copy: %s"
                         % (kind, row.kilobytes, run.free_bytes(), run.outcome("archive").strip(),
                            run.outcome("copy").strip()))
        finally:
            row.tearDownClass()
    return lines
