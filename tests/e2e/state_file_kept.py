"""The real zanto in tmux and its state file: never written over a file that is not one,
written back where it was found at the start whatever directory the local file manager went
to, written when the terminal window is closed (tmux kill-session) or the login session ends
(SIGTERM, then SIGHUP), and what could not be written named on stderr once the terminal is
given back."""
import os
import shlex
import shutil
import signal
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "lib"))
from tmuxlib import Pane  # noqa: E402
from zantolib import (END_MESSAGE, TERMINAL_BANNER, Run, main_menu_shown, read,  # noqa: E402
                      wait_ended, wait_idle, wait_true, write, zanto_pid)

BUILD = os.path.abspath(sys.argv[1])
ZANTO = os.path.join(BUILD, "zanto")
RECORD = 10271
SCREEN = 3840
NOTICE = "Talletus ei onnistunut!"
SHELL = ["env", "PS1=sh> ", "bash", "--norc", "--noprofile", "-i"]


def screen_bytes(text):
    """text as the screen images of the state file hold it: character, attribute."""
    return b"".join(bytes([c, 0x07]) for c in text.encode("ascii"))


class Directory:
    """A working directory of its own for each run of a case."""

    def __enter__(self):
        self.path = tempfile.mkdtemp(prefix="zanto-e2e-state-")
        return self.path

    def __exit__(self, *exc):
        shutil.rmtree(self.path, ignore_errors=True)


def run_with_stderr(directory, args):
    """zanto in a pane whose stderr goes to a file; returns the pane and that file."""
    err = os.path.join(directory, "stderr.txt")
    command = " ".join(shlex.quote(w) for w in [ZANTO, "--com1=exec:cat", *args])
    pane = Pane(f"{command} 2>{shlex.quote(err)}", cwd=directory, env={"ZANTO": ""}, shell=True)
    return pane, err


def quit_and_read_stderr(test, pane, err):
    """ALT-Z from terminal mode: exit 0, the end message; returns the stderr lines."""
    pane.wait_for(TERMINAL_BANNER)
    pane.keys("M-z")
    test.assertEqual(pane.exit_status(), 0)
    test.assertIn(END_MESSAGE, pane.text())
    with open(err, encoding="utf-8") as f:
        return f.read().splitlines()


class NotWritten(unittest.TestCase):
    def test_a_file_that_is_not_a_state_file_is_kept_and_the_reason_told(self):
        # (what stands under the name, the option, the name the stderr line gives)
        cases = [
            ("a text file", {"NOTES.TXT": b"my notes\n"}, "t2/NOTES.TXT", "NOTES.TXT",
             "tiedosto ei ole ZANTOn tilatiedosto, eikä sitä kirjoitettu yli"),
            ("a record's size, another signature", {"BIG.DAT": b"x" * (RECORD + SCREEN)}, "t1/BIG.DAT",
             "BIG.DAT", "tiedosto ei ole ZANTOn tilatiedosto, eikä sitä kirjoitettu yli"),
            ("a directory that is not there", {}, "t2/NOSUCH\\ZANTO.TIL", "NOSUCH\\ZANTO.TIL",
             "hakemistoa ei löydy"),
        ]
        for what, files, option, name, why in cases:
            with self.subTest(what), Directory() as d:
                for n, data in files.items():
                    write(os.path.join(d, n), data)
                pane, err = run_with_stderr(d, [option])
                try:
                    pane.wait_for(NOTICE)  # no state could be taken from it
                    pane.keys("Enter")
                    lines = quit_and_read_stderr(self, pane, err)
                finally:
                    pane.close()
                where = os.path.join(d, name) if files else name
                self.assertEqual(lines, [f"zanto: tilaa ei tallennettu tiedostoon {where}: {why}"])
                for n, data in files.items():
                    self.assertEqual(read(os.path.join(d, n)), data, f"{n} is as it was")
                self.assertEqual(sorted(os.listdir(d)), sorted([*files, "stderr.txt"]))

    def test_a_state_file_is_written_silently(self):
        with Directory() as d:
            pane, err = run_with_stderr(d, ["t2/ZANTO.TIL"])
            try:
                pane.wait_for(NOTICE)
                pane.keys("Enter")
                self.assertEqual(quit_and_read_stderr(self, pane, err), [])
            finally:
                pane.close()
            self.assertEqual(os.path.getsize(os.path.join(d, "ZANTO.TIL")), RECORD + 2 * SCREEN)


class WrittenBackWhereItWasFound(unittest.TestCase):
    def test_the_local_file_manager_moves_the_program_not_the_state_file(self):
        with Directory() as d:
            os.mkdir(os.path.join(d, "sub"))
            with Run(BUILD, args=["t2/ZANTO.TIL", "b/2400"], cwd=d) as z:
                z.pane.wait_for(NOTICE)
                z.pane.keys("Enter")
                z.to_main_menu()
                z.pane.type("L")
                z.pane.wait_until(lambda rows: rows[1].startswith("Hakemisto :  C:\\")
                                  and not rows[1].endswith("\\SUB"), "the local file manager")
                z.pane.keys("M-m")
                z.pane.type("SUB\\*.*")
                z.pane.keys("Enter")
                z.pane.wait_row(2, lambda r: r.endswith("\\SUB"), "in the subdirectory")
                z.pane.keys("M-x")
                z.pane.wait_until(main_menu_shown, "the main menu")
                z.pane.type("0")
                self.assertEqual(z.pane.exit_status(), 0)
            self.assertEqual(os.listdir(os.path.join(d, "sub")), [])
            self.assertEqual(os.path.getsize(os.path.join(d, "ZANTO.TIL")), RECORD + 2 * SCREEN)
            # The next start in the first directory takes it.
            with Run(BUILD, args=["t2/ZANTO.TIL"], cwd=d) as z:
                rows = z.pane.wait_until(main_menu_shown, "the main menu of the state kept")
                self.assertTrue(rows[0].startswith("COM1 Linja: 2400 "), rows[0])
                z.pane.type("0")
                self.assertEqual(z.pane.exit_status(), 0)


class TerminalLost(unittest.TestCase):
    def typed_into_terminal_mode(self, z, marker):
        z.pane.wait_for(NOTICE)
        z.pane.keys("Enter")
        z.pane.wait_for(TERMINAL_BANNER)
        z.pane.type(marker)  # the line's cat sends it back
        z.pane.wait_for(marker)
        return zanto_pid(z.dir)

    def check_state_kept(self, directory, marker):
        path = os.path.join(directory, "ZANTO.TIL")
        wait_true(lambda: os.path.exists(path) and os.path.getsize(path) == RECORD + 2 * SCREEN,
                  "the whole state file")
        self.assertIn(screen_bytes(marker), read(path)[RECORD:])
        with Run(BUILD, args=["t2/ZANTO.TIL"], cwd=directory) as z:
            z.pane.wait_for(marker)  # the screen the window was closed on
            z.quit()

    def test_closing_the_window_writes_the_state_as_alt_z_does(self):
        with Directory() as d:
            z = Run(BUILD, args=["t2/ZANTO.TIL"], cwd=d)
            try:
                pid = self.typed_into_terminal_mode(z, "window closed here")
                wait_idle(pid)  # as a user closes it, some time after the last key
                z.pane.kill_session()  # the pty hangs up under the program and its shell
                wait_ended(pid, "zanto to end without its terminal")
            finally:
                z.close()
            self.check_state_kept(d, "window closed here")

    def test_the_end_of_a_login_session_still_lets_the_state_be_written(self):
        # A session that ends sends SIGTERM and SIGHUP to what runs in it, and the two may
        # arrive in either order; the hang-up must not count as a second request that ends
        # the program at once, nor make the SIGTERM one.
        for order in [(signal.SIGTERM, signal.SIGHUP), (signal.SIGHUP, signal.SIGTERM)]:
            with self.subTest(order=[s.name for s in order]), Directory() as d:
                z = Run(BUILD, args=["t2/ZANTO.TIL"], cwd=d, shell=SHELL)
                try:
                    z.pane.wait_for("sh>")
                    z.pane.type(z.command + "; echo status=$?")
                    z.pane.keys("Enter")
                    pid = self.typed_into_terminal_mode(z, "session ended")
                    wait_idle(pid)
                    for sig in order:
                        os.kill(pid, sig)
                    z.pane.wait_for("status=0")
                    # The terminal was still there: it is given back in its normal modes.
                    z.pane.type("echo usable")
                    z.pane.keys("Enter")
                    z.pane.wait_for("\nusable")
                finally:
                    z.close()
                self.check_state_kept(d, "session ended")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[2:])
