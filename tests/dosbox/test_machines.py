"""test_machines.py: scenarios of the other modules on other kinds of machine: a true 386 (the
oldest CPU the program is built for), DOS 3.30, DOS 2.11 (whose environment holds no program
path), and a PC with 128 KB of conventional memory. Each engine runs the kinds it can be; the
others are skipped."""
import unittest

import harness
import test_install
import test_setup
from harness import ENTER, keys
from scenario import Scenario


class InstalledOn386(test_install.DeliveredConfiguration):
    machine_options = {"cpu": "386"}


class SetupOn386(test_setup.SetupThenSecondStart):
    machine_options = {"cpu": "386"}


class InstalledUnderDos330(test_install.DeliveredConfiguration):
    machine_options = {"dos": "3.30"}


class SetupUnderDos330(test_setup.SetupThenSecondStart):
    machine_options = {"dos": "3.30"}


class SetupUnderDos211(test_setup.SetupThenSecondStart):
    """Setup patches the INSTALL.COM of the current directory: it needs no program path."""
    machine_options = {"dos": "2.11"}


class CopiedUnderDos211(test_install.ThreeDisksByCopy):
    """Copy mode copies from the current drive: it needs no program path either."""
    machine_options = {"dos": "2.11"}


class ArchiveUnderDos211(Scenario):
    """With no program path there is no source drive letter: the archive command is
    ':\\QXPACKS.EXE', which the interpreter cannot find, and the run goes on to its end."""
    machine_options = {"dos": "2.11"}
    files = {"INSTALL.COM": harness.program(),
             "QXPACKS.EXE": harness.archive(test_install.PRODUCT)}
    steps = ["A:", "INSTALL", harness.Machine.dump("END")]
    typed = keys(ENTER, "y")

    def test_archive_named_without_drive(self):
        end = self.dump()
        self.assertEndedWithZero(end)
        self.assertOnScreen(end, self.machine.engine.bad_command(":\\QXPACKS.EXE"))
        self.assertOnScreen(end, "Installation Completed!")
        self.assertEqual(self.machine.c_names("QX"), [])


class InstalledIn128K(test_install.DeliveredConfiguration):
    """The program gives back what it does not keep: in 128 KB the interpreter and the archive
    still find room behind it."""
    machine_options = {"memory_kb": 128}


if __name__ == "__main__":
    unittest.main()
