"""An ALSA default device of a test's own that records what a program plays, at real-time pace.

ALSA's file plugin pipes the PCM (16-bit stereo, 48 kHz) into this script, which reads it no
faster than real time and appends it to a file. Its pipe fills up when the program runs ahead,
so the program's audio thread is held to the pace of a sound card.

Run as a script: capture_device.py OUTPUT BYTES_PER_SECOND (ALSA starts it, one per opening).
"""

import array
import os
import sys
import time

RATE = 48000
BYTES_PER_SECOND = RATE * 4


def write_config(path, capture, python=sys.executable, script=os.path.abspath(__file__)):
    """An ALSA configuration whose default device records into the file `capture`, through this
    script; a program run by another user needs an interpreter and a copy of it that they reach."""
    command = f"{python} {script} {capture} {BYTES_PER_SECOND}"
    with open(path, "w") as config:
        config.write(f"""pcm.!default {{ type plug
  slave {{ pcm {{ type file  slave.pcm {{ type null }}  file "|{command}"  format "raw" }}
          rate {RATE}  format S16_LE  channels 2 }} }}
""")


def captured_seconds(capture):
    return os.path.getsize(capture) / BYTES_PER_SECOND if os.path.exists(capture) else 0.0


def samples(capture, start_seconds, end_seconds):
    """The 16-bit samples (both channels) recorded between two points of the capture."""
    frame = 4
    start = int(start_seconds * RATE) * frame
    end = int(end_seconds * RATE) * frame
    with open(capture, "rb") as f:
        f.seek(start)
        data = f.read(end - start)
    values = array.array("h")
    values.frombytes(data[:len(data) - len(data) % 2])
    return values


def pace(output, bytes_per_second):
    chunk = bytes_per_second // 100
    started = time.monotonic()
    total = 0
    with open(output, "ab", buffering=0) as out:
        while True:
            data = sys.stdin.buffer.read(chunk)
            if not data:
                break
            out.write(data)
            total += len(data)
            delay = started + total / bytes_per_second - time.monotonic()
            if delay > 0:
                time.sleep(delay)


if __name__ == "__main__":
    pace(sys.argv[1], int(sys.argv[2]))
