"""The screen's cost at rest: the installer's share of one core in each of its screens, and the
X server's, against a bare JUCE window of the same size that repaints every 33 ms.

    python3 bench/frames.py [BUILD_FOLDER, default build] [--rounds 3] [--seconds 10]

Each round measures the bare window, then takes one copy of the installer through the licence
screen (after the Agree fade), the Install emblem with the pointer away and with the pointer over
it (the ring turning), and the installed screen (after the success fade); then a second copy
through a failed install, where the timer stops. The CPU time is the scheduler's own count, in
nanoseconds, of every thread (/proc/<pid>/task/*/schedstat) over a fixed window; the figures
printed are medians over the rounds of each round's ratio to its own bare window.

Runs under Xvfb with openbox and no audio device, inside a mount namespace of its own (tmpfs over
/tmp and /var/tmp, so the single-instance lock is the run's own). Each installer copy gets a
private tmpfs over /usr/local/lib: writable for the install, read-only for the failure.
Never run by ctest.
"""

import argparse
import os
import signal
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "window"))

from private_namespace import rerun_privately  # noqa: E402
from xsession import XSession, wait_for_exit  # noqa: E402

INSTALLER = "TarnvelInstaller_artefacts/Release/Tarnvel Installer"
BARE_WINDOW = "bench/BareWindowBench_artefacts/Release/Bare Window"
TICK_MS = 33

# Window-relative places on the 500 x 350 screen.
AGREE = (250, 326)
EMBLEM_CENTRE = (250, 175)
# Off the window altogether, so that nothing under the pointer changes between screens.
POINTER_AWAY = (5, 5)

# After the Agree fade (125 ticks, about 4.1 s from the timer's start) and after the success fade
# (101 ticks, about 3.3 s), with some margin for a loaded machine.
AGREE_FADE_S = 5.0
SUCCESS_FADE_S = 4.5
SETTLE_S = 1.0

FLOOR = "bare window, repainting every 33 ms"
STATES = [
    "licence screen, after the Agree fade",
    "Install emblem, pointer away",
    "Install emblem, pointer over it (ring turning)",
    "installed screen, after the success fade",
    "failed screen (timer stopped)",
]


def cpu_seconds(pid):
    """Time on a CPU of every thread of the process so far: the scheduler's own count in
    nanoseconds (/proc/<pid>/task/*/schedstat), where utime + stime in /proc/<pid>/stat come in
    steps of 10 ms, too coarse for a few percent over a few seconds."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as schedstat:
                total += int(schedstat.read().split()[0])
        except FileNotFoundError:
            pass  # a thread that ended meanwhile
    return total / 1e9


def share(pids, seconds):
    """Each process's share of one core over a window of the given length."""
    before = [cpu_seconds(pid) for pid in pids]
    start = time.monotonic()
    time.sleep(seconds)
    wall = time.monotonic() - start
    return [(cpu_seconds(pid) - b) / wall for pid, b in zip(pids, before)]


def in_private_lib(read_only):
    """The program alone gets a tmpfs over /usr/local/lib: the install lands there, or, read-only,
    fails there. Xvfb and openbox stay outside."""
    options = "-o ro " if read_only else ""
    return ["unshare", "-m", "sh", "-c", f'mount -t tmpfs {options}tmpfs /usr/local/lib && exec "$0"']


class Round:
    def __init__(self, session, build, seconds, alsa_config):
        self.session = session
        self.alsa_config = alsa_config
        self.build = build
        self.seconds = seconds
        self.xserver = session.processes[0].pid
        self.tmpdir = os.path.join(session.folder, "tmp")
        os.makedirs(self.tmpdir, exist_ok=True)
        self.results = {}

    def measure(self, name, process):
        if process.poll() is not None:
            raise SystemExit(f"{name}: the program ended (exit {process.returncode})")
        self.results[name] = share([process.pid, self.xserver], self.seconds)

    @staticmethod
    def wait_for(condition, message, seconds=20):
        deadline = time.monotonic() + seconds
        while not condition():
            if time.monotonic() > deadline:
                raise SystemExit(message)
            time.sleep(0.1)

    def at(self, origin, point):
        return origin[0] + point[0], origin[1] + point[1]

    def open(self, command, title):
        process = self.session.start(command, env={"TMPDIR": self.tmpdir, "ALSA_CONFIG_PATH": self.alsa_config})
        window = self.session.wait_for_window(title, settle=0.2)
        if process.poll() is not None:
            raise SystemExit(f"{title}: the program ended at once (exit {process.returncode}): another instance?")
        x, y, _, _ = self.session.geometry(window)
        self.session.move_pointer(*POINTER_AWAY)
        return process, window, (x, y)

    def close(self, process, window):
        self.session.request_close(window)
        try:
            status = process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            # A close request lost on a loaded machine: JUCE quits on SIGINT as well.
            print("  (no exit after the close request; sent SIGINT)", flush=True)
            process.send_signal(signal.SIGINT)
            status = wait_for_exit(process)
        if status != 0:
            raise SystemExit(f"the installer exited with {status}")

    def floor(self):
        process, _, _ = self.open([os.path.join(self.build, BARE_WINDOW), "--repaint-every", str(TICK_MS)],
                                  "Bare Window")
        time.sleep(SETTLE_S)
        self.measure(FLOOR, process)
        # The bare window has no close handling; JUCE quits on SIGINT.
        process.send_signal(signal.SIGINT)
        wait_for_exit(process)

    def installed(self):
        program = os.path.join(self.build, INSTALLER)
        process, window, origin = self.open(in_private_lib(False) + [program], "Tarnvel Installer")
        started = time.monotonic()
        time.sleep(max(0.0, started + AGREE_FADE_S - time.monotonic()))
        self.measure(STATES[0], process)

        self.session.click(*self.at(origin, AGREE))
        self.session.move_pointer(*POINTER_AWAY)
        time.sleep(SETTLE_S)
        self.measure(STATES[1], process)

        self.session.move_pointer(*self.at(origin, EMBLEM_CENTRE))
        time.sleep(SETTLE_S)
        self.measure(STATES[2], process)

        self.session.click(*self.at(origin, EMBLEM_CENTRE))
        self.session.move_pointer(*POINTER_AWAY)
        self.wait_for(lambda: os.path.isdir(f"/proc/{process.pid}/root/usr/local/lib/vst3/Tarnvel/QJ-8"),
                      "the install did not happen")
        time.sleep(SUCCESS_FADE_S)
        self.measure(STATES[3], process)
        self.close(process, window)

    def failed(self):
        program = os.path.join(self.build, INSTALLER)
        process, window, origin = self.open(in_private_lib(True) + [program], "Tarnvel Installer")
        self.session.click(*self.at(origin, AGREE))
        time.sleep(0.3)
        self.session.click(*self.at(origin, EMBLEM_CENTRE))
        self.session.move_pointer(*POINTER_AWAY)
        # The failure message shows in the status strip.
        x, y = origin
        self.wait_for(lambda: self.session.screenshot().count((x + 40, y + 305, 460, 45), lambda rgb: min(rgb) > 160) > 100,
                      "no failure message appeared")
        time.sleep(SETTLE_S)
        if os.path.exists(f"/proc/{process.pid}/root/usr/local/lib/vst3"):
            raise SystemExit("the install did not fail")
        self.measure(STATES[4], process)
        self.close(process, window)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--rounds", type=int, default=3, help="rounds of every measurement (3)")
    parser.add_argument("--seconds", type=float, default=10.0, help="length of each measuring window (10 s)")
    args = parser.parse_args()

    status = rerun_privately()
    if status is not None:
        return status

    build = os.path.abspath(args.build)
    rounds = []
    with XSession() as session:
        # An ALSA configuration that defines no device at all, so that no machine's sound card
        # (nor an unpaced null device) takes part: the preview stays silent.
        alsa_config = os.path.join(session.folder, "alsa.conf")
        open(alsa_config, "w").close()
        for number in range(args.rounds):
            one = Round(session, build, args.seconds, alsa_config)
            one.floor()
            one.installed()
            one.failed()
            rounds.append(one.results)
            print(f"round {number + 1}, program / X server (%): "
                  + ", ".join(f"{100 * r[0]:.2f} / {100 * r[1]:.2f}" for r in one.results.values()), flush=True)

    def median(name, figure):
        return statistics.median(figure(r[name], r[FLOOR]) for r in rounds)

    print(f"\nShare of one core, median of {args.rounds} rounds of {args.seconds:g} s:")
    print(f"  {'state':<48} {'program':>8} {'X server':>9} {'program / floor':>16} {'both / floor':>13}")
    for name in [FLOOR] + STATES:
        print(f"  {name:<48} {100 * median(name, lambda r, f: r[0]):7.2f}% {100 * median(name, lambda r, f: r[1]):8.2f}%"
              f" {median(name, lambda r, f: r[0] / f[0]):15.2f}x {median(name, lambda r, f: sum(r) / sum(f)):12.2f}x")
    return 0


if __name__ == "__main__":
    sys.exit(main())
