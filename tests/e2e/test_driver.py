"""The end-to-end tests' own driver (qemu_machine.py, e2e_support.py) on
real QEMU processes: what it says when QEMU dies, how it opens the image,
and that no QEMU outlives a test class that fails while it boots.

    python3 tests/e2e/test_driver.py --build-dir build [unittest options]
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from qemu_machine import Machine, QemuError, OPEN_MACHINES, run_unittests  # noqa: E402
from e2e_support import BootedProgram  # noqa: E402

BUILD = "build"
PROGRAM = "sse2"
READ_ONLY = os.O_RDONLY


def image():
    return os.path.join(BUILD, "demo.img")


def open_flags(process, path):
    """The access flags of every descriptor the process holds on path."""
    flags = []
    for fd in os.listdir("/proc/%d/fd" % process.pid):
        try:
            if os.path.realpath(os.readlink("/proc/%d/fd/%s" % (process.pid, fd))) != os.path.realpath(path):
                continue
            with open("/proc/%d/fdinfo/%s" % (process.pid, fd)) as info:
                fields = dict(line.split(":", 1) for line in info if ":" in line)
        except OSError:
            continue  # closed meanwhile
        flags.append(int(fields["flags"], 8) & os.O_ACCMODE)
    return flags


class QemuGoneEarly(unittest.TestCase):
    def test_the_error_carries_qemus_own_message(self):
        # Each makes QEMU exit once its QMP socket is up, before it answers.
        cases = [
            (("-device", "loader,file=/nonexistent/pattern.bin,addr=0x1000000,force-raw=on"),
             "/nonexistent/pattern.bin"),
            (("-device", "no-such-device"), "'no-such-device' is not a valid device model name"),
        ]
        for extra, words in cases:
            with self.subTest(extra=extra):
                with self.assertRaises(QemuError) as caught:
                    Machine(image(), extra=extra).close()
                self.assertIn(words, str(caught.exception))
                self.assertIn("status 1", str(caught.exception))


class OneImageManyBoots(unittest.TestCase):
    def test_boots_of_one_image_run_at_once_each_reading_it_only(self):
        machines = [Machine(image()), Machine(image())]
        try:
            for machine in machines:
                self.assertEqual(machine.status(), "running")
                flags = open_flags(machine.process, image())
                self.assertTrue(flags, "QEMU holds no descriptor on the image")
                self.assertEqual(set(flags), {READ_ONLY}, "the image is opened for writing")
        finally:
            for machine in machines:
                machine.close()


class NoQemuOutlivesItsTest(unittest.TestCase):
    def test_a_class_that_fails_while_it_boots_ends_its_qemu(self):
        class NeverDrawsAFrame(BootedProgram, unittest.TestCase):
            # Too little RAM: the loader says so and halts, no frame ever comes.
            boot_options = {"memory_mib": 16, "icount": 3}
            first_frame_timeout = 3

            def test_nothing(self):
                pass

        result = unittest.TestResult()
        unittest.defaultTestLoader.loadTestsFromTestCase(NeverDrawsAFrame).run(result)
        self.assertEqual(len(result.errors), 1, "setUpClass failed once: %s" % result.errors)
        self.assertIn("the first frame", result.errors[0][1])
        self.assertEqual(result.testsRun, 0, "no test ran on a machine that never booted")
        machine = NeverDrawsAFrame.machine
        self.assertIsNotNone(machine.process.poll(), "its QEMU still runs")
        self.assertNotIn(machine, OPEN_MACHINES)


if __name__ == "__main__":
    run_unittests(globals())
