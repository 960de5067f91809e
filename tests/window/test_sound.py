"""The real installer's sound preview in a real X session, heard through an ALSA default
device of the test's own that records at real-time pace."""

import math
import os
import shutil
import stat
import subprocess
import sys
import time
import unittest

import capture_device
from xsession import SessionTestCase, close_to, stop, wait_for_exit

PROGRAM = None
DEMO = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "Lumbrel mp3.mp3")
COPY_NAME = "tempAudioFile.mp3"

# The speaker's body inside the 30 x 30 button at (5, 315), and a transparent corner of it.
ICON = (5 + 10, 315 + 15)
SPEAKER = (20, 330)
CORNER = (6, 316)

WHITE, NEAR_WHITE, DARK_GREY = (0xff, 0xff, 0xff), (0xf5, 0xf5, 0xf5), (0x55, 0x55, 0x55)

# The unprivileged user who runs the program, and another one whose copy lies in its way.
UNPRIVILEGED = 65534
OTHER_USER = 65533
AS_UNPRIVILEGED = ["setpriv", f"--reuid={UNPRIVILEGED}", f"--regid={UNPRIVILEGED}", "--clear-groups"]


def loudness(values):
    return math.sqrt(sum(v * v for v in values) / len(values)) if values else 0.0


class PrivateTmp:
    """A mount namespace of the test's own, kept by a waiting process, with fresh tmpfs over /tmp
    and over /var/tmp (where the single-instance lock lies, made by root in earlier tests). Root
    reaches its files from outside through /proc/PID/root. The X server stays reachable from
    inside: clients on Linux connect through its abstract socket, which no mount hides."""

    def __init__(self):
        self.holder = subprocess.Popen(
            ["unshare", "-m", "sh", "-c",
             "mount -t tmpfs -o mode=1777,size=512m tmpfs /tmp && mount -t tmpfs -o mode=1777,size=16m tmpfs /var/tmp"
             " && echo ready && exec sleep infinity"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        if self.holder.stdout.readline().strip() != "ready":
            self.close()
            raise AssertionError("cannot mount a private /tmp")

    def path(self, inside):
        return f"/proc/{self.holder.pid}/root{inside}"

    def command(self, command):
        return ["nsenter", "-t", str(self.holder.pid), "-m", "--"] + command

    def close(self):
        self.holder.kill()
        self.holder.wait()
        self.holder.stdout.close()


def works(command):
    return subprocess.run(command + ["true"], capture_output=True).returncode == 0


class RealSound(SessionTestCase):
    def setUp(self):
        super().setUp()
        self.copy = os.path.join(self.tmpdir, COPY_NAME)
        self.capture = os.path.join(self.session.folder, "capture.raw")
        self.alsa_config = os.path.join(self.session.folder, "alsa.conf")
        capture_device.write_config(self.alsa_config, self.capture)

    def start(self):
        return self.session.start([PROGRAM], env={"TMPDIR": self.tmpdir, "ALSA_CONFIG_PATH": self.alsa_config})

    def wait_for_capture(self, seconds, timeout=15):
        deadline = time.monotonic() + timeout
        while capture_device.captured_seconds(self.capture) < seconds:
            self.assertLess(time.monotonic(), deadline, f"less than {seconds} s of sound arrived")
            time.sleep(0.05)

    def recorded_next(self, seconds):
        """What is recorded from a moment that lies safely past everything already played
        (the device's and the pipe's buffers) over the next few seconds."""
        time.sleep(0.8)
        start = capture_device.captured_seconds(self.capture)
        self.wait_for_capture(start + seconds)
        return capture_device.samples(self.capture, start, start + seconds)

    def icon_colour(self, window):
        x, y, _, _ = self.session.geometry(window)
        return self.session.screenshot().pixel(x + ICON[0], y + ICON[1])

    def click(self, window, point):
        x, y, _, _ = self.session.geometry(window)
        self.session.click(x + point[0], y + point[1])
        time.sleep(0.3)

    def test_plays_from_start_up_and_the_speaker_mutes_and_unmutes(self):
        program = self.start()
        window = self.session.wait_for_window()

        # The copy of the demo, whole, beside the sound that already plays.
        with open(DEMO, "rb") as demo, open(self.copy, "rb") as copy:
            self.assertEqual(copy.read(), demo.read())
        self.wait_for_capture(1.0)
        self.assertGreater(loudness(capture_device.samples(self.capture, 0.0, 1.0)), 1000)
        self.session.wait_until_drawn(window)
        self.assertTrue(close_to(self.icon_colour(window), WHITE, 2), self.icon_colour(window))

        self.click(window, SPEAKER)
        self.assertTrue(close_to(self.icon_colour(window), DARK_GREY, 2), self.icon_colour(window))
        muted = self.recorded_next(1.5)
        self.assertEqual(max(abs(v) for v in muted), 0, "heard while muted")

        # A transparent corner of the square is on the button too.
        self.click(window, CORNER)
        self.assertTrue(close_to(self.icon_colour(window), NEAR_WHITE, 2), self.icon_colour(window))
        self.assertGreater(loudness(self.recorded_next(1.5)), 1000)

        self.session.move_pointer(10, 10)
        time.sleep(0.3)
        self.assertTrue(close_to(self.icon_colour(window), WHITE, 2), self.icon_colour(window))

        self.session.request_close(window)
        self.assertEqual(wait_for_exit(program), 0)
        self.assertFalse(os.path.exists(self.copy))

    def test_an_unprivileged_user_plays_from_a_folder_of_their_own_beside_another_users_copy(self):
        if not (works(["unshare", "-m"]) and works(AS_UNPRIVILEGED)):
            # `make test` prepares its machine itself: there this is a broken test, not a skip.
            if os.environ.get("TARNVEL_REQUIRE_CONFINEMENT") == "1":
                self.fail("unshare or setpriv does not work on this machine")
            self.skipTest("unshare or setpriv does not work on this machine")
        # The folder of the user's own comes out usable whatever the umask, and one that an
        # earlier start left without the owner's rights gets them back.
        cases = {
            "umask 022, no folder yet": ("022", None),
            "umask 0277, no folder yet": ("0277", None),
            "umask 022, an earlier folder of mode 0500": ("022", 0o500),
        }
        for name, (umask, earlier_mode) in cases.items():
            with self.subTest(name):
                private = PrivateTmp()
                try:
                    self.play_as_unprivileged_user(private, umask, earlier_mode)
                finally:
                    private.close()

    def play_as_unprivileged_user(self, private, umask, earlier_mode):
        # Another user's copy where a shared /tmp would put the program's.
        theirs = private.path("/tmp/" + COPY_NAME)
        with open(theirs, "wb") as f:
            f.write(b"another user's copy")
        os.chown(theirs, OTHER_USER, OTHER_USER)
        os.chmod(theirs, 0o644)
        before = os.lstat(theirs)

        own = private.path(f"/tmp/tarnvel-{UNPRIVILEGED}")
        if earlier_mode is not None:
            os.mkdir(own)
            os.chown(own, UNPRIVILEGED, UNPRIVILEGED)
            os.chmod(own, earlier_mode)

        # The program, the ALSA configuration and the capture script where the user can reach them
        # wherever the checkout lies, run by the system's interpreter (the test's own may lie in
        # root's home); the capture is written as that user.
        work = "/tmp/sound"
        os.mkdir(private.path(work))
        os.chown(private.path(work), UNPRIVILEGED, UNPRIVILEGED)
        program = work + "/installer"
        shutil.copy(PROGRAM, private.path(program))
        shutil.copy(capture_device.__file__, private.path(work + "/capture_device.py"))
        capture_device.write_config(private.path(work + "/alsa.conf"), work + "/capture.raw",
                                    python=shutil.which("python3", path=os.defpath), script=work + "/capture_device.py")
        self.capture = private.path(work + "/capture.raw")

        process = self.session.start(private.command(
            AS_UNPRIVILEGED + ["sh", "-c", 'umask "$0" && exec "$@"', umask,
                               "env", "-u", "TMPDIR", "-u", "XDG_RUNTIME_DIR", f"ALSA_CONFIG_PATH={work}/alsa.conf", program]))
        try:
            window = self.session.wait_for_window()

            # The copy went into a folder of the user's own, so there was nothing to wait for in the way.
            info = os.lstat(own)
            self.assertTrue(stat.S_ISDIR(info.st_mode))
            self.assertEqual((info.st_uid, stat.S_IMODE(info.st_mode)), (UNPRIVILEGED, 0o700))
            with open(DEMO, "rb") as demo, open(os.path.join(own, COPY_NAME), "rb") as copy:
                self.assertEqual(copy.read(), demo.read())

            self.wait_for_capture(1.0)
            self.assertGreater(loudness(capture_device.samples(self.capture, 0.0, 1.0)), 1000)

            self.session.request_close(window)
            self.assertEqual(wait_for_exit(process), 0)
        finally:
            stop(process)
        self.assertEqual(os.listdir(own), [])

        # The other user's copy is the same file, untouched, and nothing else was left in /tmp.
        after = os.lstat(theirs)
        fields = ("st_ino", "st_uid", "st_gid", "st_mode", "st_size", "st_mtime_ns")
        self.assertEqual([getattr(after, f) for f in fields], [getattr(before, f) for f in fields])
        with open(theirs, "rb") as f:
            self.assertEqual(f.read(), b"another user's copy")
        self.assertEqual(sorted(os.listdir(private.path("/tmp"))), sorted([COPY_NAME, "sound", f"tarnvel-{UNPRIVILEGED}"]))

if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
