"""engine_dosbox.py: Debian's DOSBox 0.74, headless, with its own HOME and configuration, bounded
by `timeout -k`. The drives are host folders and images that DOSBox mounts directly."""
import os
import shutil
import subprocess
import time

from engine import FLAG, Engine, fill_folder, mount, settings


class Dosbox(Engine):
    name = "dosbox"
    # The version DOS reports (set by the shell's VER SET), and a fixed speed in instructions a
    # millisecond, at which emulated time repeats on every run whatever the host's load.
    options = {"dos": ("2.11", "3.30"), "cycles": (3000, 30000)}
    poll_wait_ticks = 0                     # its shell leaves the type-ahead alone
    line_input_keeps_ctrl_c = True
    # Its imgmount takes no -ro, so read_only_images stays False.

    def __init__(self, root, **options):
        super().__init__(root, **options)
        if not shutil.which("dosbox"):
            raise RuntimeError("dosbox is not installed (tools/deps.sh installs it)")
        self.home = os.path.join(root, "home")
        os.makedirs(self.home, exist_ok=True)
        self.floppy = None

    def run(self, drives, batch, limit, on_pause):
        conf = os.path.join(self.root, "dosbox.conf")
        with open(conf, "w") as f:
            f.write(settings("dosbox-0.74.conf", [("cpu", "cycles=fixed %d" % self.machine["cycles"])]
                             if "cycles" in self.machine else []))
        command = ["timeout", "-k", "2", str(limit), "dosbox", "-conf", conf]
        if "dos" in self.machine:
            command += ["-c", "ver set " + self.machine["dos"].replace(".", " ")]
        for drive in drives:
            command += ["-c", mount(drive, drive.path)]
        command += ["-c", "call " + batch, "-c", "exit"]
        floppies = [drive.path for drive in drives if drive.kind == "floppy"]
        self.floppy = floppies[0] if floppies else None
        flag = self.floppy and os.path.join(self.floppy, FLAG)
        env = dict(os.environ, HOME=self.home, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
        with open(os.path.join(self.root, "dosbox.log"), "wb") as log:
            process = subprocess.Popen(command, env=env, stdout=log, stderr=subprocess.STDOUT,
                                       cwd=self.root)
            try:
                while process.poll() is None:
                    if flag and os.path.exists(flag):
                        on_pause()
                        if os.path.exists(flag):
                            os.remove(flag)
                    time.sleep(0.01)
            finally:
                if process.poll() is None:
                    process.kill()
                    process.wait()
        if process.returncode in (124, 137):
            raise AssertionError("DOSBox did not finish within %d s" % limit)

    @staticmethod
    def second_name(letter, host_folder, dos_path):
        return "mount %s %s" % (letter, host_folder)     # it has no SUBST

    def swap_floppy(self, files):
        """The feeder's flag stays until run() removes it, so the program goes on only once the
        new disk is whole."""
        fill_folder(self.floppy, files, keep=(FLAG,))
