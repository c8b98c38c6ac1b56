"""test_freed_code.py: a stray call into the start-up code INSTALL.COM has filled with HLT walks the
fill to its stop, which puts its line on the screen and halts the machine for good. STRAY.COM sends
the program, at its prompt, into the fill behind the work area, and copies the screen at each line
feed; the batch's next command never runs."""
import os
import re
import unittest

import harness

LINE = "The program ran into freed code. Restart the computer."
# The walk takes a timer tick a byte: the stray call lands this far in front of the stop, or at the
# first byte behind the work area where that is nearer, so that the run's time does not follow the
# length of the start-up code.
WALK = 128


def map_address(symbol):
    """Where the link put `symbol`, from the link map beside INSTALL.COM."""
    with open(os.path.join(os.path.dirname(harness.INSTALL_COM), "INSTALL.map")) as f:
        found = re.search(r"^\s+0x([0-9a-f]+)\s+%s\b" % re.escape(symbol), f.read(), re.M)
    return int(found.group(1), 16)


class FreedCode(unittest.TestCase):
    def test_a_stray_call_into_the_fill_shows_its_line_and_stops_the_machine(self):
        stop = map_address("freed_code_stop")
        target = max(map_address("__service_area_end"), stop - WALK)
        self.assertLess(target, stop, "no fill behind the work area")
        with harness.Machine() as machine:
            machine.a_image({"INSTALL.COM": harness.program()})
            with open(os.path.join(machine.d, "STRAY.COM"), "wb") as f:
                f.write(harness.helper("STRAY.COM"))
            with self.assertRaisesRegex(AssertionError, "did not finish"):
                machine.run(["D:\\STRAY D:\\SCREEN.DAT %X" % target, "A:", "INSTALL",
                             "ECHO went on> D:\\AFTER.TXT"], limit=30)
            with open(os.path.join(machine.d, "SCREEN.DAT"), "rb") as f:
                cells = f.read()
            rows = [cells[r * 160:(r + 1) * 160:2].decode("cp437").rstrip() for r in range(25)]
            self.assertIn(LINE, rows, "\n".join(rows))
            self.assertFalse(os.path.exists(os.path.join(machine.d, "AFTER.TXT")))


if __name__ == "__main__":
    unittest.main()
