"""The screens in the character set of the user's locale: the real zanto on a kernel pty
whose output is read as bytes. In LANG=C every byte is ASCII (letters without their accents,
lines from the terminal's alternate set); in a Latin-1 locale the Finnish letters are
Latin-1 bytes; neither gets a UTF-8 sequence. In a UTF-8 locale the glyphs are UTF-8.
"""
import fcntl
import os
import pty
import re
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "lib"))
from tmuxlib import wait_true  # noqa: E402

BUILD = os.path.abspath(sys.argv.pop(1)) if __name__ == "__main__" else None
# The host draws a box corner, a line and a corner in DEC line drawing, then echoes keys.
HOST = "exec:printf '\\033(0lqk\\033(B\\r\\n'; exec cat"
# The same from the terminal's alternate set: shifted in, colours perhaps, then "lqk".
ALTERNATE_BOX = re.compile(rb"\x1b\(0(\x1b\[[0-9;]*m)*lqk")


class Screen:
    """zanto on a pty of 80 x 25, its output kept as bytes."""

    def __init__(self, env):
        self.dir = tempfile.mkdtemp(prefix="zanto-locale-")
        self.master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        environment = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and k != "LANG"}
        environment.update({"TERM": "xterm-256color", "ZANTO": "", "HOME": self.dir}, **env)
        self.process = subprocess.Popen([os.path.join(BUILD, "zanto"), "--com1=" + HOST], cwd=self.dir,
                                        stdin=slave, stdout=slave, stderr=slave, env=environment,
                                        start_new_session=True)
        os.close(slave)
        self.output = b""

    def wait_for(self, data, timeout=10.0):
        """data: bytes, or a compiled pattern of bytes. Ends early, without failing, when the
        pty closed."""
        found = data.search if isinstance(data, re.Pattern) else lambda out: data in out
        closed = False

        def arrived():
            nonlocal closed
            while not closed and select.select([self.master], [], [], 0)[0]:
                try:
                    self.output += os.read(self.master, 65536)
                except OSError:
                    closed = True
            return closed or found(self.output)

        wait_true(arrived, lambda: f"{data!r}; the output was:\n{self.output!r}", timeout)
        return self.output

    def keys(self, data):
        os.write(self.master, data)

    def close(self):
        self.keys(b"\x1bz")  # ALT-Z
        try:
            self.wait_for(b"ZANTO lopetettu normaalisti")
            self.process.wait(timeout=10)
        finally:
            if self.process.poll() is None:
                self.process.kill()
                self.process.wait()
            os.close(self.master)
            shutil.rmtree(self.dir, ignore_errors=True)


class Locales(unittest.TestCase):
    def through_the_menu(self, env, banner, menu_row, box=ALTERNATE_BOX):
        screen = Screen(env)
        try:
            screen.wait_for(banner)
            screen.wait_for(box)
            screen.keys(b"\x1bx")  # ALT-X
            return screen.wait_for(menu_row)
        finally:
            screen.close()

    def test_c_locale_is_ascii(self):
        out = self.through_the_menu({"LANG": "C"}, b"Paate-emulointi.  (APUA = ALT-H)",
                                    b"L = Levytiedostojen kasittely")
        self.assertEqual([b for b in out if b >= 0x80], [], "no byte above ASCII")

    def test_latin1_locale_has_latin1_letters(self):
        locales = tempfile.mkdtemp(prefix="zanto-locales-")
        try:
            made = subprocess.run(["localedef", "-i", "fi_FI", "-f", "ISO-8859-1",
                                   os.path.join(locales, "fi_FI.ISO-8859-1")], capture_output=True)
            self.assertEqual(made.returncode, 0, made.stderr)
            out = self.through_the_menu({"LOCPATH": locales, "LANG": "fi_FI.ISO-8859-1"},
                                        "Pääte-emulointi.  (APUA = ALT-H)".encode("latin-1"),
                                        "L = Levytiedostojen käsittely".encode("latin-1"))
        finally:
            shutil.rmtree(locales, ignore_errors=True)
        self.assertNotIn("ä".encode(), out, "no UTF-8 letter")

    def test_utf8_locale_is_utf8(self):
        out = self.through_the_menu({"LANG": "C.UTF-8"}, "Pääte-emulointi.  (APUA = ALT-H)".encode(),
                                    "L = Levytiedostojen käsittely".encode(), "┌─┐".encode())
        self.assertNotIn(b"\x1b(0", out, "no alternate set")


if __name__ == "__main__":
    unittest.main()
