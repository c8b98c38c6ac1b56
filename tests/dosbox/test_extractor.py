"""test_extractor.py: the built QXUNZIP.EXE under DOSBox: it starts, prints its one line and ends
with exit code 3."""
import os
import unittest

import harness
from scenario import Scenario


def extractor():
    with open(os.environ.get("QX_QXUNZIP_EXE", ""), "rb") as f:
        return f.read()


class ExtractorStarts(Scenario):
    files = {"QXUNZIP.EXE": extractor()}
    steps = ["A:\\QXUNZIP", harness.Machine.dump("END")]

    def test_prints_its_line_and_ends_with_exit_code_3(self):
        end = self.dump()
        self.assertEqual((end.exit_type, end.exit_code), (0, 3), "normal end, exit code 3")
        self.assertOnScreen(end, "QXUNZIP: nothing to extract yet")


if __name__ == "__main__":
    unittest.main()
