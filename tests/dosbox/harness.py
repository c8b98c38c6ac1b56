"""harness.py: runs the built INSTALL.COM in a headless DOS engine and reads back what the run left.

Each Machine is a temporary folder. Drive A: is a floppy image made with mtools (or a host folder
shown as a floppy, where a test swaps disks), C: is an empty folder, and D: holds our helper
programs, the batch file RUN.BAT that the run executes, the key script and the dumps. Keys reach
the program through the BIOS keyboard by way of the resident key feeder; the dumper records the
screen, the cursor, the keyboard ring, the current directory and the last exit code into a file
on D:. The engine (DOSBox 0.74 or DOSBox-X, see engine.py) mounts the drives and runs the batch.
"""
import functools
import json
import os
import shutil
import struct
import subprocess
import tempfile
import types

from engine import Drive, fill_folder
from engine_dosbox import Dosbox
from engine_dosbox_x import DosboxX

INSTALL_COM = os.environ.get("QX_INSTALL_COM", "")
HELPERS = os.environ.get("QX_HELPERS", "")
QXCONF = os.environ.get("QX_QXCONF", "")
ENGINES = {engine.name: engine for engine in (Dosbox, DosboxX)}

ENTER = 0x1C0D
BACKSPACE = 0x0E08
PAUSE = 0xFFFF          # the feeder waits here until the test has swapped the disk
SNAPSHOT = 0xFFFE       # the feeder copies the screen here, for the next dump to carry
MAX_KEYS = 1024         # the feeder's room for script words

def engine_class():
    """The engine that QX_ENGINE names (DOSBox 0.74 when unset)."""
    name = os.environ.get("QX_ENGINE", Dosbox.name)
    if name not in ENGINES:
        raise ValueError("QX_ENGINE is %r; the engines are %s" % (name, ", ".join(ENGINES)))
    return ENGINES[name]


def keys(*parts):
    """Keystroke words from texts (one key per character, scan code 0) and words."""
    words = []
    for part in parts:
        if isinstance(part, str):
            words.extend(ord(c) for c in part.encode("cp437").decode("latin-1"))
        else:
            words.append(part)
    return words


def program():
    with open(INSTALL_COM, "rb") as f:
        return f.read()


def helper(name):
    with open(os.path.join(HELPERS, name), "rb") as f:
        return f.read()


def qxconf(image, *arguments):
    """Runs qxconf on a copy of the program file `image`; gives its output and the copy after."""
    folder = tempfile.mkdtemp(prefix="qxconf-")
    try:
        path = os.path.join(folder, "INSTALL.COM")
        with open(path, "wb") as f:
            f.write(image)
        result = subprocess.run([QXCONF, arguments[0], path] + list(arguments[1:]), check=True,
                                capture_output=True)
        with open(path, "rb") as f:
            return result.stdout, f.read()
    finally:
        shutil.rmtree(folder)


@functools.lru_cache(maxsize=None)
def shown():
    """`qxconf show --json` of the built program."""
    return json.loads(qxconf(program(), "show", "--json")[0])


def block_format():
    """The configuration block's numbers as the installer has them."""
    return shown()["format"]


def area_span(image):
    """Where the configuration area of a program file (the built program, configured or not)
    starts and ends: where qxconf finds it in the built program."""
    if len(image) != len(program()):
        raise ValueError("not an image of the built program: %d bytes, not %d" % (len(image), len(program())))
    start = shown()["area"]
    return start, start + block_format()["area_size"]


def config_area(image):
    start, end = area_span(image)
    return image[start:end]


def configured(image=None, **fields):
    """INSTALL.COM with its configuration area holding its fields changed by `fields`, as
    `qxconf set` stores them. Bytes of the area behind the text keep what was there."""
    image = program() if image is None else image
    changes = [("%s=%s" % (name, value)).encode("cp437") for name, value in fields.items()]
    return qxconf(image, "set", *changes)[1]


def archive(files):
    """An executable archive (our stand-in) carrying `files` ({name: bytes}) inside itself."""
    payload = b"".join(name.encode("ascii") + b"\0" + struct.pack("<H", len(data)) + data
                       for name, data in files.items())
    return helper("FAKEARC.COM") + payload + b"\0"


def make_image(path, files, kilobytes=1440):
    """A FAT floppy image of `kilobytes` (360, 720, 1200, 1440) holding `files` ({name: bytes}) in
    its root."""
    subprocess.run(["mformat", "-i", path, "-f", str(kilobytes), "-C", "::"], check=True)
    staging = tempfile.mkdtemp()
    try:
        for name, data in files.items():
            local = os.path.join(staging, name)
            with open(local, "wb") as f:
                f.write(data)
            subprocess.run(["mcopy", "-i", path, local, "::" + name], check=True)
    finally:
        shutil.rmtree(staging)


def read_image(path, name):
    result = subprocess.run(["mtype", "-i", path, "::" + name], check=True, capture_output=True)
    return result.stdout


def image_names(path):
    result = subprocess.run(["mdir", "-i", path, "-b", "::"], check=True, capture_output=True,
                            text=True)
    return sorted(line.strip().split("/")[-1] for line in result.stdout.splitlines() if line.strip())


# Code page 437 as it shows on screen: the control range has glyphs; 00h and FFh look blank.
_LOW = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
SCREEN_CHARS = "".join(_LOW[b] if b < 32 else "⌂" if b == 127 else " " if b == 255
                       else bytes([b]).decode("cp437") for b in range(256))


def _dump_layout():
    """The offsets and sizes of dump_layout.inc, which DUMP, shipped with qxconf, is assembled with."""
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    with open(os.path.join(source, "tools", "qxconf", "shipped", "helpers", "dump_layout.inc")) as f:
        lines = [line.split() for line in f]
    return types.SimpleNamespace(**{words[0]: int(words[2], 0) for words in lines
                                    if len(words) >= 3 and words[1] == "equ"})


DUMP = _dump_layout()


class Dump:
    """What the dumper wrote: the machine's state at one point of a run."""

    def __init__(self, data, machine_state=None):
        self.exit_code, self.exit_type = data[DUMP.DumpExitCode], data[DUMP.DumpExitType]
        drive = chr(ord("A") + data[DUMP.DumpDrive])
        self.video_segment = struct.unpack_from("<H", data, DUMP.DumpVideoSegment)[0]
        directory = data[DUMP.DumpDirectory:DUMP.DumpDirectory + DUMP.DirectoryBytes].split(b"\0")[0]
        self.directory = drive + ":\\" + directory.decode("cp437")
        bda, self.video = machine_state or (data[DUMP.DumpBios:DUMP.DumpBios + DUMP.BiosBytes],
                                            data[DUMP.DumpVideo:DUMP.DumpVideo + DUMP.VideoBytes])
        self.font = data[DUMP.DumpFont:DUMP.DumpFont + DUMP.FontBytes]
        snapshot = data[DUMP.DumpSnapshot:DUMP.DumpSnapshot + DUMP.BiosBytes + DUMP.VideoBytes]
        self.snapshot = None        # the feeder's copy, a Dump of its own
        if snapshot and not machine_state:
            self.snapshot = Dump(data, (snapshot[:DUMP.BiosBytes], snapshot[DUMP.BiosBytes:]))
        self.columns = struct.unpack_from("<H", bda, DUMP.BiosColumns)[0]
        self.rows = (bda[DUMP.BiosLastRow] or DUMP.UnkeptLastRow) + 1
        self.cursor = (bda[0x51] + 1, bda[0x50] + 1)     # row, column from 1
        self.head, self.tail = struct.unpack_from("<HH", bda, 0x1A)
        self.ring_start, self.ring_end = struct.unpack_from("<HH", bda, 0x80)
        self._bda = bda

    def typeahead(self):
        """The keystroke words waiting in the BIOS ring, oldest first."""
        waiting, at = [], self.head
        while at != self.tail and len(waiting) < 16:
            waiting.append(struct.unpack_from("<H", self._bda, at)[0])
            at += 2
            if at >= self.ring_end:
                at = self.ring_start
        return waiting

    def cells(self, row):
        """The character bytes of a row, counted from 1."""
        start = (row - 1) * self.columns * 2
        return self.video[start:start + self.columns * 2:2]

    def attribute(self, row, column):
        return self.video[((row - 1) * self.columns + column - 1) * 2 + 1]

    def row(self, row):
        return "".join(SCREEN_CHARS[b] for b in self.cells(row))

    def screen(self):
        return [self.row(r).rstrip() for r in range(1, self.rows + 1)]

    def text(self):
        return "\n".join(self.screen())


class Machine:
    """One machine in its own temporary folder: drive A: (a floppy image made with mtools, or a
    host folder shown as a floppy where a test swaps disks), C: (an empty folder) and D: (our
    helpers, the batch, the key script and the dumps), run by the engine that QX_ENGINE names.
    `options` ask for another kind of machine (see Engine.options)."""

    def __init__(self, root=None, engine=None, **options):
        """A machine in a fresh temporary folder, or in `root`, which is emptied first."""
        if root:
            shutil.rmtree(root, ignore_errors=True)
            os.makedirs(root)
        self.root = root or tempfile.mkdtemp(prefix="qxdosbox-")
        self.c, self.d = (os.path.join(self.root, n) for n in ("c", "d"))
        for folder in (self.c, self.d):
            os.mkdir(folder)
        for name in ("KEYFEED.COM", "DUMP.COM", "STACKLOW.COM"):
            shutil.copy(os.path.join(HELPERS, name), self.d)
        self.engine = (engine or engine_class())(self.root, **options)
        self.image = None       # drive A: as a floppy image (read-only when image_read_only) ...
        self.image_read_only = False
        self.floppy = None      # ... or as a host folder mounted as a floppy
        self.floppy_label = None
        self.images = {}        # other floppy drives: {letter: image path}
        self.running = False
        self.pauses = 0

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def a_image(self, files, read_only=False):
        self.image = os.path.join(self.root, "a.img")
        self.image_read_only = read_only
        make_image(self.image, files)

    def a_folder(self, files, label=None):
        """Drive A: as a host folder holding `files`, with the volume label `label` (one word)
        for as long as the session lasts, whatever disk is swapped in."""
        self.floppy_label = label
        self.floppy = os.path.join(self.root, "a")
        os.makedirs(self.floppy, exist_ok=True)
        fill_folder(self.floppy, files)

    def add_image(self, letter, kilobytes, files={}):
        """Drive `letter` (B:, or E: and on) as a floppy image of `kilobytes` holding `files`;
        gives the image's path."""
        path = os.path.join(self.root, letter.lower() + ".img")
        make_image(path, files, kilobytes)
        self.images[letter] = path
        return path

    def put_floppy(self, files):
        """Replaces everything on the floppy by `files`: a disk swap while the key feeder
        pauses, or the first disk before the run."""
        if self.running:
            self.engine.swap_floppy(files)
        else:
            fill_folder(self.floppy, files)

    def c_path(self, *parts):
        return os.path.join(self.c, *parts)

    def c_names(self, *parts):
        folder = self.c_path(*parts)
        return sorted(os.listdir(folder)) if os.path.isdir(folder) else None

    @staticmethod
    def dump(name):
        """The batch line that dumps the machine's state into D:\\<name>.DAT."""
        return "D:\\DUMP D:\\%s.DAT" % name

    def read_dump(self, name):
        with open(os.path.join(self.d, name + ".DAT"), "rb") as f:
            return Dump(f.read())

    @staticmethod
    def stack_depth(name):
        """The batch line that reads how deep the stack of the program run last went into
        D:\\<name>.STK. Only the dumper may run between them: another program could reuse the
        memory the stack was in."""
        return "D:\\STACKLOW D:\\%s.STK" % name

    def read_stack_depth(self, name):
        """(stack size, deepest use) in bytes, the tag at the stack's floor counted as used;
        None when no program left its stack's floor."""
        with open(os.path.join(self.d, name + ".STK"), "rb") as f:
            data = f.read()
        if not data:
            return None
        size, untouched = struct.unpack("<HH", data)
        return size, size - untouched

    def drives(self):
        drives = []
        if self.image:
            drives.append(Drive("A", self.image, "read-only image" if self.image_read_only else "image"))
        elif self.floppy:
            drives.append(Drive("A", self.floppy, "floppy", self.floppy_label))
        drives += [Drive(letter, path, "image") for letter, path in sorted(self.images.items())]
        return drives + [Drive("C", self.c, "folder"), Drive("D", self.d, "folder")]

    def run(self, steps, typed=(), on_pause=None, limit=30):
        """Runs the batch lines `steps` with the keystroke words `typed` waiting to be typed.
        At each PAUSE of the script, on_pause(n) is called (n from 1) once the feeder waits."""
        lines = ["@echo off", "D:"]
        if len(typed) > MAX_KEYS:
            raise ValueError("the key feeder holds at most %d keystrokes" % MAX_KEYS)
        if typed:
            with open(os.path.join(self.d, "KEYS.BIN"), "wb") as f:
                f.write(struct.pack("<%dH" % len(typed), *typed))
            lines.append("D:\\KEYFEED D:\\KEYS.BIN %d" % self.engine.poll_wait_ticks)
        lines += steps
        with open(os.path.join(self.d, "RUN.BAT"), "wb") as f:
            f.write(("\r\n".join(lines) + "\r\n").encode("cp437"))

        def paused():
            self.pauses += 1
            if on_pause is None:
                raise AssertionError("the key feeder paused but the test swaps no disk")
            on_pause(self.pauses)

        self.running = True
        try:
            self.engine.run(self.drives(), "D:\\RUN.BAT", limit, paused)
        finally:
            self.running = False
