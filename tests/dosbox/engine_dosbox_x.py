"""engine_dosbox_x.py: DOSBox-X compiled to WebAssembly (the npm package `emulators`, installed into
node_modules/ beside this file by tools/deps.sh), run under Node by dosbox_x.js. Its drives live in
memory: the runner loads them from the host folders and images before the session and copies them
back at each pause and at the end, so a test reads them as it does under DOSBox 0.74."""
import base64
import json
import os
import shutil
import subprocess
import threading
import uuid

from engine import FLAG, IMAGE_KINDS, Drive, Engine, mount, settings

HERE = os.path.dirname(os.path.abspath(__file__))
RUNNER = os.path.join(HERE, "dosbox_x.js")

# The lines each machine option adds to the settings, each with its section.
OPTION_LINES = {"memory_kb": [("dosbox", "dos mem limit={}")], "cpu": [("cpu", "cputype={}")],
                "dos": [("dos", "ver={}")],
                # Turbo runs the fixed instructions of each emulated millisecond as fast as the
                # host can, in place of one millisecond of the host's time.
                "cycles": [("cpu", "cycles=fixed {}"), ("cpu", "turbo=true")]}
PLACEHOLDER = "EMPTY.DEL"       # the runner cannot pass an empty folder


def memory_path(drive):
    """Where the runner keeps a drive: a folder, or the image file, named by the letter."""
    return drive.letter.lower() + (".img" if drive.kind in IMAGE_KINDS else "")


def host_files(folder):
    """The files under `folder`, as paths relative to it with forward slashes."""
    for top, _, names in os.walk(folder):
        for name in names:
            yield os.path.relpath(os.path.join(top, name), folder).replace(os.sep, "/")


class DosboxX(Engine):
    name = "dosbox-x"
    # The cycles: a fixed speed in instructions a millisecond, at which emulated time repeats on
    # every run; 240 is DOSBox-X's own setting for an IBM PC/XT's 4.77 MHz 8088 (its CPU menu's
    # "8088 XT 4.77MHz (~240 cycles)").
    options = {"cpu": ("8086", "286", "386"), "dos": ("2.11", "3.30"), "memory_kb": (128,),
               "cycles": (240,)}
    defaults = {"cpu": "8086"}      # the processor of the oldest PCs the programs are for
    traps_when_loaded = True    # WebAssembly "null function" in the memory table's sessions
    read_only_images = True

    def __init__(self, root, **options):
        super().__init__(root, **options)
        if not shutil.which("node"):
            raise RuntimeError("node is not installed (tools/deps.sh installs it)")
        if not os.path.isdir(os.path.join(HERE, "node_modules", "emulators")):
            raise RuntimeError("the npm package emulators is missing (tools/deps.sh installs it)")
        self.floppy_folder = None   # the floppy's folder in the runner's memory
        self.floppy = None          # the files a pause swapped in, base64-coded by memory path

    def job(self, drives, batch, limit, marker):
        """What the runner needs: the configuration, the files in and out, the marker."""
        changes = [(section, line.format(value)) for option, value in self.machine.items()
                   for section, line in OPTION_LINES[option]]
        conf = [settings("dosbox-x.conf", changes) + "[autoexec]"]
        load, save = [], []
        for drive in drives:
            memory = memory_path(drive)
            conf.append(mount(drive, memory))
            save.append([memory, drive.path])
            if drive.kind in IMAGE_KINDS:
                load.append([memory, drive.path])
                continue
            names = list(host_files(drive.path))
            load += [[memory + "/" + name, os.path.join(drive.path, name)] for name in names]
            if not names:
                load.append([memory + "/" + PLACEHOLDER, ""])
                conf.append("del %s:\\%s" % (drive.letter, PLACEHOLDER))
        conf += ["call " + batch, "echo " + marker]
        floppies = [memory_path(drive) for drive in drives if drive.kind == "floppy"]
        self.floppy_folder = floppies[0] if floppies else None
        return {"conf": "\n".join(conf) + "\n", "load": load, "save": save, "marker": marker,
                "flag": self.floppy_folder + "/" + FLAG if floppies else "", "limit": limit,
                "log": os.path.join(self.root, "dosbox-x.log")}

    # The emulator's own trap, which hits a session now and then while others run beside it.
    EMULATOR_TRAP = "null function or function signature mismatch"

    def run(self, drives, batch, limit, on_pause):
        # A session the emulator traps in before its first pause has changed no drive (the runner
        # copies them back only at a pause and at the end): it runs once more. Any other failure,
        # and a trap after a pause, is the test's.
        paused = self.session(drives, batch, limit, on_pause)
        if paused is not None:
            return
        print("DOSBox-X trapped (%s) before the first pause; the session runs again" % self.EMULATOR_TRAP)
        if self.session(drives, batch, limit, on_pause) is None:
            raise AssertionError("the DOSBox-X runner ended with exit code 1: RuntimeError: " + self.EMULATOR_TRAP)

    def session(self, drives, batch, limit, on_pause):
        """Runs the batch once; None where the emulator trapped before any pause, else whether it
        paused."""
        marker = "QX-END-" + uuid.uuid4().hex
        paused = False
        job = os.path.join(self.root, "dosbox-x.json")
        with open(job, "w") as f:
            json.dump(self.job(drives, batch, limit, marker), f)
        # What Node says of a failure (the emulator's trap, behind a screenful of its source) goes
        # to a file; its error's line tells why.
        with open(os.path.join(self.root, "dosbox-x.stderr"), "w+") as errors:
            with subprocess.Popen(["node", RUNNER, job], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=errors, text=True, cwd=self.root) as process:
                # The runner keeps the limit itself; this is for a runner that stops answering.
                watchdog = threading.Timer(limit + 10, process.kill)
                watchdog.start()
                try:
                    for line in process.stdout:
                        event = json.loads(line)
                        if event.get("timeout"):
                            raise AssertionError("DOSBox-X did not finish within %d s" % limit)
                        if event.get("pause"):
                            paused = True
                            self.floppy = None
                            on_pause()
                            process.stdin.write(json.dumps({"floppy": self.floppy}) + "\n")
                            process.stdin.flush()
                finally:
                    watchdog.cancel()
                    if process.poll() is None:
                        process.kill()
            errors.seek(0)
            said = [line.strip() for line in errors.read().splitlines() if "Error" in line]
        if process.returncode != 0 and not paused and said and self.EMULATOR_TRAP in said[-1]:
            return None
        if process.returncode != 0:
            raise AssertionError("the DOSBox-X runner ended with exit code %d%s"
                                 % (process.returncode, ": " + said[-1][:200] if said else ""))
        return paused

    @staticmethod
    def second_name(letter, host_folder, dos_path):
        # The folder in the runner's memory. Its SUBST gives the same, but traps ("null function
        # or function signature mismatch") in about half the sessions run beside others.
        return "mount %s %s" % (letter, memory_path(Drive(dos_path[0], "", "folder")) + "/" + dos_path[3:].replace("\\", "/"))

    def swap_floppy(self, files):
        self.floppy = {self.floppy_folder + "/" + name: base64.b64encode(data).decode("ascii")
                       for name, data in files.items()}
