"""emulated_figures.py: figures for tools/figures.sh that do not depend on the host's load: runs at a
fixed speed, timed by the emulated clock (tests/dosbox/helpers/clock.asm), which repeats on every
run, on two machines: DOSBox 0.74 at cycles=fixed 3000 (a 386SX-class machine) and DOSBox-X as an
8086 at cycles=fixed 240, the emulator's own setting for an IBM PC/XT's 4.77 MHz 8088 (its CPU
menu's "8088 XT 4.77MHz (~240 cycles)"; DOSBox counts an instruction a cycle, and an 8088 at
4.77 MHz runs some 240,000 instructions a second of the mix of real programs). QXUNZIP's emulated
cycles per output byte on `zip -9` and `zip -0` of a corpus made here, and the installer's emulated
times to its first DOS call, to its first request for a key (the prompt painted) and to its end."""
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

build, top = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.join(top, "tests", "dosbox"))
os.environ.setdefault("QX_INSTALL_COM", os.path.join(build, "INSTALL.COM"))
os.environ.setdefault("QX_HELPERS", os.path.join(build, "tests", "dosbox", "helpers"))
os.environ.setdefault("QX_QXCONF", os.path.join(build, "tools", "qxconf"))
import floors
import harness

# Each machine: its name in the figures, its engine, its options and so its instructions an
# emulated millisecond.
MACHINES = [("DOSBox 0.74 at cycles=fixed 3000", harness.Dosbox, {"cycles": 3000}),
            ("DOSBox-X as an 8086 at cycles=fixed 240", harness.DosboxX, {"cpu": "8086", "cycles": 240})]
PIT_HZ = 1193182                # the timer chip's count rate
TICK = 65536                    # counts a BIOS tick
MOMENTS = ("start", "first DOS call", "first key request", "end")
CORPUS_DATE = 946684800         # every corpus file's time: 2000-01-01, so the archives repeat too


def words(r, count):
    vocabulary = [w.encode() for w in (
        "the disk installs files into its directory and each program reads configuration from "
        "setup while users choose paths drives memory printers sound cards video modes for games "
        "utilities documents archives").split()]
    return b" ".join(r.choice(vocabulary) for _ in range(count))


def prose(r, size):
    lines = []
    while sum(len(line) for line in lines) < size:
        lines.append(words(r, r.randint(4, 14)).capitalize() + b".\r\n")
    return b"".join(lines)[:size]


def program_like(r, size):
    """Bytes shaped like a DOS program: a few instruction patterns with varying operands, and tables."""
    patterns = [b"\x8b\x46", b"\x89\x46", b"\xb8", b"\xe8", b"\x50\x53", b"\x5b\x58\xc3", b"\x74", b"\x75",
                b"\xcd\x21", b"\x26\x8a\x07", b"\x3d", b"\x83\xc4"]
    out = bytearray()
    while len(out) < size:
        if r.random() < 0.1:
            base = r.randint(0, 60000)
            out += b"".join(struct.pack("<H", (base + 6 * i) & 0xFFFF) for i in range(r.randint(4, 40)))
        else:
            out += r.choice(patterns) + bytes(r.randint(0, 255) for _ in range(r.randint(0, 2)))
    return bytes(out[:size])


def log_lines(r, size):
    out = bytearray()
    while len(out) < size:
        out += b"%05d %02d:%02d:%02d copied %-12s %7d bytes\r\n" % (
            len(out) // 40, r.randint(0, 23), r.randint(0, 59), r.randint(0, 59),
            r.choice([b"README.TXT", b"GAME.EXE", b"LEVEL1.DAT", b"SOUND.DRV", b"SETUP.CFG"]),
            r.randint(0, 999999))
    return bytes(out[:size])


def corpus():
    """{path: bytes}: texts, program-like binaries, already compressed data and one 1 MB file."""
    r = random.Random(1994)
    files = {}
    for n in range(12):
        files["DOCS/TEXT%02d.TXT" % n] = prose(r, r.randint(2000, 60000))
    for n in range(6):
        files["BIN/PROG%d.EXE" % n] = program_like(r, r.randint(20000, 90000))
    for n in range(3):
        files["DATA/PACKED%d.DAT" % n] = zlib.compress(prose(r, 150000), 9)
    files["DATA/NOISE.DAT"] = r.randbytes(60000)
    files["BIG.LOG"] = log_lines(r, 1 << 20)
    return files


def archive(folder, level):
    """QXUNZIP.EXE with Info-ZIP's `zip -<level>` of the folder behind it."""
    path = os.path.join(os.path.dirname(folder), "corpus%d.zip" % level)
    subprocess.run(["zip", "-%d" % level, "-r", "-q", "-X", "-D", path, "."], cwd=folder, check=True)
    with open(os.path.join(build, "QXUNZIP.EXE"), "rb") as f, open(path, "rb") as z:
        return f.read() + z.read()


def seconds(stamp):
    ticks, count = struct.unpack("<IH", stamp)
    return (ticks * TICK + (TICK - count if count else 0)) / PIT_HZ


def timed(machine_kind, files, steps, typed=(), limit=900, on_a=True, check=lambda machine: None):
    """Emulated seconds from the start of the timed steps to each moment of MOMENTS that the run
    reached, on the machine `machine_kind` of MACHINES, and what `check` says of the machine
    after the run (None when all is well)."""
    clock = "D:\\CLOCK D:\\TIMES.DAT"
    _, engine, options = machine_kind
    with harness.Machine(engine=engine, **options) as machine:
        shutil.copy(os.path.join(os.environ["QX_HELPERS"], "CLOCK.COM"), machine.d)
        if on_a:
            machine.a_image(files)
        else:
            for name, data in files.items():
                with open(os.path.join(machine.d, name), "wb") as f:
                    f.write(data)
        machine.run([clock] + steps + [clock], typed, limit=limit)
        failure = check(machine)
        with open(os.path.join(machine.d, "TIMES.DAT"), "rb") as f:
            data = f.read()
    stamps = [seconds(data[at:at + 6]) for at in range(0, len(data), 6)]
    return [s - stamps[0] for s in stamps], failure


work = tempfile.mkdtemp()
try:
    folder = os.path.join(work, "corpus")
    files = corpus()
    for name, data in files.items():
        path = os.path.join(folder, *name.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        os.utime(path, (CORPUS_DATE, CORPUS_DATE))
    size = sum(len(d) for d in files.values())

    def unpacked_whole(machine):
        for name, data in files.items():
            path = machine.c_path("T", *name.split("/"))
            if not os.path.isfile(path) or open(path, "rb").read() != data:
                return "QXUNZIP did not unpack %s whole" % name
        return None

    archives = {level: archive(folder, level) for level in (9, 0)}
    for kind in MACHINES:
        name, _, options = kind
        for level, product in archives.items():
            times, failure = timed(kind, {"PRODUCT.EXE": product}, ["C:", "MD T", "CD T", "D:\\PRODUCT", "C:"],
                                   on_a=False, check=unpacked_whole)
            run = times[3] - times[1]
            print("QXUNZIP under %s, zip -%d of %d files, %d bytes to %d: " % (name, level, len(files), len(product), size)
                  + (failure or "%.3f emulated s, %.2f emulated cycles per output byte"
                     % (run, run * options["cycles"] * 1000 / size)))
finally:
    shutil.rmtree(work)

for kind in MACHINES:
    for name in ("installation", "setup"):
        files, steps, typed = floors.runs()[name]
        times, _ = timed(kind, files, steps, typed)
        # A moment not seen reads as the run's end: a program that never asked for a key ended first.
        shown = ("first DOS call %.3f, prompt painted (first key request) %.3f, end %.3f" % tuple(1000 * t for t in times[1:])
                 if times[2] < times[3] else "first DOS call %.3f, end %.3f, no key asked for" % (1000 * times[1], 1000 * times[3]))
        print("%s under %s, emulated ms from its start: %s" % (name, kind[0], shown))
