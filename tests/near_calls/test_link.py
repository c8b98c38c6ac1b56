"""test_link.py: the DOS programs relinked as the build links them, their rewritten assembly read
back against the rules of the calls' widths (rewrite_rules.py), and the rules shown to catch a call
of the wrong width and a pointer to a function that returns through 2 bytes."""
import glob
import os
import subprocess
import tempfile
import unittest

import rewrite_rules

LINKS = [path for path in os.environ.get("QX_DOS_LINKS", "").split(os.pathsep) if path]


def relink(link):
    """The linked file as this link makes it again, and the link's assembly as rewritten."""
    with open(link) as f:
        built, *arguments = f.read().splitlines()
    with tempfile.TemporaryDirectory(prefix="qxlink-") as folder:
        elf, binary = os.path.join(folder, "program.elf"), os.path.join(folder, "program.bin")
        subprocess.run(arguments + ["-save-temps=obj", "-o", elf], cwd=folder, check=True)
        subprocess.run(["objcopy", "-O", "binary", elf, binary], check=True)
        with open(binary, "rb") as f:
            relinked = f.read()
        assembly = []
        for path in sorted(glob.glob(os.path.join(folder, "*.ltrans*.s"))):
            with open(path) as f:
                assembly += f.read().split("\n")
    with open(built, "rb") as f:
        return f.read(), relinked, assembly


class RealLink(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not LINKS:
            raise unittest.SkipTest("QX_DOS_LINKS names no link (ctest sets it)")
        cls.links = {os.path.basename(link): relink(link) for link in LINKS}

    def test_each_program_relinks_to_its_built_bytes_and_keeps_the_rules(self):
        for name, (built, relinked, assembly) in self.links.items():
            with self.subTest(name):
                self.assertEqual(relinked, built, "the relink is not the build's link")
                self.assertTrue(any(line.strip().startswith("callw") for line in assembly))
                self.assertEqual(rewrite_rules.faults(assembly), [])

    def test_the_rules_catch_a_wrong_width_and_a_pointer(self):
        assembly = next(iter(self.links.values()))[2]
        call = next(i for i, line in enumerate(assembly) if line.strip().startswith("callw"))
        target = assembly[call].split()[1]
        entry = assembly.index(target + ":")
        cases = {
            "a 32-bit call to " + target: assembly[:call] + [assembly[call].replace("callw", "call")]
            + assembly[call + 1:],
            target + ", which returns through 2 bytes, is reached by pointer":
                assembly[:entry + 1] + ["\tmovl\t$%s, %%eax" % target] + assembly[entry + 1:],
        }
        for fault, changed in cases.items():
            with self.subTest(fault):
                self.assertTrue(any(fault in said for said in rewrite_rules.faults(changed)),
                                rewrite_rules.faults(changed))


if __name__ == "__main__":
    unittest.main()
