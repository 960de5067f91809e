"""A real X session for driving the installer as a user would: Xvfb, a window manager
(openbox, so that close requests and Alt+F4 reach the program), xdotool for the pointer and
keys, and screenshots read back as pixels."""

import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

WINDOW_TITLE = "Tarnvel Installer"


class Screenshot:
    """An RGB picture of the whole screen."""

    def __init__(self, ppm):
        header, rest = ppm.split(b"\n", 1)
        assert header == b"P6", header
        sizes, rest = rest.split(b"\n", 1)
        self.width, self.height = map(int, sizes.split())
        maxval, self.data = rest.split(b"\n", 1)
        assert maxval == b"255"

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def count(self, area, predicate):
        x0, y0, w, h = area
        return sum(1 for y in range(y0, y0 + h) for x in range(x0, x0 + w) if predicate(self.pixel(x, y)))


def close_to(colour, expected, tolerance=8):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


class XSession:
    def __init__(self, screen=(1280, 1024), window_manager=True):
        self.screen = screen
        self.window_manager = window_manager
        self.display = None
        self.processes = []
        self.folder = tempfile.mkdtemp(prefix="tarnvel-x-")

    def __enter__(self):
        # Xvfb picks a free display itself (taking over locks of servers that are gone) and
        # reports its number through the pipe, so parallel sessions never share a display.
        read_end, write_end = os.pipe()
        self.processes.append(subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{self.screen[0]}x{self.screen[1]}x24",
             "-nolisten", "tcp", "-noreset"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write_end,)))
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise AssertionError("Xvfb did not start")
        self.display = f":{number}"
        self._wait_for(lambda: self.run(["xdpyinfo"], check=False).returncode == 0, 10, "Xvfb did not start")
        if self.window_manager:
            self._spawn(["openbox", "--sm-disable"])
            self._wait_for(lambda: "Name: Openbox" in self.run(["wmctrl", "-m"], check=False).stdout, 10,
                           "openbox did not start")
        return self

    def __exit__(self, *exc):
        # Terminated rather than killed, so that Xvfb removes its lock file.
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        problems = self.program_problems()
        shutil.rmtree(self.folder, ignore_errors=True)
        if problems and exc[0] is None:
            raise AssertionError(problems)

    def program_problems(self):
        """What the program's own checks reported: the framework's leak detector in a debug
        build, and the sanitizers in a sanitizer build."""
        path = os.path.join(self.folder, "program.log")
        if not os.path.exists(path):
            return ""
        with open(path, errors="replace") as log:
            text = log.read()
        markers = ("Leaked objects detected", "ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:")
        return text[-8000:] if any(marker in text for marker in markers) else ""

    @property
    def env(self):
        env = dict(os.environ, DISPLAY=self.display)
        env.pop("XAUTHORITY", None)
        return env

    def _spawn(self, command):
        process = subprocess.Popen(command, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(process)
        return process

    @staticmethod
    def _wait_for(condition, seconds, message):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if condition():
                return
            time.sleep(0.05)
        raise AssertionError(message)

    def run(self, command, check=True, **kwargs):
        return subprocess.run(command, env=self.env, capture_output=True, text=True, check=check, **kwargs)

    def start(self, command, env=None):
        """Starts a program in this session, as a user would from a terminal."""
        with open(os.path.join(self.folder, "program.log"), "ab") as log:
            process = subprocess.Popen(command, env=dict(self.env, **(env or {})), stdin=subprocess.DEVNULL,
                                       stdout=log, stderr=subprocess.STDOUT)
        self.processes.append(process)
        return process

    def windows(self, title=WINDOW_TITLE):
        result = self.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"], check=False)
        return [int(w) for w in result.stdout.split()]

    def wait_for_window(self, title=WINDOW_TITLE, seconds=20, settle=1.0):
        """The program's window once it is mapped and has kept its place and size for a while."""
        last = {"state": None, "since": 0.0}

        def settled():
            windows = self.windows(title)
            info = self.run(["xwininfo", "-id", str(windows[0])], check=False).stdout if windows else ""
            state = (windows[0], self.geometry(windows[0])) if "IsViewable" in info else None
            if state != last["state"]:
                last.update(state=state, since=time.monotonic())
            return state is not None and time.monotonic() - last["since"] >= settle

        self._wait_for(settled, seconds, f"no settled window named {title!r}")
        return last["state"][0]

    def wait_until_drawn(self, window, seconds=10):
        """Waits for the program's first picture in its window: until then the window shows the
        black screen beneath it, which in a sanitizer build on a loaded machine has lasted past
        the second in which the window settled."""
        self._wait_for(lambda: self.screenshot().count(self.geometry(window), any) > 0, seconds,
                       "the program drew nothing into its window")

    def geometry(self, window):
        """The client area's absolute position and size."""
        info = self.run(["xwininfo", "-id", str(window)]).stdout
        value = lambda key: int(info.split(key)[1].split()[0])
        return (value("Absolute upper-left X:"), value("Absolute upper-left Y:"),
                value("Width:"), value("Height:"))

    def window_property(self, window, name):
        return self.run(["xprop", "-id", str(window), name]).stdout

    def window_icon(self, window):
        """The window's _NET_WM_ICON as a list of numbers: width, height, then ARGB pixels, for
        each picture it holds."""
        text = self.run(["xprop", "-id", str(window), "-notype", "-len", str(1 << 24),
                         "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON"]).stdout
        if "=" not in text:
            raise AssertionError(f"the window has no icon: {text.strip()}")
        return [int(value) for value in text.split("=", 1)[1].split(",")]

    def request_close(self, window):
        """The window manager's close request, as from the title bar's close button."""
        self.run(["wmctrl", "-i", "-c", hex(window)])

    def activate(self, window, seconds=10):
        """Makes the window the active one, as a click on it would, and waits until the window
        manager says that it is: keys sent before then reach no window, or another one."""
        asked = {"at": None}

        def active():
            if self.run(["xdotool", "getactivewindow"], check=False).stdout.split() == [str(window)]:
                return True
            # Asked again now and then: a request that came while the window manager was busy
            # with the window may be passed over.
            if asked["at"] is None or time.monotonic() - asked["at"] >= 1.0:
                self.run(["xdotool", "windowactivate", str(window)], check=False)
                asked["at"] = time.monotonic()
            return False

        self._wait_for(active, seconds, f"the window {window} never became the active window within {seconds} s")

    def key(self, window, keys):
        self.activate(window)
        self.run(["xdotool", "key", "--clearmodifiers", keys])

    def move_pointer(self, x, y):
        self.run(["xdotool", "mousemove", "--sync", str(x), str(y)])

    def click(self, x, y):
        self.move_pointer(x, y)
        self.run(["xdotool", "click", "1"])

    def screenshot(self):
        return Screenshot(subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=self.env,
                                         capture_output=True, check=True).stdout)


def stop(process):
    """Kills the program if it still runs and waits until it is gone: only then has the kernel
    dropped its single-instance lock, which would keep the next start from opening a window."""
    if process.poll() is None:
        process.kill()
    process.wait()


def wait_for_exit(process, seconds=15):
    try:
        return process.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        stop(process)
        raise AssertionError(f"the program did not end within {seconds} s")


def send_signal(process, signum=signal.SIGTERM):
    process.send_signal(signum)


class SessionTestCase(unittest.TestCase):
    """A test with an X session of its own and a temporary folder for the program (its TMPDIR)."""

    def setUp(self):
        self.session = XSession().__enter__()
        self.addCleanup(self.session.__exit__, None, None, None)
        self.tmpdir = os.path.join(self.session.folder, "tmp")
        os.makedirs(self.tmpdir)
