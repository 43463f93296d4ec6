"""The Debian package: cpack builds it from the build directory as `make deb` does, lintian
finds no error in it, its control file declares the libraries the programs need, and the
tree unpacked with dpkg-deb -x into a scratch directory runs: zanto started from another
directory on the unpacked zanto-vmshost and its demo volume."""
import glob
import gzip
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "lib"))
from tmuxlib import Pane  # noqa: E402
from zantolib import (END_MESSAGE, first_start_on_the_demo_host, installed_env,  # noqa: E402
                      main_menu_shown)

BUILD = os.path.abspath(sys.argv[1])


def run(*command, **options):
    return subprocess.run(command, capture_output=True, text=True, timeout=300, **options)


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.top = tempfile.mkdtemp(prefix="zanto-deb-")
        made = run("cpack", "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"),
                   "-B", cls.top)
        debs = glob.glob(os.path.join(cls.top, "zanto_*.deb"))
        if made.returncode != 0 or len(debs) != 1:
            raise AssertionError("cpack failed:\n" + made.stdout + made.stderr)
        cls.deb = debs[0]
        cls.root = os.path.join(cls.top, "root")
        unpacked = run("dpkg-deb", "-x", cls.deb, cls.root)
        if unpacked.returncode != 0:
            raise AssertionError(unpacked.stderr)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.top, ignore_errors=True)

    def path(self, relative):
        return os.path.join(self.root, "usr", relative)

    def test_1_contents_and_control(self):
        for name in ["lib/zanto/zanto", "lib/zanto/KBD.ZNT", "lib/zanto/ATRIB.ZNT",
                     "lib/zanto/ZANTO.OPT", "bin/zanto-vmshost", "bin/zanto-kermit",
                     "bin/zanto-replay", "share/zanto/demo-host/LOGIN.COM;1",
                     "share/man/man1/zanto.1.gz", "share/man/man1/zanto-kermit.1.gz",
                     "share/man/man1/zanto-vmshost.1.gz", "share/man/man1/zanto-replay.1.gz",
                     "share/applications/zanto.desktop",
                     "share/icons/hicolor/scalable/apps/zanto.svg", "share/doc/zanto/copyright",
                     "share/doc/zanto/changelog.gz", "share/doc/zanto/README.md"]:
            self.assertTrue(os.path.isfile(self.path(name)), name)
        self.assertEqual(os.readlink(self.path("bin/zanto")), "../lib/zanto/zanto")
        with gzip.open(self.path("share/man/man1/zanto.1.gz"), "rt") as page:
            self.assertIn(".TH ZANTO", page.read())
        with open(self.path("share/applications/zanto.desktop")) as entry:
            self.assertIn("Exec=zanto --display=sdl\n", entry.read())
        depends = run("dpkg-deb", "-f", self.deb, "Depends").stdout
        for library in ["libncursesw6", "libsdl2-2.0-0", "libsdl2-ttf-2.0-0", "libpng16-16", "libc6"]:
            self.assertIn(library, depends)

    def test_2_lintian_finds_no_error(self):
        checked = run("lintian", "--fail-on", "error", self.deb)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        self.assertNotIn("\nE: ", "\n" + checked.stdout)

    def test_3_the_unpacked_program_runs_from_elsewhere(self):
        work = tempfile.mkdtemp(dir=self.top, prefix="work-")
        # A file only the unpacked demo volume has: the host must take its tree from there.
        with open(self.path("share/zanto/demo-host/UNPACKED.TXT;1"), "wb") as f:
            f.write(b"from the package\r\n")
        with Pane(["zanto", "--com1=exec:zanto-vmshost"], cwd=work,
                  env=installed_env(self.path("bin"), work)) as pane:
            rows = first_start_on_the_demo_host(pane)
            self.assertTrue(rows[0].startswith("COM1 Linja: 9600 8 1 N"), rows[0])
            pane.keys("V")
            pane.wait_for("UNPACKED.TXT;1")
            pane.keys("M-x")
            pane.wait_until(main_menu_shown, "the main menu again")
            pane.type("0")
            pane.wait_for(END_MESSAGE)
            self.assertEqual(pane.exit_status(), 0)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
