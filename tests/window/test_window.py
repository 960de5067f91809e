"""The real installer in a real X session: its window, one copy at a time, and the ways it ends."""

import os
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

from capture_device import write_config
from xsession import SessionTestCase, XSession, close_to, send_signal, stop, wait_for_exit

PROGRAM = None
ICON = None
BACKGROUND = (0x1f, 0x1f, 0x1f)

# Runs a command with a folder of the test's own as /var/tmp (where the single-instance lock
# would go) and, when asked, with no X socket in the file system.
WITHOUT_DISPLAY = r"""
mount --bind "$1" /var/tmp
if [ "$2" = hide ] && [ -d /tmp/.X11-unix ]; then mount -t tmpfs tmpfs /tmp/.X11-unix; fi
shift 2
exec "$@"
"""


def free_display_number():
    """A display number that no X server holds: no lock file, no socket file, no abstract socket."""
    with open("/proc/net/unix") as table:
        sockets = {line.split()[-1] for line in table.read().splitlines()[1:] if len(line.split()) > 7}
    for number in range(500, 1000):
        socket = f"/tmp/.X11-unix/X{number}"
        if f"@{socket}" not in sockets and not any(map(os.path.exists, (socket, f"/tmp/.X{number}-lock"))):
            return number
    raise AssertionError("no free display number")


def start_refusing_server(folder):
    """An X server that lets in only clients that show its cookie, which the program is not
    given, as under sudo without XAUTHORITY. Returns the server and its display."""
    display = f":{free_display_number()}"
    cookies = os.path.join(folder, "cookies")
    subprocess.run(["xauth", "-q", "-f", cookies, "add", display, ".", os.urandom(16).hex()],
                   check=True, capture_output=True)
    server = subprocess.Popen(["Xvfb", display, "-auth", cookies, "-nolisten", "tcp"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 10
    while not os.path.exists(f"/tmp/.X11-unix/X{display[1:]}"):
        if server.poll() is not None or time.monotonic() > deadline:
            raise AssertionError("Xvfb did not start")
        time.sleep(0.05)
    return server, display


def read_png(path):
    """Width, height and (red, green, blue, alpha) pixels of an 8-bit RGBA PNG without interlacing."""
    with open(path, "rb") as file:
        data = file.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    position, compressed = 8, b""
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert (depth, colour, interlace) == (8, 6, 0), path
        elif kind == b"IDAT":
            compressed += body
        position += 12 + length

    raw, stride, rows = zlib.decompress(compressed), width * 4, []
    above = bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, row = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left, upper_left = (row[i - 4], above[i - 4]) if i >= 4 else (0, 0)
            up = above[i]
            if kind == 4:
                guess = left + up - upper_left
                distances = (abs(guess - left), abs(guess - up), abs(guess - upper_left))
                predictor = (left, up, upper_left)[distances.index(min(distances))]
            else:
                predictor = (0, left, up, (left + up) // 2)[kind]
            row[i] = (row[i] + predictor) & 0xff
        rows.append(row)
        above = row
    return width, height, [tuple(row[x * 4:x * 4 + 4]) for row in rows for x in range(width)]


class RealWindow(SessionTestCase):
    def start(self, *arguments):
        return self.session.start([PROGRAM, *arguments], env={"TMPDIR": self.tmpdir})

    def test_window_is_centred_fixed_and_shows_the_licence(self):
        program = self.start()
        window = self.session.wait_for_window()

        x, y, width, height = self.session.geometry(window)
        self.assertEqual((width, height), (500, 350))
        screen_w, screen_h = self.session.screen
        # Centred on the screen, give or take the window manager's frame.
        self.assertLessEqual(abs(x + width / 2 - screen_w / 2), 12)
        self.assertLessEqual(abs(y + height / 2 - screen_h / 2), 30)

        # Neither the frame nor the window menu offers resizing or maximising.
        motif = self.session.window_property(window, "_MOTIF_WM_HINTS")
        functions = int(motif.split("=")[1].split(",")[1], 16)
        self.assertEqual(functions & 0x12, 0, motif)
        actions = self.session.window_property(window, "_NET_WM_ALLOWED_ACTIONS")
        self.assertIn("_NET_WM_ACTION_CLOSE", actions)
        for action in ("_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"):
            self.assertNotIn(action, actions)

        self.session.wait_until_drawn(window)
        shot = self.session.screenshot()
        self.assertTrue(close_to(shot.pixel(x + 480, y + 320), BACKGROUND), shot.pixel(x + 480, y + 320))
        self.assertTrue(close_to(shot.pixel(x + 10, y + 150), BACKGROUND))
        # The licence text: light glyph pixels along the title lines, none in the empty first line.
        title_area = (x + 100, y + 20, 300, 50)
        light = lambda rgb: min(rgb) > 160
        self.assertGreater(shot.count(title_area, light), 150)
        self.assertEqual(shot.count((x + 100, y + 0, 300, 15), light), 0)

        self.session.request_close(window)
        self.assertEqual(wait_for_exit(program), 0)

    def test_second_copy_exits_without_a_window(self):
        first = self.start()
        window = self.session.wait_for_window()
        before = self.session.geometry(window)

        started = time.monotonic()
        second = self.start("--some", "arguments")
        self.assertEqual(wait_for_exit(second, 10), 0)
        self.assertLess(time.monotonic() - started, 5)

        time.sleep(0.5)
        self.assertEqual(self.session.windows(), [window])
        self.assertEqual(self.session.geometry(window), before)
        self.assertIsNone(first.poll())

        send_signal(first, signal.SIGINT)
        self.assertEqual(wait_for_exit(first), 0)

    def test_of_twenty_copies_started_at_once_one_runs(self):
        # Each copy gets a temporary folder and a sound device of its own, so that what each one
        # touched can be told apart.
        folders = [os.path.join(self.session.folder, f"copy{i}") for i in range(20)]
        environments = []
        for folder in folders:
            os.makedirs(folder)
            write_config(os.path.join(folder, "alsa.conf"), os.path.join(folder, "played.raw"))
            environments.append({"TMPDIR": folder, "ALSA_CONFIG_PATH": os.path.join(folder, "alsa.conf")})

        copies = [self.session.start([PROGRAM], env=environment) for environment in environments]
        window = self.session.wait_for_window()
        time.sleep(1.0)

        running = [i for i, copy in enumerate(copies) if copy.poll() is None]
        self.assertEqual(len(running), 1)
        (winner,) = running
        for i, copy in enumerate(copies):
            if i != winner:
                self.assertEqual(wait_for_exit(copy, 10), 0)
        self.assertEqual(self.session.windows(), [window])

        for i, folder in enumerate(folders):
            touched = sorted(name for name in os.listdir(folder) if name != "alsa.conf")
            self.assertEqual(touched, ["played.raw", "tempAudioFile.mp3"] if i == winner else [], f"copy {i}")

        self.session.request_close(window)
        self.assertEqual(wait_for_exit(copies[winner]), 0)
        self.assertEqual(sorted(os.listdir(folders[winner])), ["alsa.conf", "played.raw"])

    def test_every_way_of_ending_exits_0_and_removes_the_demo_copy(self):
        endings = {
            "close request": lambda program, window: self.session.request_close(window),
            "Alt+F4": lambda program, window: self.session.key(window, "alt+F4"),
            "SIGTERM": lambda program, window: send_signal(program, signal.SIGTERM),
            "SIGHUP": lambda program, window: send_signal(program, signal.SIGHUP),
            "SIGINT": lambda program, window: send_signal(program, signal.SIGINT),
        }
        for name, end in endings.items():
            with self.subTest(name):
                program = self.start()
                # Gone whatever happened, so that its lock cannot keep the next copy from starting.
                try:
                    window = self.session.wait_for_window()
                    self.assertEqual(os.listdir(self.tmpdir), ["tempAudioFile.mp3"])
                    end(program, window)
                    self.assertEqual(wait_for_exit(program), 0)
                    self.assertEqual(self.session.windows(), [])
                    self.assertEqual(os.listdir(self.tmpdir), [])
                finally:
                    stop(program)

    def test_without_a_display_it_says_so_and_leaves_nothing_behind(self):
        server, refusing = start_refusing_server(self.session.folder)
        self.addCleanup(lambda: (server.terminate(), server.wait()))
        free = f":{free_display_number()}"
        cases = {
            # A private network namespace hides the abstract sockets, a tmpfs the socket files.
            "DISPLAY unset, no X server reachable": (None, True, '":0.0" (DISPLAY is not set)'),
            "DISPLAY naming no server": (free, False, f'"{free}" (no X server there'),
            # Xlib's own complaints would make more lines.
            "a server that refuses the program": (refusing, False, f'"{refusing}" (no X server there, or it refused'),
        }
        for name, (display, hide, named) in cases.items():
            with self.subTest(name):
                var_tmp = tempfile.mkdtemp(prefix="var-tmp-", dir=self.session.folder)
                # A folder of its own too, since a copy killed in an earlier case leaves its demo copy.
                self.tmpdir = tempfile.mkdtemp(prefix="tmp-", dir=self.session.folder)
                env = {key: value for key, value in os.environ.items() if key not in ("DISPLAY", "XAUTHORITY")}
                env["TMPDIR"] = self.tmpdir
                if display:
                    env["DISPLAY"] = display
                command = ["unshare", "--mount", "--propagation", "private", *(["--net"] if hide else []),
                           "sh", "-c", WITHOUT_DISPLAY, "sh", var_tmp, "hide" if hide else "keep", PROGRAM]

                started = time.monotonic()
                result = subprocess.run(command, env=env, capture_output=True, text=True, timeout=20)
                self.assertLess(time.monotonic() - started, 5)

                self.assertEqual(result.returncode, 1, result.stderr)
                # Debug builds of the framework print its version first.
                lines = [line for line in result.stderr.splitlines() if not line.startswith("JUCE v")]
                self.assertEqual(len(lines), 1, result.stderr)
                for part in (named, "desktop session", "sudo", "DISPLAY and XAUTHORITY"):
                    self.assertIn(part, lines[0])
                self.assertEqual(os.listdir(self.tmpdir), [])
                self.assertEqual(os.listdir(var_tmp), [])

                # Nothing was left to get in the way of the next start, on a display that works.
                program = self.start()
                try:
                    window = self.session.wait_for_window()
                    self.assertEqual(os.listdir(self.tmpdir), ["tempAudioFile.mp3"])
                    self.session.request_close(window)
                    self.assertEqual(wait_for_exit(program), 0)
                finally:
                    stop(program)


class WindowIcon(unittest.TestCase):
    def test_window_carries_the_application_icon(self):
        # No window manager, so the icon can only be the program's own.
        with XSession(window_manager=False) as session:
            tmpdir = os.path.join(session.folder, "tmp")
            os.makedirs(tmpdir)
            program = session.start([PROGRAM], env={"TMPDIR": tmpdir})
            window = session.wait_for_window()
            icon = session.window_icon(window)

            width, height, pixels = read_png(ICON)
            self.assertEqual(icon[:2], [width, height])
            self.assertEqual(len(icon), 2 + width * height, "one picture only")
            # The window manager gets straight ARGB; compare colours weighted by alpha, since
            # the framework keeps pictures premultiplied.
            weighted = lambda r, g, b, a: (a, r * a // 255, g * a // 255, b * a // 255)
            for index, (expected, argb) in enumerate(zip(pixels, icon[2:])):
                actual = weighted(*((argb >> shift) & 0xff for shift in (16, 8, 0, 24)))
                if any(abs(x - y) > 2 for x, y in zip(actual, weighted(*expected))):
                    self.fail(f"pixel ({index % width}, {index // width}): {argb:08x}, icon.png has {expected}")

            send_signal(program, signal.SIGINT)
            self.assertEqual(wait_for_exit(program), 0)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    ICON = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
