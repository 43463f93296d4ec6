"""Terminal mode end to end: the real zanto in tmux on the VMS-like host and on small shell
hosts: typing at DCL, local echo and local mode, scrolling back, help, the settings menu,
and the state file carried from one run to the next."""
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from zantolib import DCL_PROMPT, Run, TERMINAL_BANNER as BANNER, VmsRun, wait_true  # noqa: E402

BUILD = os.path.abspath(sys.argv[1])


def joined(rows):
    return "\n".join(rows)


class TerminalMode(unittest.TestCase):
    def start(self, run):
        self.addCleanup(run.close)
        return run

    def at_dcl_prompt(self):
        """zanto on zanto-vmshost in terminal mode, the prompt shown: the run and its pane."""
        z = self.start(VmsRun(BUILD))
        z.at_dcl_prompt()
        return z, z.pane

    def test_dcl_command_and_banner(self):
        z, p = self.at_dcl_prompt()
        p.type("SHOW DEFAULT")
        p.keys("Enter")
        # The Finnish 7-bit set (a/SUOMI, the default) shows the brackets as its letters.
        p.wait_until(lambda rows: "DUA0:ÄUSERÅ" in joined(rows) and BANNER not in rows[24],
                     "the answer, and row 25 without the banner: the first key sent drops it")
        z.quit()

    def test_eight_bit_letters_are_line_drawing_until_alt_i(self):
        # A host that answers each line with Latin-1 "ä" and "ê" (E4h, EAh) between brackets.
        host = "exec:stty -echo; while read l; do printf '<\\344\\352>\\r\\n'; done"
        z = self.start(Run(BUILD, line=host, args=["a/USA"]))
        p = z.pane
        p.wait_for(BANNER)
        p.keys("Enter")
        p.wait_for("<")  # G1 is DEC line drawing at a first start: EAh is its corner piece
        p.wait_until(lambda rows: any(r.startswith("<") and r.endswith("┘>") for r in rows),
                     "the corner for EAh")
        p.keys("M-i")  # the reset puts DEC's supplemental set into G1
        p.keys("Enter")
        p.wait_until(lambda rows: "<äê>" in joined(rows), "the letters after ALT-I")
        z.quit()

    def test_local_mode_and_local_echo(self):
        # A host that echoes nothing: what shows is our own echo. Its pty echoes until its
        # stty has run, so keys wait for the host's word that it has.
        z = self.start(Run(BUILD, line="exec:stty raw -echo; printf READY; exec cat > /dev/null"))
        p = z.pane
        p.wait_for(BANNER)
        p.wait_for("READY")
        p.type("q")
        p.wait_gone(BANNER)
        self.assertNotIn("q", p.row(1), "no echo by default (e/NOECHO)")
        p.keys("M-l")
        p.wait_for("LOCAL")
        p.type("abc")
        p.wait_for("abc")
        p.keys("M-l")
        p.wait_gone("LOCAL")
        # The settings menu's 5 turns local echo on (the main menu's row 1 says "ei kaikua"
        # too: wait for the settings row).
        p.keys("M-x")
        p.wait_for("0 = LOPPU")
        p.type("2")
        p.wait_for("5 = paikalliskaiku         (ei kaikua)")
        p.type("5")
        p.wait_for("5 = paikalliskaiku         (paikalliskaiku)")
        p.type("0")
        p.wait_for("0 = LOPPU")
        p.type("1")
        p.wait_for(BANNER)
        p.type("xyz")
        p.wait_for("abcxyz")
        z.quit()

    def test_scrolling_back_and_forward(self):
        z = self.start(Run(BUILD, line="exec:seq -f 'LINE %g' 1 100; exec sleep 100000"))
        p = z.pane

        def page(marker, rows_shown, what):
            """Waits for row 25's page marker with the rows {y: text} it goes with."""
            return p.wait_until(lambda rows: marker in rows[24] and
                                all(rows[y - 1] == text for y, text in rows_shown.items()), what)

        p.wait_until(lambda rows: "LINE 100" in joined(rows) and rows[0] == "LINE 78", "the last 23 lines")
        p.keys("C-PageUp")
        page(" P:  1 ", {1: "LINE 54", 24: "LINE 77"}, "a page back")
        p.keys("C-PageUp")
        page(" P:  2 ", {1: "LINE 30"}, "two pages back")
        p.keys("C-Right")
        page(" P:  1 ", {1: "LINE 31"}, "47 lines back")
        p.keys("C-End")
        page(" P:  0 ", {1: "LINE 78", 23: "LINE 100"}, "the end again")
        p.keys("M-q")
        p.wait_gone(" P:")
        z.quit()

    def test_help_screen(self):
        z, p = self.at_dcl_prompt()
        p.keys("M-h")
        p.wait_until(lambda rows: "ALT-B  =  lähetä BREAK               ALT-C = sulje tiedosto (W/R)"
                     in joined(rows) and "ALT-X  =  PÄÄVALINTAAN" in joined(rows), "the whole help")
        p.keys("M-h")  # ALT-H again keeps the help
        p.keys("M-q")
        p.wait_gone("PÄÄVALINTAAN")
        p.wait_for(DCL_PROMPT, regex=True)
        z.quit()

    def test_settings_speed_and_background(self):
        z, p = self.at_dcl_prompt()

        def main_menu_says(line):
            p.wait_until(lambda rows: "0 = LOPPU" in joined(rows) and line in rows[0],
                         f"the main menu with {line!r} on row 1")

        p.keys("M-x")
        main_menu_says("Linja: 19200 8 1 N")
        p.type("2")
        p.wait_for("1 = linjanopeus            (19200)")
        for speed in ("38400", "57600", "115200"):
            p.type("1")
            p.wait_for(f"1 = linjanopeus            ({speed})")
        before = p.styled_text()
        p.type("8")
        wait_true(lambda: p.styled_text() != before, "the background key to change the attributes")
        p.type("0")
        main_menu_says("Linja: 115200 8 1 N")
        z.quit()

    def test_debug_terminals(self):
        z, p = self.at_dcl_prompt()
        p.keys("M-x")
        p.wait_for("0 = LOPPU")
        p.type("D")
        p.wait_for("Valitse debug-päätteen tyyppi:")
        p.type("H")
        p.wait_for("HEXDUMP " + BANNER)
        p.type("ab")
        p.wait_until(lambda rows: "61  62" in joined(rows) and "HEXDUMP " + BANNER in rows[24],
                     "the host's echo as hex, and the banner kept on row 25")
        p.keys("M-x")
        p.wait_for("0 = LOPPU")
        p.type("D")
        p.wait_for("T = Teletype pääte")
        p.type("C")
        p.wait_for("Näytä CTLR-koodit " + BANNER)
        p.keys("Enter")
        # The host's CR LF, then a new line; the Finnish set (a/SUOMI) shows the caret as Ü.
        p.wait_until(lambda rows: any(r.endswith("ÜMÜJ") for r in rows), "a row ending in ÜMÜJ")
        z.quit()

    def test_state_file_across_two_runs(self):
        workdir = tempfile.mkdtemp(prefix="zanto-state-")
        self.addCleanup(shutil.rmtree, workdir, ignore_errors=True)
        options = ["t2/STATE.DAT", "a/USA"]
        z = self.start(VmsRun(BUILD, options, cwd=workdir))
        p = z.pane
        p.wait_for("Talletus ei onnistunut!")  # no state file yet
        p.keys("Space")
        p.wait_for(DCL_PROMPT, regex=True)
        p.type("SHOW DEFAULT")
        p.keys("Enter")
        p.wait_for("DUA0:[USER]")
        p.keys("M-x")
        p.wait_for("0 = LOPPU")
        z.quit("0")
        state = os.path.join(workdir, "STATE.DAT")
        self.assertEqual(os.path.getsize(state), 10271 + 2 * 3840)
        with open(state, "rb") as f:
            data = f.read()
        self.assertTrue(data[9496] == 16 and data[9497:9513] == b"ZANTO parametrit")

        z = self.start(VmsRun(BUILD, options, cwd=workdir))
        p = z.pane
        p.wait_until(lambda rows: "DUA0:[USER]" in joined(rows) and
                     any(r.startswith("$ SHOW DEFAULT") for r in rows), "the last screen back")
        self.assertNotIn("Talletus", p.text())
        z.quit()


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:])
