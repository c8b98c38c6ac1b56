"""test_qxconf.py: what the distributor's host tool qxconf makes, used by the DOS program in DOSBox:
a file configured by `qxconf set`, a three-disk set built by `qxconf disks` in copy mode, the
example release built by `qxconf build` in each mode, installed and set up, on the engine's own
machine and on a 286, the try-out of a three-disk release by `qxconf try`, the JSON of every
command, and the manual's example release script (docs/qxconf.md) run on a copy of the repository."""
import itertools
import json
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

import harness
import test_setup
from harness import ENTER, PAUSE, keys
from scenario import ReleaseScenario, Scenario, edit_path, engine_free

QXCONF = os.environ.get("QX_QXCONF", "")
BUILD = os.environ.get("QX_BUILD", "")   # the build this test runs in, which the release script reuses
TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

PRODUCT = {"README.TXT": b"QX demo product\r\n", "QX.DAT": bytes(range(256)) * 8}


def qxconf(*arguments):
    subprocess.run([QXCONF] + list(arguments), check=True, capture_output=True)


def set_by_tool(*settings):
    """The built INSTALL.COM after `qxconf set` with NAME=VALUE `settings`."""
    return harness.qxconf(harness.program(), "set", *settings)[1]


class ConfiguredByTool(Scenario):
    """The tool's new default path stands at the prompt; Enter and y install there, and the
    tool's completion message follows 'Installation Completed!'."""
    files = {"INSTALL.COM": set_by_tool("DefaultPath=c:\\newqx", "CompletionMessage=Set on Linux.",
                                        "ExitInTarget=N"),
             "QXPACKS.EXE": harness.archive(PRODUCT)}
    steps = ["A:", "INSTALL", harness.Machine.dump("END")]
    typed = keys(ENTER, "y")

    def test_new_default_path_offered_and_used(self):
        end = self.dump()
        self.assertEndedWithZero(end)
        self.assertEqual(end.row(11).rstrip(), " PRESS ENTER to ACCEPT: C:\\NEWQX")
        self.assertOnScreen(end, " IS THIS CORRECT?  <Y/N> - C:\\NEWQX")
        self.assertEqual(self.machine.c_names("NEWQX"), sorted(PRODUCT))

    def test_new_completion_message(self):
        end = self.dump()
        self.assertOnScreen(end, "Installation Completed!")
        self.assertOnScreen(end, "Set on Linux.")
        self.assertNotOnScreen(end, "Type GO")


def disk_contents(image):
    return {name: harness.read_image(image, name) for name in harness.image_names(image)}


class ThreeDisksBuiltByTool(ReleaseScenario):
    """`qxconf disks` spreads a product over three 360K images; each image's files are put into
    drive A: in turn while the installer waits at 'Insert DISK n'."""
    typed = keys(ENTER, "y", PAUSE, ENTER, PAUSE, ENTER)
    product = {"PART1.DAT": b"1" * 300000, "PART2.DAT": b"2" * 300000, "PART3.DAT": b"3" * 300000,
               "GO.BAT": b"@echo off\r\n"}

    @classmethod
    def make_release(cls, folder):
        source = os.path.join(folder, "product")
        os.mkdir(source)
        for name, data in cls.product.items():
            with open(os.path.join(source, name), "wb") as f:
                f.write(data)
        images = os.path.join(folder, "images")
        qxconf("disks", harness.INSTALL_COM, "--size", "360K", "--out", images, "--product", source)
        cls.images = sorted(n for n in os.listdir(images) if n.endswith(".IMG"))
        cls.disks = [disk_contents(os.path.join(images, name)) for name in cls.images]

    def test_three_images(self):
        self.assertEqual(self.images, ["DISK1.IMG", "DISK2.IMG", "DISK3.IMG"])

    def test_whole_product_copied(self):
        self.assertEqual(self.machine.c_names("QX"), sorted(list(self.product) + ["INSTALL.COM"]))
        for name, data in self.product.items():
            with open(self.machine.c_path("QX", name), "rb") as f:
                self.assertEqual(f.read(), data, name)

    def test_asked_for_each_disk(self):
        end = self.dump()
        self.assertEndedWithZero(end)
        self.assertOnScreen(end, "Insert DISK 3 then press ENTER.")
        self.assertNotOnScreen(end, "Insert DISK 4")
        self.assertOnScreen(end, "Installation Completed!")


EXAMPLE = os.path.join(TOP, "tools", "qxconf", "example")
# What each mode puts in place of the example's product line; the archive mode's one program,
# QX.EXE, is QXUNZIP.EXE with a ZIP of the example's product behind it.
EXAMPLE_MODES = {"copy": 'product = "product"', "pack": 'pack = "product"\narchive = "QX"',
                 "archive": 'archive = "QX"\nprograms = ["QX.EXE"]'}
# setup's answers as qxconf set takes them (StuffText empty: no ExecuteStuff question).
SET_AS_ANSWERED = ["CompletionMessage=Done.", "DefaultPath=D:\\APPS", "DiskCount=2", "ExitInTarget=N",
                   "StuffText=", "ArchiveName=DATA", "SpaceNeeded=800000", "ScreenColor=23", "HiliteColor=78"]


class ExampleRelease(Scenario):
    """The example release (tools/qxconf/example) in the mode `mode`, built by `qxconf build`, its
    DISK1.IMG in drive A:: Enter and y install the product into C:\\QX, then setup, started from
    A:, writes its answers into A:\\INSTALL.COM as `qxconf set` writes the same values."""
    mode = ""
    steps = ["A:", "INSTALL", harness.Machine.dump("DONE"), "A:\\INSTALL", harness.Machine.dump("SETUP")]
    typed = (keys(ENTER, "y") + edit_path("setup")
             + [k for answer in test_setup.ANSWERS for k in keys(answer, ENTER)])

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp()
        try:
            shutil.copytree(EXAMPLE, os.path.join(cls.folder, "example"))
            release_file = os.path.join(cls.folder, "example", "qx.toml")
            with open(release_file) as f:
                text = f.read()
            with open(release_file, "w") as f:
                f.write(text.replace(EXAMPLE_MODES["copy"], EXAMPLE_MODES[cls.mode]))
            cls.product = {}
            for name in os.listdir(os.path.join(EXAMPLE, "product")):
                with open(os.path.join(EXAMPLE, "product", name), "rb") as f:
                    cls.product[name] = f.read()
            with open(os.environ.get("QX_QXUNZIP_EXE", ""), "rb") as f:
                extractor = f.read()
            subprocess.run(["zip", "-q", "-X", "-r", os.path.join(cls.folder, "product.zip"), "."],
                           cwd=os.path.join(EXAMPLE, "product"), check=True)
            with open(os.path.join(cls.folder, "product.zip"), "rb") as f, \
                    open(os.path.join(cls.folder, "example", "QX.EXE"), "wb") as out:
                out.write(extractor + f.read())
            cls.out = os.path.join(cls.folder, "out")
            qxconf("build", release_file, "--program", harness.INSTALL_COM, "--out", cls.out)
            super().setUpClass()
        except BaseException:
            shutil.rmtree(cls.folder)
            raise

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        shutil.rmtree(cls.folder)

    @classmethod
    def prepare(cls, machine):
        shutil.copy(os.path.join(cls.out, "DISK1.IMG"), machine.image)

    def test_product_installed(self):
        installed = self.dump("DONE")
        self.assertEndedWithZero(installed)
        self.assertOnScreen(installed, "Installation Completed!")
        self.assertEqual(installed.directory, "C:\\QX")
        wanted = dict(self.product, **({"INSTALL.COM": harness.read_image(os.path.join(self.out, "DISK1.IMG"), "INSTALL.COM")}
                                       if self.mode == "copy" else {}))
        self.assertEqual(self.machine.c_names("QX"), sorted(wanted))
        for name, data in wanted.items():
            with open(self.machine.c_path("QX", name), "rb") as f:
                self.assertEqual(f.read(), data, name)

    def test_setup_writes_what_set_writes(self):
        setup = self.dump("SETUP")
        self.assertEndedWithZero(setup)
        self.assertOnScreen(setup, "Installation Setup Completed!")
        released = harness.read_image(os.path.join(self.out, "DISK1.IMG"), "INSTALL.COM")
        written = harness.read_image(self.machine.image, "INSTALL.COM")
        self.assertEqual(written, harness.qxconf(released, "set", *SET_AS_ANSWERED)[1])


globals().update({"Example%sRelease%s" % (mode.capitalize(), name): type(
    "Example%sRelease%s" % (mode.capitalize(), name), (ExampleRelease,), {"mode": mode, "machine_options": options})
    for mode in EXAMPLE_MODES for name, options in (("", {}), ("On286", {"cpu": "286"}))})
del ExampleRelease


def run_qxconf(*arguments):
    return subprocess.run([QXCONF] + list(arguments), capture_output=True)


def parsed(result):
    """The JSON a command printed, and its exit status."""
    return json.loads(result.stdout.decode("utf-8")), result.returncode


def lines_of(path):
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return f.read().splitlines()


def write_files(folder, files):
    os.makedirs(folder, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


@engine_free
class TryThreeDisks(unittest.TestCase):
    """`qxconf build` and `qxconf try --headless` on a three-disk release kept in a folder named
    café: each disk goes in at its prompt, the product arrives, the final screen is printed."""
    product = {"PART1.DAT": b"1" * 300000, "PART2.DAT": b"2" * 300000, "PART3.DAT": b"3" * 300000,
               "GO.BAT": b"@echo off\r\n"}
    release_file = ('program = "INSTALL.COM"\nout = "out"\n[disks]\nsize = "360K"\nlabel = "GAME "\n'
                    'product = "product"\n[values]\nDefaultPath = \'C:\\GAME\'\n')

    @classmethod
    def setUpClass(cls):
        cls.top = tempfile.mkdtemp()
        cls.folder = os.path.join(cls.top, "café")
        write_files(cls.folder, {"INSTALL.COM": harness.program(), "qx.toml": cls.release_file.encode()})
        write_files(os.path.join(cls.folder, "product"), cls.product)
        cls.out = os.path.join(cls.folder, "out")
        cls.c = os.path.join(cls.folder, "c")
        cls.built = run_qxconf("build", os.path.join(cls.folder, "qx.toml"), "--json")
        cls.tried = run_qxconf("try", cls.out, "--headless", "--drive-c", cls.c, "--helpers", harness.HELPERS,
                               "--json")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.top)

    def test_each_disk_goes_in_at_its_prompt(self):
        data, status = parsed(self.tried)
        self.assertEqual(status, 0, self.tried.stderr)
        self.assertEqual(self.tried.stderr.decode().splitlines(),
                         ["Disk 2 is in the drive", "Disk 3 is in the drive"])
        screen = [row.strip() for row in data["screen"]]
        order = [screen.index(row) for row in ("PART1.DAT", "Insert DISK 2 then press ENTER.", "PART2.DAT",
                                               "Insert DISK 3 then press ENTER.", "PART3.DAT",
                                               "Installation Completed!")]
        self.assertEqual(order, sorted(order), "\n".join(screen))
        self.assertTrue(data["completed"])
        self.assertEqual(data["directory"], "C:\\GAME")

    def test_product_installed(self):
        data, _ = parsed(self.tried)
        names = sorted(list(self.product) + ["INSTALL.COM"])
        self.assertEqual(sorted(os.listdir(os.path.join(self.c, "GAME"))), names)
        self.assertEqual([f["path"] for f in data["installed"]], ["GAME/" + n for n in names])
        for name, content in self.product.items():
            with open(os.path.join(self.c, "GAME", name), "rb") as f:
                self.assertEqual(f.read(), content, name)

    def test_final_screen_printed_as_text(self):
        c = os.path.join(self.folder, "c-text")
        result = run_qxconf("try", self.out, "--headless", "--drive-c", c, "--helpers", harness.HELPERS)
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.decode().splitlines()
        self.assertEqual(lines[0], "The final screen:")
        self.assertIn("Installation Completed!", lines)
        self.assertIn("The DOS prompt stands in C:\\GAME", lines)

    def test_with_a_window_each_enter_in_the_terminal_swaps_the_disk(self):
        # A stand-in for DOSBox 0.74 in a window that notes the floppy folder once each disk is in.
        engine = os.path.join(self.folder, "dosbox-window")
        log = os.path.join(self.folder, "window.log")
        with open(engine, "w") as f:
            f.write('#!/bin/sh\nif [ "$1" = --version ]; then echo "DOSBox version 0.74-3"; exit 0; fi\n'
                    'for a in "$@"; do case "$a" in "mount a "*) a=${a#mount a }; floppy=${a%% -t floppy};; esac; done\n'
                    'for n in 2 3; do\n'
                    '  until [ -e "$floppy/PART$n.DAT" ]; do sleep 0.05; done\n'
                    '  echo $(ls "$floppy") >> "%s"\n'
                    'done\n' % log)
        os.chmod(engine, 0o755)
        env = dict(os.environ, DISPLAY=":0")
        process = subprocess.Popen([QXCONF, "try", self.out, "--dosbox", engine], env=env, stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            for seen in (1, 2):
                process.stdin.write(b"\n")
                process.stdin.flush()
                for _ in range(200):
                    if len(lines_of(log)) == seen:
                        break
                    time.sleep(0.05)
            out, err = process.communicate(timeout=30)
        finally:
            process.kill()
        self.assertEqual(process.returncode, 0, err)
        self.assertEqual(lines_of(log), ["PART2.DAT", "PART3.DAT"])
        self.assertEqual(err.decode().splitlines(),
                         ["When the installer asks for DISK 2, press Enter here to put it in the drive.",
                          "Disk 2 is in the drive",
                          "When the installer asks for DISK 3, press Enter here to put it in the drive.",
                          "Disk 3 is in the drive"])

    def test_dosbox_x_gets_all_the_images_at_once(self):
        # A stand-in that answers --version as DOSBox-X does and keeps the configuration it is given.
        engine = os.path.join(self.folder, "dosbox-x")
        kept = os.path.join(self.folder, "given.conf")
        with open(engine, "w") as f:
            f.write('#!/bin/sh\nif [ "$1" = --version ]; then echo "DOSBox-X version 2024.03.01 SDL2"; '
                    'else cp "$2" "%s"; fi\n' % kept)
        os.chmod(engine, 0o755)
        env = dict(os.environ, DISPLAY=":0")
        c = os.path.join(self.folder, "c-x")
        result = subprocess.run([QXCONF, "try", self.out, "--dosbox", engine, "--drive-c", c], env=env,
                                capture_output=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = lines_of(kept)
        images = " ".join(os.path.join(self.out, "DISK%d.IMG" % n) for n in (1, 2, 3))
        self.assertEqual(lines, ["[autoexec]", "imgmount a %s -t floppy" % images, "mount c " + c, "a:", "install"])
        headless = subprocess.run([QXCONF, "try", self.out, "--dosbox", engine, "--headless"], capture_output=True)
        self.assertEqual(headless.returncode, 1)
        self.assertIn(b"the headless try-out runs DOSBox 0.74", headless.stderr)

    def test_json_of_every_command_with_a_utf8_path(self):
        program = os.path.join(self.folder, "INSTALL.COM")
        data, status = parsed(self.built)
        self.assertEqual((status, data["release"], data["program"]),
                         (0, os.path.join(self.folder, "qx.toml"), os.path.join(self.out, "INSTALL.COM")))
        self.assertEqual([i["label"] for i in data["images"]], ["GAME 1", "GAME 2", "GAME 3"])
        data, status = parsed(self.tried)
        self.assertEqual(data["images"], [os.path.join(self.out, "DISK%d.IMG" % n) for n in (1, 2, 3)])
        data, status = parsed(run_qxconf("show", os.path.join(self.out, "DISK1.IMG"), "--json"))
        self.assertEqual((status, data["file"]), (0, os.path.join(self.out, "DISK1.IMG") + "::INSTALL.COM"))
        self.assertEqual(data["fields"]["DiskCount"]["disks"], 3)
        data, status = parsed(run_qxconf("check", program, "--json"))
        self.assertEqual((status, data["file"], data["problems"]), (0, program, []))
        disks = os.path.join(self.folder, "disks-é")
        data, status = parsed(run_qxconf("disks", program, "--size=1.44M", "--out", disks, "--product",
                                         os.path.join(self.folder, "product"), "--json"))
        self.assertEqual((status, data["out"], data["mode"]), (0, disks, "copy"))
        self.assertEqual(data["images"][0]["files"], ["INSTALL.COM", "GO.BAT", "PART1.DAT", "PART2.DAT", "PART3.DAT"])
        # A value's bytes are code page 437: 82h is é.
        configured = os.path.join(self.folder, "CAFE.COM")
        image = harness.program()
        start, end = harness.area_span(image)
        area = image[start:end]
        message = "Café ouvert.".encode("cp437") + area[area.index(harness.block_format()["separator"]):]
        with open(configured, "wb") as f:
            f.write(image[:start] + message.ljust(end - start, b" ") + image[end:])
        data, status = parsed(run_qxconf("show", configured, "--json"))
        self.assertEqual(data["fields"]["CompletionMessage"]["value"], "Café ouvert.")
        # As the program's own setup stores it: the code page's character is no problem of the value.
        self.assertEqual((status, data["fields"]["CompletionMessage"]["problems"]), (0, []))
        data, status = parsed(run_qxconf("set", configured, "CompletionMessage=Done.", "ScreenColor=red on light grey",
                                         "--json"))
        self.assertEqual((status, data["file"], data["changed"]),
                         (0, configured, {"CompletionMessage": "Done.", "ScreenColor": "116"}))
        data, status = parsed(run_qxconf("set", configured, "DefaultPath=D:APPS", "--json"))
        self.assertEqual((status, data["status"], data["problems"][0]["file"]), (1, "refused", configured))
        self.assertIn('DefaultPath "D:APPS": The path begins with a drive letter', data["problems"][0]["message"])
        data, status = parsed(run_qxconf("set", "--json"))
        self.assertEqual((status, data["status"]), (2, "usage"))


def copy_build(build, clone):
    """The build `build` as the clone's build/: its text files (the makefiles, the cache, the lists
    of headers) name the clone's folders in place of this checkout's and keep their times, so that
    make in the clone builds only what is not up to date there. ctest's own records stay behind, and
    so do the hashes of the custom commands, made over this checkout's paths: cmake would take the
    clone's for changed commands and delete their outputs."""
    top, made = TOP.encode(), os.path.join(clone, "build")
    for folder, subfolders, names in os.walk(build):
        subfolders[:] = [s for s in subfolders if not (folder == build and s == "Testing")]
        into = os.path.join(made, os.path.relpath(folder, build))
        os.makedirs(into, exist_ok=True)
        for name in names:
            source, target = os.path.join(folder, name), os.path.join(into, name)
            if name == "CMakeRuleHashes.txt" or os.path.islink(source) or not os.path.isfile(source):
                continue
            with open(source, "rb") as f:
                data = f.read()
            if b"\0" in data:
                shutil.copy2(source, target)
                continue
            with open(target, "wb") as f:
                f.write(data.replace(build.encode(), made.encode()).replace(top, clone.encode()))
            shutil.copystat(source, target)


@engine_free
class ManualReleaseScript(unittest.TestCase):
    """The example release script of qxconf's manual, as written, on a copy of the repository's
    files, and of the build this test runs in, which it brings up to date."""

    def manual(self):
        with open(os.path.join(TOP, "docs", "qxconf.md"), encoding="utf-8") as f:
            return f.read()

    def test_the_manual_shows_the_example_release_file(self):
        shown = re.search(r"```toml\n(.*?)```", self.manual(), re.S).group(1)
        with open(os.path.join(TOP, "tools", "qxconf", "example", "qx.toml"), encoding="utf-8") as f:
            example = "".join(itertools.dropwhile(lambda line: line.startswith("#"), f))
        self.assertEqual(shown, example)

    def test_script_runs_on_a_fresh_copy(self):
        script = re.search(r"<!-- release script -->\n```sh\n(.*?)```", self.manual(), re.S).group(1)
        listed = subprocess.run(["git", "-C", TOP, "ls-files", "-z"], check=True, capture_output=True).stdout
        clone = tempfile.mkdtemp(prefix="qxrelease-")
        try:
            for name in listed.decode().split("\0"):
                if name and os.path.exists(os.path.join(TOP, name)):
                    os.makedirs(os.path.join(clone, os.path.dirname(name)), exist_ok=True)
                    shutil.copy2(os.path.join(TOP, name), os.path.join(clone, name))
            if BUILD:
                copy_build(BUILD, clone)
            env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
            result = subprocess.run(["sh", "-c", script], cwd=clone, env=env, capture_output=True, timeout=900)
            self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace")[-3000:])
            output = result.stdout.decode()
            self.assertIn("every value is one the installation run takes as meant", output)
            self.assertIn("Installation Completed!", output)
            self.assertIn("Every installed file has the size and CRC-32 of the release's", output)
            self.assertEqual(sorted(os.listdir(os.path.join(clone, "release"))),
                             [".qxconf", "DISK1.IMG", "INSTALL.COM", "README.TXT", "dosbox.conf"])
        finally:
            shutil.rmtree(clone)


if __name__ == "__main__":
    unittest.main()
