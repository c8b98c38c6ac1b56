"""test_critical_error.py: the installer's own INT 24h entry, raised by DOS inside the free-space
query as a failing disk would raise it (our resident CRITERR.COM plays DOS for drive Q:)."""
import os
import shutil
import struct
import unittest

import harness
from harness import keys
from scenario import Scenario, edit_path

REGISTERS = ("AX", "BX", "CX", "DX", "SI", "DI", "BP", "DS", "ES", "SS", "SP", "FLAGS")
DIRECTION = 0x0400


class Record:
    """What CRITERR recorded about the INT 24h it raised."""

    def __init__(self, data):
        words = struct.unpack("<31H", data)
        self.raised = words[0]
        self.vector_installed, self.vector_during, self.vector_after = words[1:3], words[3:5], words[5:7]
        self.after = dict(zip(REGISTERS, words[7:19]))
        self.before = dict(zip(REGISTERS, words[19:31]))


class FreeSpaceRaisesCriticalError(Scenario):
    """The query of Q: raises INT 24h on DOS's own stack with the direction flag set, then reports
    64 MB free: only the handler's mark makes the query fail, so the run is canceled with the
    space message, with no DOS prompt, and nothing is installed."""
    files = {"INSTALL.COM": harness.program(),
             "QXPACKS.EXE": harness.archive({"README.TXT": b"demo\r\n"})}
    steps = ["D:\\CRITERR", "A:", "INSTALL", harness.Machine.dump("END"), "D:\\CRITERR D:\\CRIT.DAT"]
    typed = edit_path("Q:\\QX") + keys("y")

    @classmethod
    def prepare(cls, machine):
        shutil.copy(os.path.join(harness.HELPERS, "CRITERR.COM"), machine.d)

    def record(self):
        with open(os.path.join(self.machine.d, "CRIT.DAT"), "rb") as f:
            return Record(f.read())

    def test_query_counted_as_failed(self):
        end = self.dump()
        self.assertCanceled(end)
        self.assertOnScreen(end, " ERROR!  Disk invalid or requires 500000 bytes to install!")
        self.assertNotOnScreen(end, "Abort")
        self.assertEqual(self.machine.c_names(), [])

    def test_handler_answers_ignore_and_keeps_every_other_register(self):
        record = self.record()
        self.assertEqual(record.raised, 1)
        self.assertEqual(record.after["AX"] & 0xFF, 0, "AL = 0: ignore")
        self.assertEqual(record.after["AX"] >> 8, record.before["AX"] >> 8, "AH")
        for name in REGISTERS[1:]:
            self.assertEqual(hex(record.after[name]), hex(record.before[name]), name)
        self.assertTrue(record.before["FLAGS"] & DIRECTION, "raised with the direction flag set")

    def test_vector_held_only_during_the_query(self):
        record = self.record()
        self.assertNotEqual(record.vector_during, record.vector_installed)
        self.assertEqual(record.vector_after, record.vector_installed)


if __name__ == "__main__":
    unittest.main()
