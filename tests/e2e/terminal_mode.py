"""Terminal mode end to end: the real zanto in tmux on the VMS-like host and on small shell
hosts: typing at DCL, local echo and local mode, scrolling back, help, the settings menu,
and the state file carried from one run to the next."""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from tmuxlib import Pane  # noqa: E402

BUILD = os.path.abspath(sys.argv[1])
ZANTO = os.path.join(BUILD, "zanto")
VMSHOST = os.path.join(BUILD, "zanto-vmshost")
BANNER = "Pääte-emulointi.  (APUA = ALT-H)"
PROMPT = r"(?m)^\$$"


# Every session made, to be closed and its directory removed however its test ended.
SESSIONS = []


class Session:
    """A fresh working directory with zanto on a host line."""

    def __init__(self, line=None, options=(), workdir=None):
        self.workdir = workdir or tempfile.mkdtemp(prefix="zanto-term-")
        if line is None:
            root = os.path.join(self.workdir, "host")
            os.makedirs(root, exist_ok=True)
            line = f"exec:{VMSHOST} --root {root}"
        self.pane = Pane([ZANTO, f"--com1={line}", *options], cwd=self.workdir)
        SESSIONS.append(self)

    def row(self, y):
        rows = self.pane.screen()
        return rows[y - 1] if y - 1 < len(rows) else ""

    def colours(self):
        return self.pane._tmux("capture-pane", "-p", "-e", "-t", "0").stdout

    def quit(self):
        self.pane.keys("M-z")
        assert self.pane.exit_status() == 0
        self.pane.close()


def test_dcl_command_and_banner():
    s = Session()
    p = s.pane
    p.wait_for(BANNER)
    p.wait_for(PROMPT, regex=True)
    p.type("SHOW DEFAULT")
    p.keys("Enter")
    # The Finnish 7-bit set (a/SUOMI, the default) shows the brackets as its letters.
    p.wait_for("DUA0:ÄUSERÅ")
    assert BANNER not in s.row(25), "the first key sent drops the banner"
    s.quit()


def test_local_mode_and_local_echo():
    # A host that echoes nothing: what shows is our own echo.
    s = Session(line="exec:stty raw -echo; exec cat > /dev/null")
    p = s.pane
    p.wait_for(BANNER)
    p.type("q")
    p.wait_gone(BANNER)
    assert "q" not in s.row(1), "no echo by default (e/NOECHO)"
    p.keys("M-l")
    p.wait_for("LOCAL")
    p.type("abc")
    p.wait_for("abc")
    p.keys("M-l")
    p.wait_gone("LOCAL")
    # The settings menu's 5 turns local echo on.
    p.keys("M-x")
    p.wait_for("Valitse:")
    p.type("2")
    p.wait_for("ei kaikua")
    p.type("5")
    p.wait_for("(paikalliskaiku)")
    p.type("0")
    p.wait_for("0 = LOPPU")
    p.type("1")
    p.wait_for(BANNER)
    p.type("xyz")
    p.wait_for("abcxyz")
    s.quit()


def test_scrolling_back_and_forward():
    s = Session(line="exec:seq -f 'LINE %g' 1 100; exec sleep 100000")
    p = s.pane
    p.wait_for("LINE 100")
    assert s.row(1) == "LINE 78"
    p.keys("C-PageUp")
    p.wait_for(" P:  1 ")
    assert s.row(1) == "LINE 54" and s.row(24) == "LINE 77"
    p.keys("C-PageUp")
    p.wait_for(" P:  2 ")
    assert s.row(1) == "LINE 30"
    p.keys("C-Right")
    p.wait_for(" P:  1 ")  # 47 lines back
    assert s.row(1) == "LINE 31"
    p.keys("C-End")
    p.wait_for(" P:  0 ")
    assert s.row(1) == "LINE 78" and s.row(23) == "LINE 100"
    p.keys("M-q")
    p.wait_gone(" P:")
    s.quit()


def test_help_screen():
    s = Session()
    p = s.pane
    p.wait_for(PROMPT, regex=True)
    p.keys("M-h")
    p.wait_for("ALT-B  =  lähetä BREAK               ALT-C = sulje tiedosto (W/R)")
    assert "ALT-X  =  PÄÄVALINTAAN" in p.text()
    p.keys("M-h")  # ALT-H again keeps the help
    p.keys("M-q")
    p.wait_gone("PÄÄVALINTAAN")
    p.wait_for(PROMPT, regex=True)
    s.quit()


def test_settings_speed_and_background():
    s = Session()
    p = s.pane
    p.wait_for(PROMPT, regex=True)
    p.keys("M-x")
    p.wait_for("0 = LOPPU")
    assert "Linja: 19200 8 1 N" in s.row(1)
    p.type("2")
    p.wait_for("1 = linjanopeus            (19200)")
    p.type("1")
    p.wait_for("(110)")
    p.type("1")
    p.wait_for("(150)")
    before = s.colours()
    p.type("8")
    p.wait_for("9 = talletettavia ruutuja")
    deadline_colours = s.colours()
    assert deadline_colours != before, "the background key changes the attributes"
    p.type("0")
    p.wait_for("0 = LOPPU")
    assert "Linja: 150 8 1 N" in s.row(1)
    s.quit()


def test_debug_terminals():
    s = Session()
    p = s.pane
    p.wait_for(PROMPT, regex=True)
    p.keys("M-x")
    p.wait_for("0 = LOPPU")
    p.type("D")
    p.wait_for("Valitse debug-päätteen tyyppi:")
    p.type("H")
    p.wait_for("HEXDUMP " + BANNER)
    p.type("ab")
    p.wait_for("61  62")  # the host's echo, as hex
    assert "HEXDUMP " + BANNER in s.row(25), "a debug terminal keeps its banner"
    p.keys("M-x")
    p.wait_for("0 = LOPPU")
    p.type("D")
    p.wait_for("T = Teletype pääte")
    p.type("C")
    p.wait_for("Näytä CTLR-koodit " + BANNER)
    p.keys("Enter")
    # The host's CR LF, then a new line; the Finnish set (a/SUOMI) shows the caret as Ü.
    rows = p.wait_for("ÜMÜJ")
    assert any(r.endswith("ÜMÜJ") for r in rows)
    s.quit()


def test_state_file_across_two_runs():
    workdir = tempfile.mkdtemp(prefix="zanto-state-")
    root = os.path.join(workdir, "host")
    os.makedirs(root)
    line = f"exec:{VMSHOST} --root {root}"
    s = Session(line=line, options=["t2/STATE.DAT", "a/USA"], workdir=workdir)
    p = s.pane
    p.wait_for("Talletus ei onnistunut!")  # no state file yet
    p.keys("Space")
    p.wait_for(PROMPT, regex=True)
    p.type("SHOW DEFAULT")
    p.keys("Enter")
    p.wait_for("DUA0:[USER]")
    p.keys("M-x")
    p.wait_for("0 = LOPPU")
    p.type("0")
    assert p.exit_status() == 0
    p.close()
    state = os.path.join(workdir, "STATE.DAT")
    assert os.path.getsize(state) == 10271 + 2 * 3840
    with open(state, "rb") as f:
        data = f.read()
    assert data[9496] == 16 and data[9497:9513] == b"ZANTO parametrit"

    s = Session(line=line, options=["t2/STATE.DAT", "a/USA"], workdir=workdir)
    p = s.pane
    rows = p.wait_for("DUA0:[USER]")
    assert any(r.startswith("$ SHOW DEFAULT") for r in rows), "the last screen is back"
    assert "Talletus" not in p.text()
    s.quit()


def main():
    try:
        for name, test in sorted(globals().items()):
            if name.startswith("test_") and callable(test):
                print(name, flush=True)
                test()
    finally:
        for s in SESSIONS:
            s.pane.close()
            shutil.rmtree(s.workdir, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
