"""floors.py: the installer's two runs as tools/figures.sh times them, each beside its floor: a
batch that does the same DOS work without the installer: the commands of the delivered
installation, and the line inputs and file calls of a setup run (SETFLOOR.COM)."""
import harness
from harness import ENTER, keys
from scenario import edit_path

ANSWERS = ["Done.", "d:\\apps", "2", "n", "", "data", "800000", "23", "78"]
SETUP_KEYS = edit_path("setup") + [k for a in ANSWERS for k in keys(a, ENTER)]   # ten lines


def runs():
    """{name: (files on A:, batch lines, keystrokes)}: each run, then its floor."""
    installation = {"INSTALL.COM": harness.program(),
                    "QXPACKS.EXE": harness.archive({"README.TXT": b"demo\r\n"})}
    return {
        "installation": (installation, ["A:", "INSTALL"], keys(ENTER, "y")),
        "installation floor": (installation, ["A:", "MD C:\\QX", "C:", "CD \\QX", "A:\\QXPACKS.EXE", "C:"], []),
        "setup": ({"INSTALL.COM": harness.program()}, ["A:", "INSTALL"], SETUP_KEYS),
        "setup floor": ({"INSTALL.COM": harness.program(), "SETFLOOR.COM": harness.helper("SETFLOOR.COM")},
                        ["A:", "SETFLOOR"], SETUP_KEYS),
    }
