"""test_program.py: the built INSTALL.COM under DOSBox: it starts, paints the entry screen with
the default path typed at the prompt, and ends with exit code 0."""
import unittest

import harness
from harness import ENTER, SNAPSHOT, keys
from scenario import Scenario

FILL = 0xFF
SCREEN, BOX = 0x1F, 0x0E
BOX_LINES = {
    5: "┌" + "─" * 60 + "┐",
    6: "│ Press ENTER to install program.  Use ARROW KEYS to edit.   │",
    7: "│ Press CTRL-BREAK to CANCEL.  Subdirectory will be created. │",
    8: "└" + "─" * 60 + "┘",
}


class EntryScreen(Scenario):
    """The delivered program, seen at its prompt (a snapshot taken when the offered path has been
    read and the next key is asked for), then answered with Enter and n."""
    files = {"INSTALL.COM": harness.program()}
    steps = ["A:\\INSTALL", harness.Machine.dump("END")]
    typed = keys(SNAPSHOT, ENTER, "n")

    def test_starts_and_ends_with_exit_code_0(self):
        end = self.dump()
        self.assertEndedWithZero(end)
        self.assertEqual(end.row(12).rstrip(), " IS THIS CORRECT?  <Y/N> - C:\\QX")
        self.assertEqual(end.typeahead(), [])

    def test_fill_in_screen_colour(self):
        end = self.dump().snapshot
        for row in (1, 4, 9, 10) + tuple(range(12, 26)):
            self.assertEqual(end.cells(row), bytes([FILL]) + b" " * 79, "row %d" % row)
        outside_box = [end.attribute(r, c) for r in range(1, 26) for c in range(1, 81)
                       if not (5 <= r <= 8 and 2 <= c <= 63)]
        self.assertEqual(set(outside_box), {SCREEN})

    def test_banner_and_box(self):
        end = self.dump().snapshot
        self.assertTrue(end.row(2).strip() and end.row(3).strip(), "two banner lines")
        for row, line in BOX_LINES.items():
            self.assertEqual(end.row(row)[1:63], line, "row %d" % row)
            self.assertEqual({end.attribute(row, c) for c in range(2, 64)}, {BOX}, "row %d" % row)

    def test_default_path_typed_at_prompt(self):
        prompt = self.dump().snapshot
        self.assertEqual(prompt.row(11).rstrip(), " PRESS ENTER to ACCEPT: C:\\QX")
        self.assertEqual(prompt.cursor, (11, 30), "behind the path")
        self.assertEqual(prompt.typeahead(), [], "the offered path has been read")


if __name__ == "__main__":
    unittest.main()
