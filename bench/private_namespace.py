"""Runs a bench script inside a mount namespace of its own, with tmpfs over /tmp and /var/tmp:
JUCE's single-instance lock (/var/tmp/juceAppLock_...) and the X sockets (/tmp/.X11-unix) are
then the run's own, so a colleague's window tests and this run never meet."""

import os
import shlex
import subprocess
import sys

MARK = "TARNVEL_BENCH_PRIVATE"


def rerun_privately():
    """Starts the calling script again inside its own namespace and returns its exit status,
    or None when already inside one (or not root, so the script runs as it is)."""
    if os.environ.get(MARK) or os.geteuid() != 0:
        return None
    command = "mount -t tmpfs tmpfs /tmp && mount -t tmpfs tmpfs /var/tmp && exec " + shlex.join(
        [sys.executable, os.path.abspath(sys.argv[0])] + sys.argv[1:])
    return subprocess.call(["unshare", "-m", "sh", "-c", command], env=dict(os.environ, **{MARK: "1"}))
