"""Installing: `make install` into a temporary PREFIX under DESTDIR, the installed zanto
started from another directory on the installed zanto-vmshost (it finds KBD.ZNT, ATRIB.ZNT
and the sample ZANTO.OPT beside itself through the link in bin/), then `make uninstall`."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "lib"))
from tmuxlib import Pane  # noqa: E402
from zantolib import (END_MESSAGE, TERMINAL_BANNER, first_start_on_the_demo_host,  # noqa: E402
                      installed_env, main_menu_shown)

BUILD = os.path.abspath(sys.argv[1])
SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def make(*args):
    return subprocess.run(["make", "-C", SOURCE, "BUILD=" + BUILD, *args],
                          capture_output=True, text=True, timeout=300)


class Install(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.top = tempfile.mkdtemp(prefix="zanto-install-")
        cls.destdir = os.path.join(cls.top, "stage")
        cls.prefix = "/opt/zanto test"  # a blank in the path on purpose
        cls.root = cls.destdir + cls.prefix
        # `make install` builds first: that is a no-op for the build the tests run in.
        done = make("install", "PREFIX=" + cls.prefix, "DESTDIR=" + cls.destdir)
        if done.returncode != 0:
            raise AssertionError("make install failed:\n" + done.stdout + done.stderr)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.top, ignore_errors=True)

    def path(self, relative):
        return os.path.join(self.root, relative)

    def test_1_layout(self):
        for name in ["lib/zanto/zanto", "lib/zanto/KBD.ZNT", "lib/zanto/ATRIB.ZNT",
                     "lib/zanto/ZANTO.OPT", "bin/zanto-vmshost", "bin/zanto-kermit",
                     "bin/zanto-replay", "share/man/man1/zanto.1",
                     "share/man/man1/zanto-vmshost.1", "share/man/man1/zanto-kermit.1",
                     "share/man/man1/zanto-replay.1",
                     "share/zanto/demo-host/LOGIN.COM;1", "share/doc/zanto/README.md"]:
            self.assertTrue(os.path.isfile(self.path(name)), name)
        self.assertEqual(os.readlink(self.path("bin/zanto")), "../lib/zanto/zanto")
        version = subprocess.run([self.path("bin/zanto"), "--version"], capture_output=True,
                                 text=True, timeout=10)
        self.assertEqual(version.stdout.strip(), "ZANTO 0.1.0")

    def test_2_runs_from_elsewhere_on_the_installed_host(self):
        # Nothing of the build or the sources on the PATH or in the working directory.
        work = tempfile.mkdtemp(dir=self.top, prefix="work-")
        volume = tempfile.mkdtemp(dir=self.top, prefix="volume-")
        # A file fetched from the host over one of the same name: the sample's backup mask
        # keeps the old one as HELLO.BAK.
        with open(os.path.join(volume, "HELLO.TXT"), "wb") as f:
            f.write(b"from the host\n")
        with open(os.path.join(work, "HELLO.TXT"), "wb") as f:
            f.write(b"the user's own\n")
        with Pane(["zanto", "--com1=exec:zanto-vmshost --root '%s'" % volume],
                  cwd=work, env=installed_env(self.path("bin"), work)) as pane:
            rows = first_start_on_the_demo_host(pane)
            # 9600 comes from the sample ZANTO.OPT in the program's directory (the default
            # would be 19200); the key table is there too, or the program would have ended.
            self.assertTrue(rows[0].startswith("COM1 Linja: 9600 8 1 N"), rows[0])
            pane.type("5")
            pane.answer("Tiedosto  HELLO.TXT;1", timeout=60)  # picked in the host file manager
            pane.answer("Tiedoston nimi levykkeell\u00e4", timeout=60)
            pane.wait_for("VALMISTA TULI", timeout=60)
            pane.wait_for(TERMINAL_BANNER, timeout=60)
            pane.keys("M-x")
            pane.wait_until(main_menu_shown, "the main menu")
            pane.type("0")
            pane.wait_for(END_MESSAGE)
            self.assertEqual(pane.exit_status(), 0)
        # The sample's state file is written where the user started the program.
        self.assertTrue(os.path.isfile(os.path.join(work, "ZANTO.TIL")))
        for name, data in [("HELLO.TXT", b"from the host\n"), ("HELLO.BAK", b"the user's own\n")]:
            with open(os.path.join(work, name), "rb") as f:
                self.assertEqual(f.read(), data, name)

    def test_3_uninstall(self):
        done = make("uninstall", "PREFIX=" + self.prefix, "DESTDIR=" + self.destdir)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        left = []
        for here, dirs, files in os.walk(self.root):
            left += [os.path.join(here, f) for f in files]
        self.assertEqual(left, [])
        self.assertFalse(os.path.lexists(self.path("bin/zanto")))
        self.assertFalse(os.path.exists(self.path("lib/zanto")))
        self.assertFalse(os.path.exists(self.path("share/zanto")))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
