"""The real zanto in tmux: start in an empty directory, the main menu's exact texts, the ways
out (0, ALT-Z, signals, a damaged KBD.ZNT) with the user's terminal given back, the option
sources in their order, --help and the platform words, a terminal too small."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "lib"))
from tmuxlib import Pane  # noqa: E402
from zantolib import (END_MESSAGE, MAIN_MENU_ROWS, SHELL, TERMINAL_BANNER, Run,  # noqa: E402
                      bytes_read, main_menu_shown, shell_terminal_modes, start_from_shell,
                      wait_ended, wait_idle, wait_keys_handled, zanto_pid)

BUILD = sys.argv[1]
ZANTO = os.path.join(BUILD, "zanto")


def shell_answers(z):
    """The shell reads and echoes a command line again."""
    z.pane.type("echo usable")
    z.pane.keys("Enter")
    z.pane.wait_for("\nusable")


class MainMenu(unittest.TestCase):
    def test_exact_rows_and_status_line(self):
        with Run(BUILD) as z:
            z.to_main_menu()
            rows = z.pane.wait_row(25, lambda r: r.startswith("    ZANTO"), "the program's name")
            for row, text in MAIN_MENU_ROWS.items():
                self.assertEqual(rows[row - 1], text, f"row {row}")
            self.assertEqual(rows[0], "COM1 Linja: 19200 8 1 N ei kaikua SUOMI-ASCII   1:   <-->     VAX")
            z.pane.type("0")
            self.assertEqual(z.pane.exit_status(), 0)

    def test_zero_ends_and_the_shell_is_usable(self):
        with Run(BUILD, shell=SHELL) as z:
            start_from_shell(z)
            z.pane.type("0")
            rows = z.pane.wait_for("status=0")
            self.assertIn(END_MESSAGE, "\n".join(rows))
            # The terminal is back in its normal modes: the shell echoes and reads lines.
            self.assertEqual(shell_terminal_modes(z), {"icanon", "isig", "echo", "ixon"})
            shell_answers(z)

    def test_alt_z_ends_from_terminal_mode_and_from_the_menu(self):
        with Run(BUILD) as z:
            z.pane.wait_for(TERMINAL_BANNER)
            z.pane.keys("M-z")
            self.assertEqual(z.pane.exit_status(), 0)
            self.assertIn(END_MESSAGE, z.pane.text())
            self.assertNotIn("Valitse:", z.pane.text())
        with Run(BUILD) as z:
            z.to_main_menu()
            z.pane.keys("M-z")
            self.assertEqual(z.pane.exit_status(), 0)

    def test_keys_outside_the_key_set_are_ignored(self):
        with Run(BUILD) as z:
            z.to_main_menu()
            pid = zanto_pid(z.dir)
            wait_idle(pid)
            before = bytes_read(pid)
            z.pane.type("xyz9")
            z.pane.keys("Up", "F1")
            # Nothing may change, so there is no screen to wait for: the program has read the
            # four letters and the three bytes each of Up and F1 (ESC [ A or ESC O A, ESC O P)
            # and waits again.
            wait_keys_handled(pid, before + 4 + 3 + 3)
            self.assertEqual(z.pane.screen()[4], "    0 = LOPPU")
            self.assertEqual(z.pane.screen()[23], "")
            z.pane.type("0")
            self.assertEqual(z.pane.exit_status(), 0)


class WaysOut(unittest.TestCase):
    def test_sigterm_unwinds_and_gives_the_terminal_back(self):
        with Run(BUILD, shell=SHELL) as z:
            start_from_shell(z)
            os.kill(zanto_pid(z.dir), signal.SIGTERM)
            rows = z.pane.wait_for("status=0")
            self.assertIn(END_MESSAGE, "\n".join(rows))
            shell_answers(z)

    def test_a_fatal_signal_still_gives_the_terminal_back(self):
        with Run(BUILD, shell=SHELL) as z:
            start_from_shell(z)
            os.kill(zanto_pid(z.dir), signal.SIGSEGV)
            z.pane.wait_for("status=139")
            shell_answers(z)

    def test_missing_and_damaged_keyboard_files(self):
        good = open(os.path.join(BUILD, "KBD.ZNT"), "rb").read()
        with Run(BUILD, files={"KBD.ZNT": good[:-24]}) as z:
            self.assertEqual(z.pane.exit_status(), 0)
            self.assertEqual(z.pane.screen()[0], "Tiedosto KBD.ZNT on vioittunut!")
        with Run(BUILD, files={"KBD.ZNT": b"\xff" * 8}) as z:
            self.assertEqual(z.pane.exit_status(), 0)
            self.assertIn("Tiedosto KBD.ZNT on vioittunut!", z.pane.text())
        with Run(BUILD, args=["h/C:\\NOWHERE"]) as z:  # the home directory holds it no more
            self.assertEqual(z.pane.exit_status(), 0)
            self.assertIn("Tiedostoa KBD.ZNT ei ole!", z.pane.text())


class OptionSources(unittest.TestCase):
    def test_environment_then_options_file_then_command_line(self):
        files = {"ZANTO.OPT": b"b/4800 d/7\r\n+/MORE.OPT\r\n", "MORE.OPT": b"p/E e/ECHO\r\n"}
        with Run(BUILD, args=["s/2", "a/usa"], env={"ZANTO": "b/2400 d/8 s/1 K/muut"},
                 files=files) as z:
            rows = z.to_main_menu()
            self.assertEqual(rows[0], "COM1 Linja: 4800 7 2 E paikalliskaiku USA-ASCII   1:   <-->     muut")
            z.pane.type("0")
            self.assertEqual(z.pane.exit_status(), 0)


    def test_the_command_line_overrides_the_state_file(self):
        directory = tempfile.mkdtemp(prefix="zanto-e2e-state-")
        try:
            def run(args, expect_speed, notice=False):
                with Run(BUILD, args=args, cwd=directory) as z:
                    if notice:  # no state file yet
                        z.pane.wait_for("Talletus ei onnistunut!")
                        z.pane.type("x")
                    rows = z.to_main_menu()
                    self.assertTrue(rows[0].startswith(f"COM1 Linja: {expect_speed} "), rows[0])
                    z.pane.type("0")
                    self.assertEqual(z.pane.exit_status(), 0)

            run(["t2/S.DAT", "b/2400"], 2400, notice=True)
            self.assertEqual(os.path.getsize(os.path.join(directory, "S.DAT")), 10271 + 2 * 3840)
            run(["t0/S.DAT"], 2400)             # the state file's speed
            self.assertEqual(os.path.getsize(os.path.join(directory, "S.DAT")), 10271)
            run(["t/S.DAT", "9600"], 9600)      # the command line again after it
            run(["t2/", "b/1200"], 1200)        # no state file named: nothing written
            self.assertEqual(sorted(os.listdir(directory)), ["S.DAT"])
        finally:
            shutil.rmtree(directory, ignore_errors=True)


class PlatformWords(unittest.TestCase):
    def run_plain(self, *args):
        return subprocess.run([ZANTO, *args], capture_output=True, text=True, timeout=10,
                              stdin=subprocess.DEVNULL)

    def test_help_version_and_unknown_words(self):
        r = self.run_plain("--help")
        self.assertEqual(r.returncode, 0)
        self.assertIn("Käyttö: zanto", r.stdout)
        self.assertIn("--com1=LINJA", r.stdout)
        r = self.run_plain("--version")
        self.assertEqual(r.returncode, 0)
        self.assertTrue(r.stdout.startswith("ZANTO "))
        for words in (["--frobnicate"], ["--display=sdl"], ["--display=vga"], ["--drive=9"],
                      ["--com1=tcp:nohostport"]):
            r = self.run_plain(*words)
            self.assertEqual(r.returncode, 2, words)
            self.assertEqual(len(r.stderr.strip().splitlines()), 1, r.stderr)
            self.assertTrue(r.stderr.startswith("zanto: "), r.stderr)

    def test_not_a_terminal(self):
        r = self.run_plain("--com1=exec:cat")
        self.assertEqual(r.returncode, 2)
        self.assertEqual(len(r.stderr.strip().splitlines()), 1, r.stderr)


class Display(unittest.TestCase):
    def test_pc_colours_reach_the_outer_terminal_in_its_own_order(self):
        # Underline is PC attribute 01h: blue, which is ANSI colour 4 (PC 4 is red).
        host = "exec:printf '\\033[4mSININEN\\033[m \\033[7mREVERSE\\033[m\\r\\n'; sleep 100"
        with Run(BUILD, line=host, args=["a/USA"]) as z:
            z.pane.wait_for("SININEN")
            out = z.pane.styled_text()
            line = next(l for l in out.split("\n") if "SININEN" in l)
            sgr = r"(\x1b\[[0-9;]*m)*"
            self.assertRegex(line, r"\x1b\[34m" + sgr + "SININEN")
            # Reverse is 70h: black on light grey.
            self.assertRegex(line, r"\x1b\[30m" + sgr + "REVERSE")
            self.assertRegex(line, r"\x1b\[47m" + sgr + "REVERSE")
            z.pane.keys("M-z")
            self.assertEqual(z.pane.exit_status(), 0)

    def test_the_program_ends_when_its_terminal_goes_away(self):
        z = Run(BUILD)
        try:
            z.to_main_menu()
            pid = zanto_pid(z.dir)
            z.pane.close()  # the pty is gone: a hang-up, then reads that fail
            wait_ended(pid, "zanto to end without its terminal")
        finally:
            z.close()


class Keyboard(unittest.TestCase):
    # A host that shows in hex what it receives, one line for each burst (terminal mode
    # sends a byte a pass, so a key's sequence comes in pieces).
    ECHO_HEX = ("exec:stty raw -echo; exec python3 -u -c \"import os,select,sys\n"
                "buf=b''\n"
                "while True:\n"
                " r=select.select([0],[],[],0.1)[0]\n"
                " if r: buf+=os.read(0,64)\n"
                " elif buf: sys.stdout.write(' <'+buf.hex()+'>\\r\\n'); buf=b''\"")

    def test_the_default_layout_through_tmux_to_the_host(self):
        cases = [("Up", "1b5b41"), ("Down", "1b5b42"), ("Right", "1b5b43"), ("Left", "1b5b44"),
                 ("F1", "1b4f50"), ("F4", "1b4f53"), ("F5", "1b5b31377e"), ("F10", "1b5b32337e"),
                 ("Home", "1b5b317e"), ("End", "1b5b347e"), ("IC", "1b5b327e"), ("DC", "1b5b337e"),
                 ("PPage", "1b5b357e"), ("NPage", "1b5b367e"), ("BSpace", "7f"), ("Enter", "0d"),
                 ("C-a", "01"), ("C-s", "13"), ("C-q", "11"), ("C-c", "03")]
        with Run(BUILD, line=self.ECHO_HEX) as z:
            z.pane.wait_for(TERMINAL_BANNER)
            for key, sent in cases:
                z.pane.keys(key)
                z.pane.wait_for(f"<{sent}>")
            z.pane.type("ä")  # typed UTF-8 reaches the host as CP437 (84h)
            z.pane.wait_for("<84>")
            z.pane.keys("M-x")
            z.pane.wait_for("Valitse:")
            z.pane.type("0")
            self.assertEqual(z.pane.exit_status(), 0)


class UnusableTerminal(unittest.TestCase):
    def test_a_terminal_without_cursor_addressing_or_unknown(self):
        for term, text in (("dumb", "ei osaa siirtää kohdistinta"), ("nosuchterm", "ei tunneta")):
            with Pane(["env", "TERM=" + term, ZANTO, "--com1=exec:cat"]) as p:
                self.assertEqual(p.exit_status(), 2)
                self.assertIn(text, p.screen()[0])


class SmallTerminal(unittest.TestCase):
    def test_notice_until_large_enough(self):
        with Run(BUILD, width=70, height=20) as z:
            z.pane.wait_until(lambda rows: "Ikkuna on liian pieni" in "\n".join(rows) and
                              "nyt 70 x 20" in "\n".join(rows), "the notice with the size")
            z.pane.resize(80, 25)
            z.pane.wait_for(TERMINAL_BANNER)
            z.pane.keys("M-x")
            z.pane.wait_for("Valitse:")
            z.pane.resize(60, 25)
            z.pane.wait_for("nyt 60 x 25")
            z.pane.resize(100, 30)
            z.pane.wait_until(main_menu_shown, "the main menu again")
            z.pane.type("0")
            self.assertEqual(z.pane.exit_status(), 0)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[2:])
