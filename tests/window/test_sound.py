"""The real installer's sound preview in a real X session, heard through an ALSA default
device of the test's own that records at real-time pace."""

import math
import os
import sys
import time
import unittest

import capture_device
from xsession import SessionTestCase, close_to, wait_for_exit

PROGRAM = None
DEMO = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "Lumbrel mp3.mp3")
COPY_NAME = "tempAudioFile.mp3"

# The speaker's body inside the 30 x 30 button at (5, 315), and a transparent corner of it.
ICON = (5 + 10, 315 + 15)
SPEAKER = (20, 330)
CORNER = (6, 316)

WHITE, NEAR_WHITE, DARK_GREY = (0xff, 0xff, 0xff), (0xf5, 0xf5, 0xf5), (0x55, 0x55, 0x55)


def loudness(values):
    return math.sqrt(sum(v * v for v in values) / len(values)) if values else 0.0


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


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
