"""The real installer installs as a user drives it: Agree, then the Install emblem. It runs in a
private mount namespace with a tmpfs over /usr/local/lib, so the machine's own VST3 folder is
never touched; the test looks into that namespace through /proc/<pid>/root."""

import os
import sys
import time
import unittest
import zipfile

from xsession import SessionTestCase, wait_for_exit

PROGRAM = None
ARCHIVE = None
SHARED_FOLDER = "/usr/local/lib/vst3"
# The program alone gets the private /usr/local/lib: Xvfb and openbox stay outside.
IN_PRIVATE_LIB = ["unshare", "-m", "sh", "-c", 'mount -t tmpfs tmpfs /usr/local/lib && exec "$0"']


def light(rgb):
    return min(rgb) > 160


class RealInstall(SessionTestCase):
    def wait_for(self, condition, seconds, message):
        deadline = time.monotonic() + seconds
        while not condition():
            if time.monotonic() > deadline:
                self.fail(message)
            time.sleep(0.1)

    def test_a_whole_life_agree_install_mute_close(self):
        machine_had_target = os.path.exists(os.path.join(SHARED_FOLDER, "Tarnvel"))
        program = self.session.start(IN_PRIVATE_LIB + [PROGRAM], env={"TMPDIR": self.tmpdir})
        window = self.session.wait_for_window()
        x, y, _, _ = self.session.geometry(window)
        target = f"/proc/{program.pid}/root{SHARED_FOLDER}/Tarnvel"
        plugin_folder = os.path.join(target, "QJ-8")

        self.session.click(x + 250, y + 326)
        time.sleep(1.0)
        self.assertFalse(os.path.exists(f"/proc/{program.pid}/root{SHARED_FOLDER}"))
        # The strip under the emblem, right of the sound button, before any outcome.
        status_strip = (x + 40, y + 305, 420, 45)
        before = self.session.screenshot().count(status_strip, light)

        self.session.click(x + 250, y + 175)
        self.wait_for(lambda: os.path.isdir(plugin_folder) and not os.path.exists(os.path.join(target, "QJ8.zip")),
                      20, "the install did not finish")

        with zipfile.ZipFile(ARCHIVE) as archive:
            names = archive.namelist()
            self.assertEqual(len(names), 54)
            self.assertEqual(sorted(os.listdir(target)), ["QJ-8"])
            self.assertEqual(sorted(os.listdir(plugin_folder)), sorted(name.split("/", 1)[1] for name in names))
            for name in names:
                path = os.path.join(target, name)
                with open(path, "rb") as extracted:
                    self.assertEqual(extracted.read(), archive.read(name), name)
                attributes = os.listxattr(path)
                if name == "QJ-8/QJ-8.vst3":
                    self.assertNotIn("user.DOSATTRIB", attributes)
                else:
                    self.assertEqual(os.getxattr(path, "user.DOSATTRIB"), b"0x2", name)

        # The outcome fades in along the bottom strip.
        self.wait_for(lambda: self.session.screenshot().count(status_strip, light) > before + 100, 10,
                      "no outcome appeared in the status strip")

        # The rest of a whole life: mute the demo, then close. In the sanitizer build the exit
        # code and the program's log also say whether anything leaked or was misused on the way.
        self.session.click(x + 20, y + 330)
        time.sleep(0.5)
        self.session.request_close(window)
        self.assertEqual(wait_for_exit(program), 0)
        self.assertEqual(os.listdir(self.tmpdir), [])
        self.assertEqual(os.path.exists(os.path.join(SHARED_FOLDER, "Tarnvel")), machine_had_target)


if __name__ == "__main__":
    ARCHIVE = os.path.abspath(sys.argv.pop(2))
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
