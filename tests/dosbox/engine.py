"""engine.py: what every DOS engine of the tests offers, and the drives they mount.

An engine runs one session: it mounts the drives, calls the batch, serves the key feeder's pauses
and gives the session `limit` seconds. Where engines behave differently and a test must know, the
difference is an attribute of the engine, declared here.
"""
import collections
import os

# A drive of the session: its letter, a host path, and its kind: "image" (a floppy image file),
# "read-only image" (one the engine keeps from every write), "floppy" (a host folder that the
# engine shows as a floppy disk) or "folder" (a hard disk).
# A drive may carry a volume label the engine gives it (a mounted folder's).
Drive = collections.namedtuple("Drive", "letter path kind label", defaults=(None,))
IMAGE_KINDS = ("image", "read-only image")

FLAG = "WAIT.FLG"       # the key feeder's "I am waiting" file in the root of the floppy folder

# The shell command that mounts each kind of drive, from the letter and the engine's path.
MOUNTS = {"image": "imgmount %s %s -t floppy", "read-only image": "imgmount %s %s -t floppy -ro",
          "floppy": "mount %s %s -t floppy", "folder": "mount %s %s"}


def mount(drive, path):
    """The shell command that mounts `drive`, its contents at `path` as the engine sees them."""
    return MOUNTS[drive.kind] % (drive.letter, path) + (" -label " + drive.label if drive.label else "")


# The engines' settings, shared with qxconf (its try-out and web page) in tools/dosbox/.
SETTINGS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "dosbox")


def settings(name, changes=()):
    """The settings file tools/dosbox/`name` as dosbox.conf text, each (section, "key=value") of
    `changes` in place of that key's line in that section, or added at the section's end."""
    sections = {None: []}       # the lines before the first section under None
    section = None
    with open(os.path.join(SETTINGS, name)) as f:
        for line in f.read().splitlines():
            if line.startswith("["):
                section = line.strip("[]")
                sections[section] = []
            else:
                sections[section].append(line)
    for section, change in changes:
        lines = sections.setdefault(section, [])
        same = [at for at, line in enumerate(lines) if line.split("=")[0] == change.split("=")[0]]
        if same:
            lines[same[0]] = change
        else:
            lines.append(change)
    text = sections.pop(None)
    for section, lines in sections.items():
        text += ["[%s]" % section] + lines
    return "\n".join(text) + "\n"


def fill_folder(folder, files, keep=()):
    """Makes `folder` hold exactly `files` ({name: bytes}) besides the names in `keep`."""
    for name in os.listdir(folder):
        if name not in keep:
            os.remove(os.path.join(folder, name))
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


class Engine:
    """One session at a time, in the machine's folder `root`."""
    name = ""
    # Kinds of machine beyond the default (a PC under DOS 5 with 640 KB, a 386 unless `defaults`
    # say otherwise), as {option: values}, for example {"cpu": ("8086", "286")}.
    options = {}
    # What the engine plays where a scenario asks for no other kind, as options: {"cpu": "8086"}.
    defaults = {}
    # Timer ticks the key feeder lets a program's polls stand at an empty ring before it hands
    # out a key: a shell that empties the type-ahead after each command polls once, a program
    # that waits for a key polls on. 0 for a shell that leaves the type-ahead alone.
    poll_wait_ticks = 2
    # The emulator itself now and then stops with a trap of its own in a run of many sessions on a
    # loaded machine (as when ctest runs other sessions beside it).
    traps_when_loaded = False
    # Whether it mounts an image read-only (MOUNTS' "read-only image"): a write-protected disk.
    read_only_images = False
    # Whether its DOS line input stores a Ctrl-C as the byte 03h of the line, where DOS would end
    # the program.
    line_input_keeps_ctrl_c = False

    def __init__(self, root, **options):
        reason = self.lacks(**options)
        if reason:
            raise ValueError(reason)
        self.root = root
        self.machine = dict(self.defaults, **options)

    @classmethod
    def lacks(cls, **options):
        """Why this engine cannot be the machine `options` ask for, or None."""
        for option, value in options.items():
            if value not in cls.options.get(option, ()):
                return "%s offers no %s %s" % (cls.name, option, value)
        return None

    def run(self, drives, batch, limit, on_pause):
        """Runs the batch file `batch` (a DOS path) with `drives` mounted. Each time the key
        feeder waits, on_pause() is called with the host side of the drives as the session has
        left them so far. The run fails unless the session ends within `limit` seconds."""
        raise NotImplementedError

    def swap_floppy(self, files):
        """During on_pause: the floppy now holds `files` ({name: bytes}) and nothing else."""
        raise NotImplementedError

    @staticmethod
    def second_name(letter, host_folder, dos_path):
        """The batch line that makes drive `letter` a second name of the directory `dos_path`,
        the host folder `host_folder` of a drive: a second mount of the folder, which is what
        the engines' SUBST makes too (their true names keep the letter)."""
        raise NotImplementedError
