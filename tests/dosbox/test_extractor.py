"""test_extractor.py: the built QXUNZIP.EXE under DOSBox, run on archives that Python's zipfile
writes behind it (another ZIP writer than ours): folders made, files whole, earlier files
overwritten only by a whole file; a split file joined only from the disks of its own release; and
each failure: a target that fills up, a corrupted byte, an archive cut short, records that disagree,
hostile names and a part whose start is missing: its message, its exit code, nothing left behind.
And archives Info-ZIP's zip (Zip64) and bsdtar make at test time, with a Zip64 one too wide for DOS."""
import io
import os
import random
import struct
import subprocess
import tempfile
import unittest
from unittest import mock
import zipfile
import zlib

import harness
from scenario import Scenario as OneSession


class Scenario(OneSession):
    """The sessions of this module run many programs; under load the slower engine needs time."""
    limit = 120

PART_MARK = 0x5851      # the packer's extra field: part offset, whole size, CRC-32 before and through the part
ANY_KEY = harness.keys(" ")


def extractor():
    with open(os.environ.get("QX_QXUNZIP_EXE", ""), "rb") as f:
        return f.read()


def archive(entries, comment=b""):
    """QXUNZIP.EXE with a ZIP of `entries` ((name, bytes, method[, extra]) each) behind it, its
    offsets counted from the ZIP's own start, as a ZIP simply appended to a program has them."""
    out = io.BytesIO()
    out.write(extractor())
    with zipfile.ZipFile(out, "w") as z:
        z.comment = comment
        for name, data, method, *extra in entries:
            info = zipfile.ZipInfo(name, (1994, 5, 6, 7, 8, 10))
            info.compress_type = method
            if extra:
                info.extra = extra[0]
            z.writestr(info, data)
    return out.getvalue()


def part_mark(whole, offset, size):
    """The extra field that makes bytes [offset, offset + size) of `whole` one part of it."""
    return struct.pack("<HHIIII", PART_MARK, 16, offset, len(whole), zlib.crc32(whole[:offset]),
                       zlib.crc32(whole[:offset + size]))


def release(identity, disk, count):
    """The comment that makes an archive disk `disk` of `count` of the release `identity`."""
    return b"QX release %-16s disk %04d of %04d" % (identity, disk, count)


def noise(size, seed):
    return random.Random(seed).randbytes(size)


def prose(size, seed):
    r = random.Random(seed)
    words = [b"the ", b"disk ", b"QX ", b"installs ", b"files\r\n", b"into ", b"C:\\QX "]
    text = b"".join(r.choice(words) for _ in range(size // 3))
    return text[:size]


STORED, DEFLATED = zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED


def run_in(folder, program, made=False):
    """Batch lines that run A:\\program in C:\\folder and dump the machine as folder. A folder the
    test has `made` is not made again: DOSBox-X's MD on a folder that exists now and then crashes
    the emulator ("null function or function signature mismatch")."""
    make = [] if made else ["MD %s" % folder]
    return ["C:", "CD \\"] + make + ["CD %s" % folder, "A:\\%s" % program, harness.Machine.dump(folder)]


def host_tree(root):
    """Every path below root, '/'-separated, folders ending in '/'."""
    found = []
    for folder, folders, files in os.walk(root):
        relative = os.path.relpath(folder, root)
        prefix = "" if relative == "." else relative + "/"
        found += [prefix + d + "/" for d in folders] + [prefix + f for f in files]
    return sorted(found)


class Unpacks(Scenario):
    """Folders two levels deep, stored and deflated files and an empty one."""
    ENTRIES = [("README.TXT", prose(3000, 1), DEFLATED), ("GAME.EXE", noise(20000, 2), STORED),
               ("DATA/", b"", STORED), ("DATA/LEVELS.DAT", prose(150000, 3), DEFLATED),
               ("DATA/MAPS/M1.MAP", prose(900, 4), DEFLATED), ("DATA/MAPS/EMPTY.MAP", b"", STORED),
               ("SAVE/", b"", STORED)]
    floppy_folder = True
    files = {"PRODUCT.EXE": archive(ENTRIES)}
    steps = run_in("T", "PRODUCT")

    def test_every_file_whole_in_its_folder(self):
        self.assertEndedWithZero(self.dump("T"))
        self.assertEqual(host_tree(self.machine.c_path("T")),
                         sorted(["README.TXT", "GAME.EXE", "DATA/", "DATA/LEVELS.DAT", "DATA/MAPS/",
                                 "DATA/MAPS/M1.MAP", "DATA/MAPS/EMPTY.MAP", "SAVE/"]))
        for name, data, _ in self.ENTRIES:
            if not name.endswith("/"):
                with open(self.machine.c_path("T", *name.split("/")), "rb") as f:
                    self.assertEqual(f.read(), data, name)

    def test_one_line_per_entry(self):
        screen = self.dump("T").text()
        lines = ["  inflating: README.TXT", " extracting: GAME.EXE", "   creating: DATA",
                 "  inflating: DATA\\LEVELS.DAT", "  inflating: DATA\\MAPS\\M1.MAP",
                 " extracting: DATA\\MAPS\\EMPTY.MAP", "   creating: SAVE"]
        self.assertIn("\n".join(lines) + "\n", screen)


def packed_by(compressor, entries, comment=b""):
    """archive(), its deflated entries made by `compressor()`, a zlib compressor of raw deflate."""
    with mock.patch.object(zipfile, "_get_compressor", lambda kind, *_: compressor() if kind == DEFLATED else None):
        return archive(entries, comment)


FOREIGN = struct.pack("<HH", 0x9999, 0xFFFB) + b"f" * 0xFFFB      # an extra field of 65,535 bytes in all


class LengthsAtTheirLargest(Scenario):
    """Values past 16 bits, one archive each: fixed Huffman codes, whose input pairs hold bytes of
    80h and more; stored blocks of 65,531 bytes; an entry whose extra field of 65,535 bytes carries
    its directory record past 64 KB, behind an archive comment of 65,535 bytes."""
    CASES = {
        "FIXED": (packed_by(lambda: zlib.compressobj(9, zlib.DEFLATED, -15, 9, zlib.Z_FIXED),
                            [("FIXED.TXT", prose(60000, 21), DEFLATED)]),
                  {"FIXED.TXT": prose(60000, 21)}),
        "STORED": (packed_by(lambda: zlib.compressobj(0, zlib.DEFLATED, -15), [("BLOCKS.DAT", noise(140000, 23), DEFLATED)]),
                   {"BLOCKS.DAT": noise(140000, 23)}),
        "WIDE": (archive([("WIDE.TXT", prose(3000, 24), DEFLATED, FOREIGN), ("AFTER.TXT", b"after\r\n", STORED)],
                         b"c" * 0xFFFF),
                 {"WIDE.TXT": prose(3000, 24), "AFTER.TXT": b"after\r\n"}),
    }
    floppy_folder = True
    files = {folder + ".EXE": case[0] for folder, case in CASES.items()}
    steps = sum((run_in(folder, folder) for folder in CASES), [])
    typed = ANY_KEY * len(CASES)   # a failure waits for a key

    def test_each_file_whole(self):
        for folder, (_, expected) in self.CASES.items():
            with self.subTest(folder):
                self.assertEndedWithZero(self.dump(folder))
                self.assertEqual(self.machine.c_names(folder), sorted(expected))
                for name, data in expected.items():
                    with open(self.machine.c_path(folder, name), "rb") as f:
                        self.assertEqual(f.read(), data, name)


class OverwritesAnEarlierVersion(Scenario):
    """A read-only file of the same name, longer than the new one, is there before: it is replaced."""
    floppy_folder = True
    files = {"PRODUCT.EXE": archive(Unpacks.ENTRIES[:2])}
    steps = run_in("T", "PRODUCT", made=True)

    @classmethod
    def prepare(cls, machine):
        os.makedirs(machine.c_path("T"))
        with open(machine.c_path("T", "README.TXT"), "wb") as f:
            f.write(b"an earlier version, longer than the new one " * 200)
        os.chmod(machine.c_path("T", "README.TXT"), 0o444)

    def test_the_new_file_in_its_place(self):
        self.assertEndedWithZero(self.dump("T"))
        with open(self.machine.c_path("T", "README.TXT"), "rb") as f:
            self.assertEqual(f.read(), Unpacks.ENTRIES[0][1])
        self.assertEqual(self.machine.c_names("T"), ["GAME.EXE", "README.TXT"])



def corrupted(entries, entry, delta=1):
    """The archive with one byte of entry number `entry`'s data changed."""
    data = bytearray(archive(entries))
    info = zipfile.ZipFile(io.BytesIO(bytes(data))).infolist()[entry]
    local = info.header_offset   # zipfile counts it from the start of the whole file
    name_length, extra_length = struct.unpack_from("<HH", data, local + 26)
    at = local + 30 + name_length + extra_length + info.compress_size // 2
    data[at] = (data[at] + delta) & 0xFF
    return bytes(data)


FAILING = [("GOOD.TXT", b"good\r\n", STORED)]


def miscounted(entries, count):
    """The archive with its end record counting `count` of its entries."""
    data = bytearray(archive(entries))
    struct.pack_into("<HH", data, len(data) - 22 + 8, count, count)
    return bytes(data)


IN_THE_WAY = ("NODIR", "NOFILE")     # Failures' folders with a file where the archive wants a folder


class Failures(Scenario):
    """One run per failure, each in a folder of its own on C:, each answered with a key."""
    CASES = {
        # folder: (program, archive, exit code, message, what the folder keeps)
        "CRC": (corrupted(FAILING + [("BAD.DAT", noise(5000, 5), STORED)], 1),
                3, "QXUNZIP: BAD.DAT: CRC error: the file arrived damaged and was removed", ["GOOD.TXT"]),
        "INFLATE": (corrupted(FAILING + [("BAD.TXT", prose(20000, 6), DEFLATED)], 1, 0x55),
                    None, "QXUNZIP: BAD.TXT: ", ["GOOD.TXT"]),
        "CUT": (archive(FAILING + [("LONG.DAT", noise(30000, 7), STORED)])[:-4000],
                2, "QXUNZIP: the archive is damaged or cut short", []),
        "DOTS": (archive(FAILING + [("..\\X", b"x", STORED)]),
                 6, "QXUNZIP: ..\\X: refused: the name reaches outside the current directory", ["GOOD.TXT"]),
        "UP": (archive(FAILING + [("A/../../X", b"x", STORED)]),
               6, "QXUNZIP: A/../../X: refused: the name reaches outside the current directory", ["GOOD.TXT"]),
        "DRIVE": (archive(FAILING + [("C:\\X", b"x", STORED)]),
                  6, "QXUNZIP: C:\\X: refused: the name reaches outside the current directory", ["GOOD.TXT"]),
        "ROOT": (archive(FAILING + [("\\X", b"x", STORED)]),
                 6, "QXUNZIP: \\X: refused: the name reaches outside the current directory", ["GOOD.TXT"]),
        "DEVICE": (archive(FAILING + [("AUX.TXT", b"x", STORED)]),
                   8, "QXUNZIP: AUX.TXT: refused: the name of a DOS device", ["GOOD.TXT"]),
        "EMM": (archive(FAILING + [("EMMXXXX0", b"x", STORED)]),
                8, "QXUNZIP: EMMXXXX0: refused: the name of a DOS device", ["GOOD.TXT"]),
        "EMMTXT": (archive(FAILING + [("EMMXXXX0.TXT", b"x", STORED)]),
                   8, "QXUNZIP: EMMXXXX0.TXT: refused: the name of a DOS device", ["GOOD.TXT"]),
        "LONG": (archive(FAILING + [("LONGFILENAME.TXT", b"x", STORED)]),
                 7, "QXUNZIP: LONGFILENAME.TXT: refused: not a DOS name", ["GOOD.TXT"]),
        "NODIR": (archive(FAILING + [("SAVE/", b"", STORED)]),
                  5, "QXUNZIP: SAVE/: cannot create the file or its folder", ["GOOD.TXT", "SAVE"]),
        "NOFILE": (archive(FAILING + [("SAVE/GAME.SAV", b"x", STORED)]),
                   5, "QXUNZIP: SAVE/GAME.SAV: cannot create the file or its folder", ["GOOD.TXT", "SAVE"]),
        "PART": (archive(FAILING + [("HALF.DAT", b"y" * 100, STORED, part_mark(b"y" * 200, 100, 100))]),
                 9, "QXUNZIP: HALF.DAT: its first part is missing: insert the disks in order",
                 ["GOOD.TXT"]),
        "BEHIND": (archive(FAILING + [("HALF.DAT", b"y" * 100, STORED,
                                       struct.pack("<HH", 0x9999, 64) + b"f" * 64 + part_mark(b"y" * 200, 100, 100))]),
                   9, "QXUNZIP: HALF.DAT: its first part is missing: insert the disks in order", ["GOOD.TXT"]),
        "COUNT1": (miscounted(FAILING + [("TWO.TXT", b"2", STORED), ("THREE.TXT", b"3", STORED)], 1),
                   2, "QXUNZIP: the archive is damaged or cut short", []),
        "COUNT0": (miscounted(FAILING + [("TWO.TXT", b"2", STORED), ("THREE.TXT", b"3", STORED)], 0),
                   2, "QXUNZIP: the archive is damaged or cut short", []),
    }
    floppy_folder = True
    files = {folder + ".EXE": case[0] for folder, case in CASES.items()}
    steps = sum((run_in(folder, folder, made=folder in IN_THE_WAY) for folder in CASES), [])
    typed = ANY_KEY * len(CASES)

    @classmethod
    def prepare(cls, machine):
        for folder in IN_THE_WAY:
            os.makedirs(machine.c_path(folder))
            with open(machine.c_path(folder, "SAVE"), "wb") as f:
                f.write(b"in the way")

    def test_each_failure_named_with_its_exit_code(self):
        for folder, (_, code, message, _) in self.CASES.items():
            with self.subTest(folder):
                end = self.dump(folder)
                self.assertEqual(end.exit_type, 0)
                if code is None:
                    self.assertIn(end.exit_code, (2, 3), "damaged or CRC error")
                else:
                    self.assertEqual(end.exit_code, code)
                self.assertIn(message, end.text())
                self.assertIn("Press any key to continue.", end.text())

    def test_nothing_written_but_what_came_before(self):
        self.assertEqual(self.machine.c_names(), sorted(self.CASES))
        for folder, (_, _, _, kept) in self.CASES.items():
            self.assertEqual(self.machine.c_names(folder), kept, folder)
        self.assertEqual(sorted(os.listdir(self.machine.floppy)), sorted(self.files))


USERS = b"the user's own notes\r\n" * 320      # 7,360 bytes


class KeepsAUsersFileOverAFailure(Scenario):
    """A user's read-only file named as an entry that then fails its CRC stays as it was."""
    floppy_folder = True
    files = {"BAD.EXE": corrupted(FAILING + [("NOTES.TXT", noise(20000, 11), STORED)], 1)}
    steps = run_in("T", "BAD", made=True)
    typed = ANY_KEY

    @classmethod
    def prepare(cls, machine):
        os.makedirs(machine.c_path("T"))
        with open(machine.c_path("T", "NOTES.TXT"), "wb") as f:
            f.write(USERS)
        os.chmod(machine.c_path("T", "NOTES.TXT"), 0o444)

    def test_the_users_file_as_it_was_and_no_temporary_file(self):
        end = self.dump("T")
        self.assertEqual(end.exit_code, 3)
        self.assertIn("QXUNZIP: NOTES.TXT: CRC error", end.text())
        self.assertEqual(self.machine.c_names("T"), ["GOOD.TXT", "NOTES.TXT"])
        with open(self.machine.c_path("T", "NOTES.TXT"), "rb") as f:
            self.assertEqual(f.read(), USERS)


GAME = [noise(30000, 12), noise(30000, 13)]     # the same file in two releases


def split_disk(game, identity, disk):
    """Disk `disk` (1 or 2) of a release of two disks that splits `game` in the middle."""
    offset, size = (0, 15000) if disk == 1 else (15000, 15000)
    return archive([("GAME.EXE", game[offset:offset + size], STORED, part_mark(game, offset, size))],
                   release(identity, disk, 2))


class JoinsOnlyItsOwnRelease(Scenario):
    """Disk 1 of release A, then disk 2 of release B (refused at once), then A's own disk 2."""
    floppy_folder = True
    files = {"A1.EXE": split_disk(GAME[0], b"00000000000000AA", 1), "B2.EXE": split_disk(GAME[1], b"00000000000000BB", 2),
             "A2.EXE": split_disk(GAME[0], b"00000000000000AA", 2)}
    steps = run_in("T", "A1") + ["A:\\B2", harness.Machine.dump("B2"), "A:\\A2", harness.Machine.dump("A2")]
    typed = ANY_KEY

    def test_the_other_release_refused_and_the_file_whole(self):
        self.assertEndedWithZero(self.dump("T"))
        refused = self.dump("B2")
        self.assertEqual(refused.exit_code, 11)
        self.assertIn("QXUNZIP: A:\\B2.EXE is a disk of another release.", refused.text())
        self.assertEndedWithZero(self.dump("A2"))
        self.assertEqual(self.machine.c_names("T"), ["GAME.EXE"])
        with open(self.machine.c_path("T", "GAME.EXE"), "rb") as f:
            self.assertEqual(f.read(), GAME[0])
        self.assertEqual(sorted(os.listdir(self.machine.floppy)), sorted(self.files))


class TargetFills(Scenario):
    """The target, a 360K floppy image in B:, fills up in the middle of a file."""
    floppy_folder = True
    files = {"BIG.EXE": archive(FAILING + [("BIG.DAT", noise(500000, 8), STORED)])}
    steps = ["B:", "A:\\BIG", harness.Machine.dump("END")]
    typed = ANY_KEY

    @classmethod
    def prepare(cls, machine):
        cls.target = machine.add_image("B", 360)

    def test_message_exit_code_and_the_partial_file_gone(self):
        end = self.dump()
        self.assertEqual((end.exit_type, end.exit_code), (0, 4))
        self.assertIn("QXUNZIP: BIG.DAT: the disk is full; the partial file was removed", end.text())
        self.assertEqual(harness.image_names(self.target), ["GOOD.TXT"])



class ImageCutShort(Scenario):
    """The floppy image ends before the archive on it does."""
    files = {"LONG.EXE": archive(FAILING + [("LONG.DAT", noise(200000, 9), STORED)])}
    steps = run_in("T", "LONG")
    typed = ANY_KEY

    @classmethod
    def prepare(cls, machine):
        with open(machine.image, "r+b") as f:
            f.truncate(120 * 1024)

    def test_named_as_damaged_and_nothing_left(self):
        end = self.dump("T")
        self.assertEqual(end.exit_type, 0)
        self.assertIn(end.exit_code, (2, 3), "damaged or CRC error")
        self.assertIn("Press any key to continue.", end.text())
        self.assertNotIn("LONG.DAT", self.machine.c_names("T"))


def made_by(command, tree):
    """The ZIP that `command` ("{}" standing for the archive) makes of `tree` (name: bytes)."""
    with tempfile.TemporaryDirectory() as work:
        root = os.path.join(work, "tree")
        for name, data in tree.items():
            path = os.path.join(root, *name.split("/"))
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
        made = os.path.join(work, "made.zip")
        subprocess.run([made if a == "{}" else a for a in command], cwd=root, check=True, capture_output=True)
        with open(made, "rb") as f:
            return f.read()


class ZipsOthersWrite(Scenario):
    """zip -fz (Zip64 records) and bsdtar (./ names) behind QXUNZIP.EXE, and the Zip64 archive with
    its directory's offset beyond 4 GB."""
    TREE = {"README.TXT": prose(3000, 11), "DATA/LEVELS.DAT": prose(60000, 12), "GAME.EXE": noise(8000, 13)}
    ZIP64 = made_by(["zip", "-q", "-r", "-fz", "{}", "."], TREE)
    WIDE = bytearray(ZIP64)
    WIDE[ZIP64.rfind(b"PK\6\6") + 52] = 1      # the high half of the Zip64 end record's directory offset
    CASES = {"ZIP64": ZIP64, "BSDTAR": made_by(["bsdtar", "--format", "zip", "-cf", "{}", "."], TREE), "WIDE": bytes(WIDE)}
    floppy_folder = True
    files = {folder + ".EXE": extractor() + zipped for folder, zipped in CASES.items()}
    steps = sum((run_in(folder, folder) for folder in CASES), [])
    typed = ANY_KEY

    def test_each_read_whole(self):
        for folder in ("ZIP64", "BSDTAR"):
            with self.subTest(folder):
                self.assertEndedWithZero(self.dump(folder))
                self.assertEqual(host_tree(self.machine.c_path(folder)), sorted(list(self.TREE) + ["DATA/"]))
                for name, data in self.TREE.items():
                    with open(self.machine.c_path(folder, *name.split("/")), "rb") as f:
                        self.assertEqual(f.read(), data, name)

    def test_too_wide_refused_with_its_exit_code(self):
        end = self.dump("WIDE")
        self.assertEqual((end.exit_type, end.exit_code), (0, 13))
        self.assertIn("QXUNZIP: too large for DOS: a Zip64 size, offset or entry count", end.text())
        self.assertEqual(self.machine.c_names("WIDE"), [])


if __name__ == "__main__":
    unittest.main()
