"""Soak run of the real installer: open under Xvfb for a long stretch with the demo looping at
real-time pace, watching its resident memory and its temporary copy of the demo, then closed
with a close request.

    python3 bench/soak.py PROGRAM [--seconds 600] [--interval 5]

Runs itself in a private mount namespace (tmpfs over /tmp and /var/tmp) when it can, so the
program's single-instance lock and the X sockets are its own. Never run by ctest.
"""

import argparse
import os
import re
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "window"))

import capture_device  # noqa: E402
from private_namespace import rerun_privately  # noqa: E402
from xsession import XSession, wait_for_exit  # noqa: E402

COPY_NAME = "tempAudioFile.mp3"

# A gap between two plays of the demo: the transport stops at the end and is started again
# from the message thread, so the device plays digital silence for at least a block.
GAP_SECONDS = 0.005


def resident_kb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return None


def plays(capture):
    """Start times (seconds into the recording) of each stretch of sound after digital silence."""
    with open(capture, "rb") as f:
        data = f.read()
    frame = 4
    gap = re.compile(rb"\x00{%d,}" % (int(GAP_SECONDS * capture_device.RATE) * frame))
    starts = [0.0] if data[:frame] != b"\x00" * frame else []
    for match in gap.finditer(data):
        if match.end() < len(data):
            starts.append((match.end() // frame) / capture_device.RATE)
    return starts


def soak(program, seconds, interval):
    with XSession() as session:
        tmpdir = os.path.join(session.folder, "tmp")
        os.makedirs(tmpdir)
        capture = os.path.join(session.folder, "capture.raw")
        alsa_config = os.path.join(session.folder, "alsa.conf")
        capture_device.write_config(alsa_config, capture)

        started = time.monotonic()
        process = session.start([program], env={"TMPDIR": tmpdir, "ALSA_CONFIG_PATH": alsa_config})
        window = session.wait_for_window(settle=0.2)
        if process.poll() is not None:
            raise SystemExit(f"the program ended at once (exit {process.returncode}): another instance?")

        samples = []
        odd_listings = []
        next_sample = started
        while time.monotonic() - started < seconds:
            listing = sorted(os.listdir(tmpdir))
            if listing != [COPY_NAME]:
                odd_listings.append((time.monotonic() - started, listing))
            if time.monotonic() >= next_sample:
                samples.append((time.monotonic() - started, resident_kb(process.pid),
                                capture_device.captured_seconds(capture)))
                next_sample += interval
            time.sleep(0.2)

        wall = time.monotonic() - started
        recorded = capture_device.captured_seconds(capture)
        samples.append((wall, resident_kb(process.pid), recorded))
        session.request_close(window)
        exit_code = wait_for_exit(process)
        left = sorted(os.listdir(tmpdir))
        starts = plays(capture)

    return dict(samples=samples, odd_listings=odd_listings, wall=wall, recorded=recorded,
                exit_code=exit_code, left=left, starts=starts)


def report(result):
    samples = result["samples"]
    for t, rss, recorded in samples:
        print(f"  {t:7.1f} s  RSS {rss / 1024:7.2f} MB  recorded {recorded:7.1f} s")

    at_minute = min(samples, key=lambda s: abs(s[0] - 60.0))
    after = [s for s in samples if s[0] >= at_minute[0]]
    end = samples[-1]
    starts = result["starts"]
    intervals = [b - a for a, b in zip(starts, starts[1:])]

    print()
    print(f"wall time                 {result['wall']:.1f} s, {result['recorded']:.1f} s of sound recorded "
          f"(pace {result['recorded'] / result['wall']:.3f})")
    print(f"RSS at {at_minute[0]:.0f} s               {at_minute[1] / 1024:.2f} MB")
    print(f"RSS at the end ({end[0]:.0f} s)    {end[1] / 1024:.2f} MB")
    print(f"growth after 1 min        {(end[1] - at_minute[1]) / 1024:+.2f} MB at the end, "
          f"{(max(s[1] for s in after) - at_minute[1]) / 1024:+.2f} MB at most (goal: 1 MB)")
    print(f"plays of the demo         {len(starts)} (loop restarts: {max(len(starts) - 1, 0)})")
    if intervals:
        print(f"time between restarts     {min(intervals):.2f} to {max(intervals):.2f} s")
    print(f"temporary folder          {'exactly one ' + COPY_NAME + ' throughout' if not result['odd_listings'] else result['odd_listings'][:5]}")
    print(f"exit code after close     {result['exit_code']}")
    print(f"left in the folder        {result['left'] or 'nothing'}")

    ok = (result["exit_code"] == 0 and not result["left"] and not result["odd_listings"])
    return 0 if ok else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    parser.add_argument("--seconds", type=float, default=600.0, help="how long the program stays open (600)")
    parser.add_argument("--interval", type=float, default=5.0, help="seconds between memory samples (5)")
    args = parser.parse_args()

    status = rerun_privately()
    if status is not None:
        return status

    return report(soak(os.path.abspath(args.program), args.seconds, args.interval))


if __name__ == "__main__":
    sys.exit(main())
