"""scripts/debian-mirrors finds the Debian mirror in apt configurations laid out under a
temporary root, as a machine could have them."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "debian-mirrors")

# What a Debian 12 installation writes, with a mirror of this test's own.
DEBIAN_SOURCES = """\
Types: deb
# the archive, then its updates
URIs: http://mirror-a.example/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://mirror-a.example/debian-security
Suites: bookworm-security
Components: main
"""

DISABLED_AND_FOREIGN_SOURCES = """\
Types: deb
URIs: http://off.example/debian
Suites: bookworm
Components: main
Enabled: no

Types: deb
URIs: https://vendor.example/node
Suites: nodistro
Components: main
"""

SOURCES_LIST = """\
# deb cdrom:[Debian GNU/Linux 12.5.0 _Bookworm_ - Official amd64 DVD Binary-1]/ bookworm main
deb cdrom:[Debian GNU/Linux 12.5.0 _Bookworm_ - Official amd64 DVD Binary-1]/ bookworm contrib main
deb [ arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg ] http://mirror-b.example/debian/ bookworm main contrib
deb-src [arch=amd64] http://mirror-e.example/debian bookworm main  # sources too
deb http://mirror-b.example/debian-security bookworm-security main
deb [arch=amd64] http://mirror-b.example/debian bookworm-updates main
"""

SEVERAL_URIS = """\
Types: deb deb-src
URIs: http://mirror-c.example/debian
 http://mirror-d.example/debian
Suites: bookworm-updates
 bookworm
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 URIs: http://not-a-field.example/debian
 -----END PGP PUBLIC KEY BLOCK-----
"""

# Each case: the files under etc/apt, then the mirrors expected in order (None: no mirror).
CASES = {
    "deb822 only": ({"sources.list.d/debian.sources": DEBIAN_SOURCES,
                     "sources.list.d/other.sources": DISABLED_AND_FOREIGN_SOURCES,
                     "sources.list.d/old.list": "deb http://list-file.example/debian bookworm main\n",
                     "sources.list.d/debian.sources.disabled": "Types: deb\nURIs: http://gone.example/debian\nSuites: bookworm\n"},
                    ["http://mirror-a.example/debian"]),
    "one-line only": ({"sources.list": SOURCES_LIST},
                      ["http://mirror-b.example/debian/", "http://mirror-e.example/debian"]),
    "both, the list first and no mirror twice": ({"sources.list": "deb http://mirror-a.example/debian bookworm main\n"
                                                                  "deb http://mirror-b.example/debian bookworm main\n",
                                                  "sources.list.d/debian.sources": DEBIAN_SOURCES},
                                                 ["http://mirror-a.example/debian", "http://mirror-b.example/debian"]),
    "several URIs over continued lines": ({"sources.list.d/debian.sources": SEVERAL_URIS},
                                          ["http://mirror-c.example/debian", "http://mirror-d.example/debian"]),
    "no Debian mirror": ({"sources.list": "deb http://mirror-b.example/debian-security bookworm-security main\n",
                          "sources.list.d/other.sources": DISABLED_AND_FOREIGN_SOURCES},
                         None),
    "no apt configuration at all": ({}, None),
}


class DebianMirrors(unittest.TestCase):
    def test_cases(self):
        for name, (files, expected) in CASES.items():
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                os.makedirs(os.path.join(root, "etc/apt/sources.list.d"))
                for path, text in files.items():
                    with open(os.path.join(root, "etc/apt", path), "w") as file:
                        file.write(text)

                found = subprocess.run([SCRIPT, root], capture_output=True, text=True, timeout=10)

                if expected is None:
                    self.assertEqual(found.returncode, 1)
                    self.assertEqual(found.stdout, "")
                    self.assertIn("No Debian mirror is configured", found.stderr)
                    self.assertIn(os.path.join(root, "etc/apt/sources.list"), found.stderr)
                else:
                    self.assertEqual(found.returncode, 0, found.stderr)
                    self.assertEqual(found.stdout.splitlines(), expected)
                    self.assertEqual(found.stderr, "")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
