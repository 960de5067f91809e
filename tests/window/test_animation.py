"""The real installer's animations in a real X session, watched through screenshots: the Agree
toggle fading in, the ring turning under the pointer, and the success screen fading in after a
real install into a private mount namespace."""

import ctypes
import math
import os
import sys
import time
import unittest

from xsession import SessionTestCase, close_to

PROGRAM = None
BACKGROUND = (0x1f, 0x1f, 0x1f)
GREEN = (0x00, 0x80, 0x00)

# Window-relative places on the 500 x 350 screen.
AGREE = (250, 326)
TOGGLE_OUTLINE = [(201, 326), (298, 326)]
EMBLEM_CENTRE = (250, 175)
OFF_THE_EMBLEM = (470, 20)
RING_BAND = (130, 55, 240, 60)
STATUS_STRIP = (40, 305, 460, 45)
PATH_LINE = (15, 15, 470, 25)
# Solid parts of the ring's lettering when it stands upright, clear of the emblem.
RING_LETTERS = [(259, 63), (150, 166), (241, 274)]
# The ring turns about the screen's centre; its lettering lies between these radii, inside the
# emblem's own circle, and repeats every quarter turn.
RING_CENTRE = (250, 175)
LETTER_RADII = (100, 104, 108, 112)
RING_STEP_DEGREES = 0.01 * 360


def private_namespace(*folders):
    """A command prefix that runs the program in its own mount namespace with an empty tmpfs over
    each folder: its single-instance lock (in /var/tmp) is its own, and an install lands in the
    tmpfs, never in the machine's folder."""
    mounts = " && ".join(f"mount -t tmpfs tmpfs {folder}" for folder in folders)
    return ["unshare", "-m", "sh", "-c", f'{mounts} && exec "$0"']


def region(shot, origin, area):
    x0, y0, w, h = area
    return [shot.pixel(origin[0] + x, origin[1] + y) for y in range(y0, y0 + h) for x in range(x0, x0 + w)]


def brightest(shot, origin, area):
    return max(max(rgb) for rgb in region(shot, origin, area))


class XImage(ctypes.Structure):
    _fields_ = [(name, ctypes.c_int) for name in ("width", "height", "xoffset", "format")] + \
               [("data", ctypes.c_void_p)] + \
               [(name, ctypes.c_int) for name in ("byte_order", "bitmap_unit", "bitmap_bit_order", "bitmap_pad",
                                                  "depth", "bytes_per_line", "bits_per_pixel")]


class RingGrabber:
    """Grey levels around the ring, read straight from the X server (XGetImage): in about a
    millisecond, where a screenshot takes several of the program's 33 ms ticks, so that every
    step of the ring can be seen."""

    def __init__(self, display, origin):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XGetImage.restype = ctypes.POINTER(XImage)
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                       ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = self.x11.XOpenDisplay(display.encode())
        self.root = self.x11.XDefaultRootWindow(self.display)
        self.size = 2 * max(LETTER_RADII) + 2
        self.left = origin[0] + RING_CENTRE[0] - self.size // 2
        self.top = origin[1] + RING_CENTRE[1] - self.size // 2
        # One sample a degree on each radius, as offsets into the grabbed square.
        self.samples = [(round(self.size // 2 + r * math.cos(math.radians(a))),
                         round(self.size // 2 + r * math.sin(math.radians(a)))) for r in LETTER_RADII for a in range(360)]

    def close(self):
        self.x11.XCloseDisplay(self.display)

    def profile(self):
        """The grey level at each sample (green channel of a 32-bit pixel)."""
        image = self.x11.XGetImage(self.display, self.root, self.left, self.top, self.size, self.size,
                                   0xffffffff, 2)  # all planes, ZPixmap
        line = image.contents.bytes_per_line
        pixels = ctypes.string_at(image.contents.data, line * self.size)
        self.x11.XDestroyImage(image)
        return [pixels[y * line + 4 * x + 1] for x, y in self.samples]


def clockwise_turn(before, after):
    """The angle in degrees, within an eighth of a turn either way, that best turns one profile
    into the other (refined between whole degrees)."""
    def cost(shift):
        return sum((after[i] - before[(i // 360) * 360 + (i - shift) % 360]) ** 2 for i in range(len(after)))

    costs = {shift: cost(shift) for shift in range(-45, 46)}
    best = min(range(-44, 45), key=costs.get)
    left, middle, right = costs[best - 1], costs[best], costs[best + 1]
    curvature = left - 2 * middle + right
    return best + ((left - right) / (2 * curvature) if curvature > 0 else 0.0)


class Animations(SessionTestCase):
    def start(self, *folders):
        """Starts the program and returns the window's origin and the time it was first seen drawn."""
        self.session.start([*private_namespace("/var/tmp", *folders), PROGRAM], env={"TMPDIR": self.tmpdir})
        window = self.session.wait_for_window(settle=0.2)

        # The window at its final size and drawn: the background shows in its bottom right-hand corner.
        def drawn():
            x, y, width, height = self.session.geometry(window)
            return (width, height) == (500, 350) and close_to(self.session.screenshot().pixel(x + 480, y + 320),
                                                              BACKGROUND)

        self.session._wait_for(drawn, 10, "the screen was never drawn")
        x, y, _, _ = self.session.geometry(window)
        return (x, y), time.monotonic()

    def at(self, origin, point):
        return origin[0] + point[0], origin[1] + point[1]

    def outline_level(self, origin):
        """How far the toggle's outline has faded in, from 0 (background) to 1 (white)."""
        shot = self.session.screenshot()
        levels = [(shot.pixel(*self.at(origin, p))[0] - BACKGROUND[0]) / (255 - BACKGROUND[0]) for p in TOGGLE_OUTLINE]
        return sum(levels) / len(levels)

    def test_agree_fades_in_then_the_ring_turns_only_under_the_pointer(self):
        origin, drawn = self.start()

        # About 4.1 s from the timer's start, just before the window first shows, to full opacity.
        # Times count from the first sight of the screen, so a slow start-up does not shift them.
        first = self.outline_level(origin)
        self.assertLess(first, 0.35)
        time.sleep(max(0.0, drawn + 1.8 - time.monotonic()))
        middle = self.outline_level(origin)
        self.assertGreater(middle, first)
        self.assertGreater(middle, 0.15)
        self.assertLess(middle, 0.9)
        while self.outline_level(origin) < 0.97 and time.monotonic() - drawn < 8.0:
            time.sleep(0.1)
        opaque_after = time.monotonic() - drawn
        self.assertGreater(opaque_after, 2.0)
        self.assertLess(opaque_after, 7.0)

        self.session.click(*self.at(origin, AGREE))
        time.sleep(0.3)
        shot = self.session.screenshot()
        for point in RING_LETTERS:
            self.assertTrue(close_to(shot.pixel(*self.at(origin, point)), (255, 255, 255), 24))
        upright = region(shot, origin, RING_BAND)
        ring = lambda: region(self.session.screenshot(), origin, RING_BAND)
        time.sleep(0.5)
        self.assertTrue(ring() == upright, "the ring turned without the pointer on the emblem")

        self.session.move_pointer(*self.at(origin, EMBLEM_CENTRE))
        time.sleep(0.5)
        turning = ring()
        self.assertFalse(turning == upright, "the ring did not turn under the pointer")
        time.sleep(0.5)
        self.assertFalse(ring() == turning, "the ring stopped under the pointer")

        self.session.move_pointer(*self.at(origin, OFF_THE_EMBLEM))
        time.sleep(0.3)
        stopped = ring()
        self.assertFalse(stopped == upright, "the ring went back upright")
        time.sleep(0.5)
        self.assertTrue(ring() == stopped, "the ring kept turning after the pointer left")

    def test_each_tick_under_the_pointer_turns_the_ring_a_hundredth_of_a_turn(self):
        origin, _ = self.start()
        self.session.click(*self.at(origin, AGREE))
        self.session.move_pointer(*self.at(origin, OFF_THE_EMBLEM))
        time.sleep(0.3)
        grabber = RingGrabber(self.session.display, origin)
        self.addCleanup(grabber.close)

        # Every picture that the screen shows in a second under the pointer, each one once.
        profiles = [grabber.profile()]
        self.session.move_pointer(*self.at(origin, EMBLEM_CENTRE))
        until = time.monotonic() + 1.0
        while time.monotonic() < until:
            profile = grabber.profile()
            if profile != profiles[-1]:
                profiles.append(profile)
            time.sleep(0.002)

        # Each picture is the last one turned clockwise by whole steps: one, or more where a
        # repaint came late on a loaded machine, and one at least once.
        turns = [clockwise_turn(a, b) for a, b in zip(profiles, profiles[1:])]
        self.assertGreater(len(turns), 5, turns)
        self.assertAlmostEqual(min(turns), RING_STEP_DEGREES, delta=0.3, msg=turns)
        for turn in turns:
            self.assertAlmostEqual(turn / RING_STEP_DEGREES, round(turn / RING_STEP_DEGREES), delta=0.25, msg=turns)

    def test_a_real_install_fades_in_the_green_ring_and_the_outcome(self):
        machine_folder_before = os.path.exists("/usr/local/lib/vst3")
        origin, _ = self.start("/usr/local/lib")

        self.session.click(*self.at(origin, AGREE))
        time.sleep(0.3)
        self.session.click(*self.at(origin, EMBLEM_CENTRE))
        clicked = time.monotonic()
        self.session.move_pointer(*self.at(origin, OFF_THE_EMBLEM))
        early = self.session.screenshot()
        # About 3.3 s of fading; a loaded machine may tick more slowly.
        time.sleep(3.5)
        late = self.session.screenshot()
        while brightest(late, origin, STATUS_STRIP) < 250 and time.monotonic() - clicked < 8.0:
            time.sleep(0.2)
            late = self.session.screenshot()

        for point in RING_LETTERS:
            early_rgb = early.pixel(*self.at(origin, point))
            self.assertLess(early_rgb[1], 0x70, early_rgb)
            self.assertTrue(close_to(late.pixel(*self.at(origin, point)), GREEN, 24), late.pixel(*self.at(origin, point)))
        self.assertLess(brightest(early, origin, STATUS_STRIP), 200)
        self.assertGreater(brightest(late, origin, STATUS_STRIP), 245)
        self.assertLess(brightest(early, origin, PATH_LINE), 200)
        self.assertGreater(brightest(late, origin, PATH_LINE), 245)

        self.assertEqual(os.path.exists("/usr/local/lib/vst3"), machine_folder_before)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
