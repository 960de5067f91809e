"""Start-up cost of the installer: time to its first frame against a bare JUCE window of the
same size, and where the installer's time goes.

    python3 bench/startup.py [BUILD_FOLDER, default build] [--rounds 15] [--runs 10]

Starts a private Xvfb (no window manager) inside a mount namespace of its own, with TMPDIR on
a scratch folder and ALSA's default device a null device. Never run by ctest.
"""

import argparse
import os
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "window"))

from private_namespace import rerun_privately  # noqa: E402
from xsession import XSession  # noqa: E402

INSTALLER = "TarnvelInstaller_artefacts/Release/Tarnvel Installer"
BARE_WINDOW = "bench/BareWindowBench_artefacts/Release/Bare Window"
BREAKDOWN = "bench/StartupBreakdown_artefacts/Release/StartupBreakdown"


def breakdown(program, mode, runs, env):
    """Medians of each step's time over separate runs, in the order the steps ran."""
    times = {}
    for _ in range(runs):
        output = subprocess.run([program, mode], env=env, capture_output=True, text=True, check=True).stdout
        for line in output.splitlines():
            step, ms = line.split("\t")
            times.setdefault(step, []).append(float(ms))
    return times


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--rounds", type=int, default=15, help="starts of each program to the first frame (15)")
    parser.add_argument("--runs", type=int, default=10, help="runs of each breakdown (10)")
    args = parser.parse_args()

    status = rerun_privately()
    if status is not None:
        return status

    build = os.path.abspath(args.build)
    with XSession(window_manager=False) as session:
        scratch = os.path.join(session.folder, "tmp")
        os.makedirs(scratch)
        alsa_config = os.path.join(session.folder, "alsa.conf")
        with open(alsa_config, "w") as config:
            config.write("pcm.!default { type null }\n")
        env = dict(session.env, TMPDIR=scratch, ALSA_CONFIG_PATH=alsa_config)

        print(f"First frame under Xvfb, {args.rounds} rounds after one unmeasured round, alternating:")
        subprocess.run([os.path.join(build, "bench/FirstFrameBench"), str(args.rounds),
                        os.path.join(build, INSTALLER), os.path.join(build, BARE_WINDOW)], env=env, check=True)

        breakdown_program = os.path.join(build, BREAKDOWN)
        for mode, title in (("--steps", "Steps on first use"), ("--screen", "The whole screen")):
            print(f"\n{title}, median of {args.runs} runs (ms):")
            for step, ms in breakdown(breakdown_program, mode, args.runs, env).items():
                print(f"  {step:<36} {statistics.median(ms):8.2f}   min {min(ms):8.2f}   max {max(ms):8.2f}")

        left = os.listdir(scratch)
        if left:
            print(f"\nleft in the scratch folder: {left}")
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
