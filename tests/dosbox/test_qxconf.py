"""test_qxconf.py: what the distributor's host tool qxconf makes, used by the DOS program in DOSBox:
a file configured by `qxconf set`, and a three-disk set built by `qxconf disks` in copy mode."""
import os
import shutil
import subprocess
import tempfile
import unittest

import harness
from harness import ENTER, PAUSE, keys
from scenario import Scenario

QXCONF = os.environ.get("QX_QXCONF", "")

PRODUCT = {"README.TXT": b"QX demo product\r\n", "QX.DAT": bytes(range(256)) * 8}


def qxconf(*arguments):
    subprocess.run([QXCONF] + list(arguments), check=True, capture_output=True)


def set_by_tool(*settings):
    """The built INSTALL.COM after `qxconf set` with NAME=VALUE `settings`."""
    return harness.qxconf(harness.program(), "set", *settings)[1]


class ConfiguredByTool(Scenario):
    """The tool's new default path stands at the prompt; Enter and y install there, and the
    tool's completion message follows 'Installation Completed!'."""
    files = {"INSTALL.COM": set_by_tool("DefaultPath=c:\\newqx", "CompletionMessage=Set on Linux.",
                                        "ExitInTarget=N"),
             "QXPACKS.EXE": harness.archive(PRODUCT)}
    steps = ["A:", "INSTALL", harness.Machine.dump("END")]
    typed = keys(ENTER, "y")

    def test_new_default_path_offered_and_used(self):
        end = self.dump()
        self.assertEndedWithZero(end)
        self.assertEqual(end.row(11).rstrip(), " PRESS ENTER to ACCEPT: C:\\NEWQX")
        self.assertOnScreen(end, " IS THIS CORRECT?  <Y/N> - C:\\NEWQX")
        self.assertEqual(self.machine.c_names("NEWQX"), sorted(PRODUCT))

    def test_new_completion_message(self):
        end = self.dump()
        self.assertOnScreen(end, "Installation Completed!")
        self.assertOnScreen(end, "Set on Linux.")
        self.assertNotOnScreen(end, "Type GO")


def disk_contents(image):
    return {name: harness.read_image(image, name) for name in harness.image_names(image)}


class ThreeDisksBuiltByTool(Scenario):
    """`qxconf disks` spreads a product over three 360K images; each image's files are put into
    drive A: in turn while the installer waits at 'Insert DISK n'."""
    floppy_folder = True
    typed = keys(ENTER, "y", PAUSE, ENTER, PAUSE, ENTER)
    steps = ["A:", "INSTALL", harness.Machine.dump("END")]
    product = {"PART1.DAT": b"1" * 300000, "PART2.DAT": b"2" * 300000, "PART3.DAT": b"3" * 300000,
               "GO.BAT": b"@echo off\r\n"}

    @classmethod
    def setUpClass(cls):
        cls.release = tempfile.mkdtemp()
        try:
            source = os.path.join(cls.release, "product")
            os.mkdir(source)
            for name, data in cls.product.items():
                with open(os.path.join(source, name), "wb") as f:
                    f.write(data)
            images = os.path.join(cls.release, "images")
            qxconf("disks", harness.INSTALL_COM, "--size", "360K", "--out", images, "--product", source)
            cls.images = sorted(os.listdir(images))
            cls.disks = [disk_contents(os.path.join(images, name)) for name in cls.images]
            cls.files = cls.disks[0]
            super().setUpClass()
        except BaseException:
            shutil.rmtree(cls.release)
            raise

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        shutil.rmtree(cls.release)

    @classmethod
    def on_pause(cls, machine, n):
        machine.put_floppy(cls.disks[n])

    def test_three_images(self):
        self.assertEqual(self.images, ["DISK1.IMG", "DISK2.IMG", "DISK3.IMG"])

    def test_whole_product_copied(self):
        self.assertEqual(self.machine.c_names("QX"), sorted(list(self.product) + ["INSTALL.COM"]))
        for name, data in self.product.items():
            with open(self.machine.c_path("QX", name), "rb") as f:
                self.assertEqual(f.read(), data, name)

    def test_asked_for_each_disk(self):
        end = self.dump()
        self.assertEndedWithZero(end)
        self.assertOnScreen(end, "Insert DISK 3 then press ENTER.")
        self.assertNotOnScreen(end, "Insert DISK 4")
        self.assertOnScreen(end, "Installation Completed!")


if __name__ == "__main__":
    unittest.main()
