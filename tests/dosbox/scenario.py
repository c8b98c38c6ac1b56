"""scenario.py: the shape every DOSBox test class shares: one session per class, run once in
setUpClass, and checks on what it left behind."""
import shutil
import tempfile
import unittest

import harness


class Scenario(unittest.TestCase):
    """Subclasses set `files` (drive A:, {name: bytes}), `steps`, `typed`, and may set
    `machine_options` and override prepare(machine) and on_pause(machine, n)."""
    files = {}
    steps = []
    typed = []
    floppy_folder = False       # drive A: as a host folder (for disk swaps) instead of an image
    floppy_label = None         # the folder's volume label, one word
    floppy_read_only = False    # drive A: as an image the engine mounts read-only (Engine.read_only_images)
    limit = 30                  # seconds the session may take
    machine_options = {}        # another kind of machine (Engine.options); skipped where lacking

    @classmethod
    def setUpClass(cls):
        if cls is Scenario:
            raise unittest.SkipTest("base class")
        reason = harness.engine_class().lacks(**cls.machine_options)
        if cls.floppy_read_only and not harness.engine_class().read_only_images:
            reason = "%s mounts no image read-only" % harness.engine_class().name
        if reason:
            raise unittest.SkipTest(reason)
        cls.machine = harness.Machine(**cls.machine_options)
        try:
            if cls.floppy_folder:
                cls.machine.a_folder(cls.files, cls.floppy_label)
            else:
                cls.machine.a_image(cls.files, cls.floppy_read_only)
            cls.prepare(cls.machine)
            cls.machine.run(cls.steps, cls.typed,
                            on_pause=lambda n: cls.on_pause(cls.machine, n), limit=cls.limit)
        except BaseException:
            cls.machine.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.machine.close()

    @classmethod
    def prepare(cls, machine):
        pass

    @classmethod
    def on_pause(cls, machine, n):
        raise AssertionError("no disk swap planned")

    def dump(self, name="END"):
        return self.machine.read_dump(name)

    def assertEndedWithZero(self, dump):
        self.assertEqual((dump.exit_type, dump.exit_code), (0, 0), "normal end, exit code 0")

    def assertOnScreen(self, dump, line):
        """`line` stands at the start of some screen row."""
        self.assertTrue(any(row.startswith(line) for row in dump.screen()),
                        "%r not on screen:\n%s" % (line, dump.text()))

    def assertNotOnScreen(self, dump, text):
        self.assertNotIn(text, dump.text())

    def assertCanceled(self, dump):
        """The run ended normally, saying it was canceled and never that it completed."""
        self.assertEndedWithZero(dump)
        self.assertOnScreen(dump, "Installation Canceled!")
        self.assertNotOnScreen(dump, "Installation Completed!")


class ReleaseScenario(Scenario):
    """A release that qxconf builds in a temporary folder, installed from drive A: with each disk
    put into the drive at its pause. Subclasses set `disks` (one {name: bytes} a disk) in
    make_release(folder)."""
    floppy_folder = True
    steps = ["A:", "INSTALL", harness.Machine.dump("END")]

    @classmethod
    def setUpClass(cls):
        cls.release = tempfile.mkdtemp()
        try:
            cls.make_release(cls.release)
            cls.files = cls.disks[0]
            super().setUpClass()
        except BaseException:
            shutil.rmtree(cls.release)
            raise

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        shutil.rmtree(cls.release)

    @classmethod
    def make_release(cls, folder):
        raise NotImplementedError

    @classmethod
    def on_pause(cls, machine, n):
        machine.put_floppy(cls.disks[n])


def engine_free(cls):
    """For a test class that runs no DOS engine of ours: it runs in the first engine's ctest test
    alone, not once per engine."""
    first = next(iter(harness.ENGINES.values()))
    return unittest.skipUnless(harness.engine_class() is first,
                               "runs no engine of ours: done under %s" % first.name)(cls)


def edit_path(new_path, old_path="C:\\QX"):
    """Keys that erase the offered path and type another one with Enter."""
    return [harness.BACKSPACE] * len(old_path) + harness.keys(new_path, harness.ENTER)
