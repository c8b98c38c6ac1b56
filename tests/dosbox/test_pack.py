"""test_pack.py: a product packed by `qxconf disks --pack` onto 360K images and installed from
them in DOSBox with real disk swaps at 'Insert DISK n': folders two levels deep, a 1 MB file split
across disks and a few hundred small files arrive whole; every extractor qxconf wrote passes
`unzip -t`; every disk but the last is filled; SpaceNeeded holds what arrived; and disk 2 of another
release of the same sizes, put in at 'Insert DISK 2', is refused before it writes anything."""
import json
import os
import random
import subprocess
import unittest

import harness
from harness import ENTER, PAUSE, keys
from scenario import ReleaseScenario, edit_path

QXCONF = os.environ.get("QX_QXCONF", "")
CLUSTER = 32768


def product_files():
    """{relative path: bytes}: text that packs well, a megabyte that does not, 300 small files."""
    r = random.Random(12)
    words = [b"the ", b"level ", b"QX ", b"map ", b"door\r\n", b"key ", b"1994 "]
    prose = lambda n: b"".join(r.choice(words) for _ in range(n // 3))[:n]
    files = {"README.TXT": prose(6000), "QX.EXE": r.randbytes(60000), "DATA/BIG.DAT": r.randbytes(1 << 20)}
    for i in range(300):
        files["DATA/LEVELS/L%03d.LVL" % i] = prose(r.randrange(50, 3000))
    files["DATA/LEVELS/EMPTY.LVL"] = b""
    return files


def write_tree(root, files):
    for name, data in files.items():
        path = os.path.join(root, *name.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


def free_bytes(image):
    out = subprocess.run(["mdir", "-i", image, "::"], check=True, capture_output=True, text=True,
                         env=dict(os.environ, MTOOLS_SKIP_CHECK="1")).stdout
    line = next(l for l in out.splitlines() if "bytes free" in l)
    return int("".join(c for c in line.split("bytes free")[0] if c.isdigit()))


class PackedRelease(ReleaseScenario):
    limit = 240

    @classmethod
    def make_release(cls, folder):
        cls.product = product_files()
        source = os.path.join(folder, "product")
        write_tree(source, cls.product)
        os.makedirs(os.path.join(source, "SAVE"))
        images = os.path.join(folder, "images")
        subprocess.run([QXCONF, "disks", harness.INSTALL_COM, "--size", "360K", "--out", images,
                        "--pack", source, "--archive", "QX"], check=True, capture_output=True)
        cls.images = [os.path.join(images, n) for n in sorted(os.listdir(images)) if n.endswith(".IMG")]
        cls.disks = [{name: harness.read_image(image, name) for name in harness.image_names(image)}
                     for image in cls.images]
        cls.typed = keys(ENTER, "y") + [PAUSE, ENTER] * (len(cls.disks) - 1)
        cls.shown = json.loads(harness.qxconf(cls.disks[0]["INSTALL.COM"], "show", "--json")[0])

    def value(self, name):
        return self.shown["fields"][name]["value"]

    def test_one_extractor_per_disk_named_by_the_archive_rule(self):
        self.assertGreaterEqual(len(self.disks), 4, "a megabyte does not fit three 360K disks")
        for n, disk in enumerate(self.disks, 1):
            self.assertEqual(sorted(disk), sorted(["QX%d.EXE" % n] + (["INSTALL.COM"] if n == 1 else [])))
        self.assertEqual(self.value("DiskCount"), str(len(self.disks)))
        self.assertEqual(self.value("ArchiveName"), "QX")

    def test_every_extractor_passes_unzip_test(self):
        for n, disk in enumerate(self.disks, 1):
            path = os.path.join(self.release, "QX%d.EXE" % n)
            with open(path, "wb") as f:
                f.write(disk["QX%d.EXE" % n])
            result = subprocess.run(["unzip", "-t", path], capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertNotIn("warning", result.stdout + result.stderr)

    def test_disks_filled_before_the_next(self):
        for image in self.images[:-1]:
            self.assertLess(free_bytes(image), 4096, image)

    def test_every_file_whole_in_its_folder(self):
        end = self.dump()
        self.assertEndedWithZero(end)
        self.assertOnScreen(end, "Installation Completed!")
        arrived = {}
        root = self.machine.c_path("QX")
        for folder, _, names in os.walk(root):
            for name in names:
                path = os.path.join(folder, name)
                with open(path, "rb") as f:
                    arrived[os.path.relpath(path, root).replace(os.sep, "/")] = f.read()
        self.assertEqual(sorted(arrived), sorted(self.product))
        for name, data in self.product.items():
            self.assertTrue(arrived[name] == data, name)
        self.assertEqual(self.machine.c_names("QX", "SAVE"), [])

    def test_space_needed_holds_what_arrived(self):
        taken = 0
        for folder, subfolders, names in os.walk(self.machine.c_path("QX")):
            taken += -(-(len(subfolders) + len(names) + 2) * 32 // CLUSTER) * CLUSTER
            taken += sum(-(-os.path.getsize(os.path.join(folder, n)) // CLUSTER) * CLUSTER for n in names)
        self.assertGreaterEqual(int(self.value("SpaceNeeded")), taken)


class ExactlySpaceNeededFree(ReleaseScenario):
    """Two 360K disks packed for 512-byte clusters, installed onto B:, a 1.44M image (512-byte
    clusters) with exactly SpaceNeeded bytes free: every file arrives, though the extraction holds
    the release's record, the file being joined and the temporary beside the files at once."""
    limit = 120

    @classmethod
    def make_release(cls, folder):
        r = random.Random(19)
        cls.product = {"SUB/F%02d.DAT" % i: r.randbytes(22000) for i in range(20)}
        source = os.path.join(folder, "product")
        write_tree(source, cls.product)
        images = os.path.join(folder, "images")
        subprocess.run([QXCONF, "disks", harness.INSTALL_COM, "--size", "360K", "--out", images, "--pack", source,
                        "--archive", "QX", "--cluster", "512"], check=True, capture_output=True)
        cls.images = [os.path.join(images, n) for n in sorted(os.listdir(images)) if n.endswith(".IMG")]
        cls.disks = [{name: harness.read_image(image, name) for name in harness.image_names(image)}
                     for image in cls.images]
        shown = json.loads(harness.qxconf(cls.disks[0]["INSTALL.COM"], "show", "--json")[0])
        cls.space = int(shown["fields"]["SpaceNeeded"]["value"])
        cls.typed = edit_path("B:\\QX") + keys("y") + [PAUSE, ENTER] * (len(cls.disks) - 1)

    @classmethod
    def prepare(cls, machine):
        cls.target = machine.add_image("B", 1440)
        fill = os.path.join(cls.release, "FILL.DAT")
        with open(fill, "wb") as f:
            f.write(b"\xf6" * (free_bytes(cls.target) - cls.space))
        subprocess.run(["mcopy", "-i", cls.target, fill, "::FILL.DAT"], check=True,
                       env=dict(os.environ, MTOOLS_SKIP_CHECK="1"))

    def test_two_disks_and_exactly_the_space_free(self):
        self.assertEqual(len(self.disks), 2)
        self.assertEqual(self.space % 512, 0)

    def test_every_file_arrives_and_nothing_of_the_extractor_stays(self):
        end = self.dump()
        self.assertEndedWithZero(end)
        self.assertOnScreen(end, "Installation Completed!")
        self.assertNotIn("disk is full", end.text())
        listed = subprocess.run(["mdir", "-i", self.target, "-/", "-b", "::"], check=True, capture_output=True,
                                text=True, env=dict(os.environ, MTOOLS_SKIP_CHECK="1")).stdout.split()
        self.assertEqual(sorted(listed), sorted(["::/FILL.DAT", "::/QX/", "::/QX/SUB/"] +
                                                ["::/QX/" + name for name in self.product]))
        for name, data in self.product.items():
            self.assertTrue(harness.read_image(self.target, "QX/" + name) == data, name)


class MixedReleases(ReleaseScenario):
    """Disk 1 of release A, then disk 2 of release B: the same product but one byte, packed under
    the same name onto the same sizes."""
    limit = 240

    @classmethod
    def make_release(cls, folder):
        big = random.Random(14).randbytes(400000)
        cls.releases = []
        for n, data in enumerate((big, big[:300000] + bytes([big[300000] ^ 1]) + big[300001:])):
            source = os.path.join(folder, "product%d" % n)
            write_tree(source, {"README.TXT": b"release %d\r\n" % n, "GAME.DAT": data})
            images = os.path.join(folder, "images%d" % n)
            subprocess.run([QXCONF, "disks", harness.INSTALL_COM, "--size", "360K", "--out", images,
                            "--pack", source], check=True, capture_output=True)
            cls.releases.append([{name: harness.read_image(os.path.join(images, image), name)
                                  for name in harness.image_names(os.path.join(images, image))}
                                 for image in sorted(os.listdir(images)) if image.endswith(".IMG")])
        cls.disks = [cls.releases[0][0], cls.releases[1][1]]
        cls.typed = keys(ENTER, "y") + [PAUSE, ENTER] + keys(" ", ENTER)

    def test_the_other_release_refused_and_nothing_of_it_written(self):
        self.assertEqual([len(r) for r in self.releases], [2, 2])
        self.assertNotEqual(self.disks[1], self.releases[0][1], "the two releases differ on disk 2")
        end = self.dump()
        self.assertCanceled(end)
        self.assertIn("QXUNZIP: A:\\QXPACKS2.EXE is a disk of another release.", end.text())
        # Disk 1's first part of GAME.DAT and the release's record, nothing else.
        self.assertEqual(self.machine.c_names("QX"), ["QXUNZIP.$$$", "QXUNZIP.REL"])
        with open(self.machine.c_path("QX", "QXUNZIP.$$$"), "rb") as f:
            first = f.read()
        self.assertTrue(0 < len(first) < 400000)
        self.assertEqual(sorted(os.listdir(self.machine.floppy)), sorted(self.disks[1]), "disk 2 unchanged")


if __name__ == "__main__":
    unittest.main()
