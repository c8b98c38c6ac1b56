"""test_machines.py: scenarios of the other modules on other kinds of machine: a 286 and a true
386 (DOSBox-X plays an 8086, the oldest CPU the programs run on, for every other scenario), DOS
3.30, DOS 2.11 (whose environment holds no program path) and a PC with 128 KB of conventional
memory, and the processor each engine plays as its flags tell it. Each engine runs the kinds it
can be; the others are skipped."""
import os
import shutil
import unittest

import harness
import test_install
import test_pack
import test_setup
from harness import ENTER, keys
from scenario import Scenario


# Scenarios of the other modules run again, each on another machine, under the name given.
AGAIN = [
    ("InstalledOn386", test_install.DeliveredConfiguration, {"cpu": "386"}),
    ("SetupOn386", test_setup.SetupThenSecondStart, {"cpu": "386"}),
    ("InstalledUnderDos330", test_install.DeliveredConfiguration, {"dos": "3.30"}),
    ("SetupUnderDos330", test_setup.SetupThenSecondStart, {"dos": "3.30"}),
    # Setup patches the INSTALL.COM of the current directory: it needs no program path.
    ("SetupUnderDos211", test_setup.SetupThenSecondStart, {"dos": "2.11"}),
    # Without a program path, copy mode copies the current directory: the floppy's.
    ("CopiedUnderDos211", test_install.ThreeDisksByCopy, {"dos": "2.11"}),
    # The program gives back what it does not keep: the interpreter and the archive find room.
    ("InstalledIn128K", test_install.DeliveredConfiguration, {"memory_kb": 128}),
    # Setup, each mode of installation and the least memory once more on a 286.
    ("SetupOn286", test_setup.SetupThenSecondStart, {"cpu": "286"}),
    ("InstalledOn286", test_install.DeliveredConfiguration, {"cpu": "286"}),
    ("CopiedOn286", test_install.ThreeDisksByCopy, {"cpu": "286"}),
    ("PackedOn286", test_pack.PackedRelease, {"cpu": "286"}),
    ("InstalledIn128KOn286", test_install.DeliveredConfiguration, {"memory_kb": 128, "cpu": "286"}),
]
globals().update({name: type(name, (scenario,), {"machine_options": options})
                  for name, scenario, options in AGAIN})


class ArchiveUnderDos211(Scenario):
    """With no program path the source drive is the drive current at start: started from A: the
    archive runs from A:; started as A:INSTALL from D: it is looked for on D:, is not there, and the
    run is canceled; started as A:INSTALL from C:\\, where a copy of the archive stands, that copy
    unpacks into C:\\QX: a folder inside the source directory of a fixed drive is a target."""
    machine_options = {"dos": "2.11"}
    files = {"INSTALL.COM": harness.program(),
             "QXPACKS.EXE": harness.archive(test_install.PRODUCT)}
    steps = ["A:", "INSTALL", harness.Machine.dump("FROM_A"),
             "D:", "A:INSTALL", harness.Machine.dump("FROM_D"),
             "C:", "CD \\", "A:INSTALL", harness.Machine.dump("FROM_C")]
    typed = keys(ENTER, "y", ENTER, "y", ENTER, "y")

    def test_archive_run_from_the_current_drive(self):
        end = self.dump("FROM_A")
        self.assertEndedWithZero(end)
        self.assertOnScreen(end, "Installation Completed!")
        for name, data in test_install.PRODUCT.items():     # beside the later run's file
            with open(self.machine.c_path("QX", name), "rb") as f:
                self.assertEqual(f.read(), data, name)

    def test_archive_looked_for_on_the_current_drive(self):
        end = self.dump("FROM_D")
        self.assertCanceled(end)
        self.assertOnScreen(end, " ERROR!  D:\\QXPACKS.EXE is not on this disk.")

    @classmethod
    def prepare(cls, machine):
        with open(machine.c_path("QXPACKS.EXE"), "wb") as f:
            f.write(harness.archive({"FROM_C.TXT": b"from C:\\\r\n"}))

    def test_target_inside_the_current_directory_installed(self):
        end = self.dump("FROM_C")
        self.assertEndedWithZero(end)
        self.assertOnScreen(end, "Installation Completed!")
        self.assertEqual(self.machine.c_names(), ["QX", "QXPACKS.EXE"])
        self.assertEqual(self.machine.c_names("QX"), sorted(list(test_install.PRODUCT) + ["FROM_C.TXT"]))


# The processor each engine plays where a scenario asks for none, and CPUKIND.COM's exit codes.
PLAYED = {"dosbox": "386", "dosbox-x": "8086"}
KINDS = {"8086": 0, "286": 1, "386": 2}


class ProcessorPlayed(Scenario):
    """The processor the engine plays, told by the flags as the program itself would meet them:
    the engine's own where the scenario asks for none, else the one asked for."""
    steps = ["D:\\CPUKIND", harness.Machine.dump("END")]

    @classmethod
    def prepare(cls, machine):
        shutil.copy(os.path.join(harness.HELPERS, "CPUKIND.COM"), machine.d)

    def test_the_processor_asked_for(self):
        played = self.machine_options.get("cpu", PLAYED[harness.engine_class().name])
        self.assertEqual(self.dump().exit_code, KINDS[played], "the engine plays no %s" % played)


globals().update({"ProcessorPlayed" + name: type("ProcessorPlayed" + name, (ProcessorPlayed,), {"machine_options": options})
                  for name, options in [("ByDefault", {})] + [("On" + cpu, {"cpu": cpu}) for cpu in KINDS]})
del ProcessorPlayed


if __name__ == "__main__":
    unittest.main()
