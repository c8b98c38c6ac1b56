"""test_unpack.py: the unpacking stub (platform/dos/unpack.asm) restores a synthetic program made to
use each form of its stream: literals, matches at new distances up to 256 and beyond, at 1792, the
farthest with matches of 2 bytes, and at 1793, the nearest with 3 at the least, a match at the
last distance, and counts wider than a byte. The program's entry (SELFDUMP) writes its image
as the stub left it into a file, which must be the image byte for byte."""
import os
import random
import re
import struct
import subprocess
import tempfile
import unittest

import harness

BUILD = os.path.dirname(harness.INSTALL_COM)
DOS_PACK = os.environ.get("QX_DOS_PACK", "")
UNPACK_STUB = os.environ.get("QX_UNPACK_STUB", "")
FORMS = {"literals", "a distance of 256 at most", "a distance beyond 256", "the distance 1792", "the distance 1793",
         "a match at the last distance", "a count wider than a byte"}


def config_block():
    """The real program's configuration block, the last bytes of its linked image."""
    with open(os.path.join(BUILD, "INSTALL.map")) as f:
        size = int(re.search(r"^\.config\s+0x[0-9a-f]+\s+0x([0-9a-f]+)", f.read(), re.M).group(1), 16)
    with open(os.path.join(BUILD, "dos", "INSTALL.COM"), "rb") as f:
        return f.read()[-size:]


def linked(image, stack_top=0xD000):
    """An MZ file as the programs' link makes it: a 32-byte header, no relocations, entry at 0."""
    words = [0x5A4D, (32 + len(image)) % 512, (32 + len(image) + 511) // 512, 0, 2,
             (stack_top - len(image) + 15) // 16, 0xFFFF, 0, stack_top, 0, 0, 0, 0x1C, 0]
    return struct.pack("<14H", *words) + bytes(4) + image


def packed(program):
    with tempfile.TemporaryDirectory() as folder:
        source, target = os.path.join(folder, "in.exe"), os.path.join(folder, "out.exe")
        with open(source, "wb") as f:
            f.write(program)
        subprocess.run([DOS_PACK, source, UNPACK_STUB, target], check=True, capture_output=True)
        with open(target, "rb") as f:
            return f.read()


def stream_of(file):
    """The packed stream, the block taken out of it, from the stub's words."""
    word = lambda at: struct.unpack_from("<H", file, 32 + at)[0]
    copy, head, block, stream_at = word(2), word(4), word(6), word(14)
    stub = stream_at - copy * 16
    return file[32 + stub:32 + head] + file[32 + head + block:]


def forms(stream):
    """The forms of the fields a stream uses, read as the stub reads it."""
    used, at, bits, left = set(), 0, 0, 0

    def byte():
        nonlocal at
        at += 1
        return stream[at - 1]

    def bit():
        nonlocal bits, left
        if left == 0:
            bits = byte()
            bits, left = bits | byte() << 8, 16
        left -= 1
        return bits >> left & 1

    def count():
        value = 1
        while not bit():
            value = value << 1 | bit()
        if value > 255:
            used.add("a count wider than a byte")
        return value

    literals = False
    while True:
        if not bit():
            if not literals:
                used.add("literals")
                run = count()   # its bits may take a byte before the run's
                at += run
                literals = True
                continue
            used.add("a match at the last distance")
            count()
        else:
            word = (-count() & 0xFF) << 8 | byte()   # the distance negated
            if word == 0:
                return used
            distance = 0x10000 - word
            used.add("a distance of 256 at most" if distance <= 256 else "a distance beyond 256")
            if distance in (1792, 1793):
                used.add("the distance %d" % distance)
            count()
        literals = False


class Unpack(unittest.TestCase):
    def test_the_stub_restores_an_image_that_uses_every_form(self):
        rng = random.Random(21)
        noise = lambda n: bytes(rng.randrange(256) for _ in range(n))
        a, b, c = noise(1000), noise(1200), noise(2000)
        changed = a[:500] + bytes([a[500] ^ 1]) + a[501:]   # a match, a literal, the same distance again
        x, y = noise(20), noise(20)
        edges = x + noise(1772) + x + y + noise(1773) + y   # x again at 1792, y at 1793
        image = bytearray(harness.helper("SELFDUMP.COM") + a + bytes(300) + a + b + c + bytes(400) + b + changed
                          + edges + config_block())
        struct.pack_into("<H", image, 2, len(image))    # what SELFDUMP writes
        image = bytes(image)
        file = packed(linked(image))
        self.assertEqual(forms(stream_of(file)), FORMS)
        with harness.Machine() as machine:
            machine.a_image({})
            with open(machine.c_path("SYNTH.EXE"), "wb") as f:
                f.write(file)
            machine.run(["C:", "SYNTH", harness.Machine.dump("END")])
            end = machine.read_dump("END")
            self.assertEqual((end.exit_type, end.exit_code), (0, 0))
            with open(machine.c_path("IMAGE.BIN"), "rb") as f:
                self.assertTrue(f.read() == image, "the image the stub restored differs")


if __name__ == "__main__":
    unittest.main()
