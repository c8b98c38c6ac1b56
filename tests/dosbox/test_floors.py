"""test_floors.py: the floors the figures time the installer's runs against do the work they stand
for: the installation's batch leaves the product where the installation does, and the setup's
floor reads all ten lines and leaves INSTALL.COM as it was."""
import unittest

import floors
import harness


class Floors(unittest.TestCase):
    def run_named(self, name):
        files, steps, typed = floors.runs()[name]
        machine = harness.Machine()
        self.addCleanup(machine.close)
        machine.a_image(files)
        machine.run(steps + [harness.Machine.dump("END")], typed)
        end = machine.read_dump("END")
        self.assertEqual((end.exit_type, end.exit_code), (0, 0), "normal end, exit code 0")
        return machine, end

    def test_installation_floor_leaves_what_the_installation_leaves(self):
        left = {}
        for name in ("installation", "installation floor"):
            machine, end = self.run_named(name)
            left[name] = (machine.c_names(), machine.c_names("QX"), end.directory)
        self.assertEqual(left["installation floor"], left["installation"])
        self.assertEqual(left["installation"][1], ["README.TXT"])

    def test_setup_floor_reads_every_line_and_keeps_the_file(self):
        machine, end = self.run_named("setup floor")
        self.assertEqual(harness.read_image(machine.image, "INSTALL.COM"), harness.program())
        self.assertIn("78", end.text(), "the tenth line was read")


if __name__ == "__main__":
    unittest.main()
