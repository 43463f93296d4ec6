"""Capture and upload end to end: the real zanto in tmux on the VMS-like host. ALT-W keeps
what a TYPE sends, byte for byte; ALT-M sends a macro file of DCL commands that the host
runs; the send file goes on where it stopped after the program is started again."""
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from tmuxlib import Pane  # noqa: E402

BUILD = os.path.abspath(sys.argv[1])
ZANTO = os.path.join(BUILD, "zanto")
VMSHOST = os.path.join(BUILD, "zanto-vmshost")
BANNER = "Pääte-emulointi.  (APUA = ALT-H)"
PROMPT = r"(?m)^\$$"


def wait_until(condition, message, timeout=10.0):
    deadline = time.monotonic() + timeout
    while not condition():
        assert time.monotonic() < deadline, message()
        time.sleep(0.02)


# Every session, so that a failing test leaves no program running and no directory behind.
SESSIONS = []


class Session:
    """zanto on zanto-vmshost, in a working directory of its own with the host's disk in
    host/ beside it."""

    def __init__(self, workdir=None, options=()):
        SESSIONS.append(self)
        self.workdir = workdir or tempfile.mkdtemp(prefix="zanto-capture-")
        self.root = os.path.join(self.workdir, "host")
        os.makedirs(self.root, exist_ok=True)
        line = f"exec:{VMSHOST} --root {self.root}"
        self.pane = Pane([ZANTO, f"--com1={line}", *options], cwd=self.workdir)

    def path(self, name):
        return os.path.join(self.workdir, name)

    def row25(self):
        rows = self.pane.screen()
        return rows[24] if len(rows) > 24 else ""

    def flag(self, column):
        row = self.row25()
        return row[column - 1] if len(row) >= column else " "

    def wait_flag(self, column, char):
        wait_until(lambda: self.flag(column) == char,
                   lambda: f"row 25 column {column} is not {char!r}:\n{self.pane.text()}")

    def host_file(self, name, text):
        with open(os.path.join(self.root, name), "w") as f:
            f.write(text)

    def at_dcl_prompt(self):
        self.pane.wait_for(BANNER)
        self.pane.wait_for(PROMPT, regex=True)

    def open_file(self, command, prompt, name, choices, choice):
        """An ALT command's name prompt and its choice of mode."""
        p = self.pane
        p.keys(command)
        p.wait_for(prompt)
        p.type(name)
        p.keys("Enter")
        p.wait_for(choices)
        p.type(choice)

    def send_macro(self, name, mode):
        self.open_file("M-m", "Valitse lähetettävä makrotiedosto! >", name,
                       "Valitse: 1 = riveittäin 2 = kaikki kerralla 3 = pysähdy CR jatka LF", mode)

    def quit(self):
        self.pane.keys("M-z")
        assert self.pane.exit_status() == 0
        self.pane.close()

    def remove(self):
        shutil.rmtree(self.workdir, ignore_errors=True)


def test_alt_w_keeps_a_type_byte_for_byte():
    lines = [f"line {i:03}: the quick brown fox {{}} [] | \\ ~ @ `\tend" for i in range(1, 301)]
    text = "\n".join(lines) + "\n"
    s = Session()
    s.host_file("NOTES.TXT", text)
    p = s.pane
    s.at_dcl_prompt()
    s.open_file("M-w", "Tiedosto:  >", "CAPTURE.LOG", "Valitse: 1 = kaikki 2 = sama kuin näyttöön", "1")
    s.wait_flag(74, "W")
    p.type("TYPE NOTES.TXT")
    p.keys("Enter")
    p.wait_for("line 300:")
    p.wait_for(PROMPT, regex=True)
    p.keys("M-w")
    s.wait_flag(74, " ")
    with open(s.path("CAPTURE.LOG"), "rb") as f:
        captured = f.read()
    sent = text.replace("\n", "\r\n").encode()
    start = captured.index(b"TYPE NOTES.TXT\r\n") + len(b"TYPE NOTES.TXT\r\n")
    assert captured[start:start + len(sent)] == sent, "the TYPE is kept as the host sent it"
    # Writing is off: what comes now stays out of the file.
    p.type("SHOW DEFAULT")
    p.keys("Enter")
    p.wait_for("DUA0:")
    with open(s.path("CAPTURE.LOG"), "rb") as f:
        assert f.read() == captured
    s.quit()
    s.remove()


def test_alt_m_sends_dcl_commands_that_the_host_runs():
    s = Session()
    s.host_file("NOTES.TXT", "notes\n")
    with open(s.path("MAKE.COM"), "wb") as f:
        f.write(b"COPY NOTES.TXT COPY1.TXT\r\nRENAME COPY1.TXT DONE.TXT\r\nDIRECTORY\r\n")
    p = s.pane
    s.at_dcl_prompt()
    # Each line waits for the host's LF, the end of its echo.
    s.send_macro("MAKE.COM", "3")
    p.wait_for("DONE.TXT;1")
    p.wait_for("Total of 2 files")
    assert os.path.exists(os.path.join(s.root, "DONE.TXT;1"))
    s.wait_flag(73, " ")
    s.quit()
    s.remove()


def test_send_file_goes_on_after_a_restart():
    workdir = tempfile.mkdtemp(prefix="zanto-capture-")
    with open(os.path.join(workdir, "TWO.COM"), "wb") as f:
        f.write(b"SHOW DEFAULT\r\nCOPY NOTES.TXT AGAIN.TXT\r\n")
    s = Session(workdir=workdir, options=["t2/STATE.DAT"])
    s.host_file("NOTES.TXT", "notes\n")
    p = s.pane
    p.wait_for("Talletus ei onnistunut!")  # no state file yet
    p.keys("Space")
    s.at_dcl_prompt()
    # Line by line: the first line goes, the second waits for ALT-R.
    s.send_macro("TWO.COM", "1")
    p.wait_for("DUA0:")
    s.quit()
    assert not os.path.exists(os.path.join(s.root, "AGAIN.TXT;1"))

    # The last screen comes back from the state file; the new host greets below it.
    s = Session(workdir=workdir, options=["t2/STATE.DAT"])
    p = s.pane
    p.wait_for(r"(?s)Welcome.*Welcome.*\n\$", regex=True)
    s.wait_flag(73, " ")
    p.keys("M-r")
    p.wait_for("COPY NOTES.TXT AGAIN.TXT")
    wait_until(lambda: os.path.exists(os.path.join(s.root, "AGAIN.TXT;1")), p.text)
    s.quit()
    s.remove()


def test_host_prints_through_the_printer_controller_and_alt_d_dumps():
    workdir = tempfile.mkdtemp(prefix="zanto-capture-")
    printer = os.path.join(workdir, "printer.out")
    s = Session(workdir=workdir, options=[f"--lpt1={printer}"])
    s.host_file("REPORT.TXT", "before\n\x1b[5iFOR THE PRINTER\n\x1b[4iafter\n")
    p = s.pane
    s.at_dcl_prompt()
    p.type("TYPE REPORT.TXT")
    p.keys("Enter")
    p.wait_for("after")
    assert "FOR THE PRINTER" not in p.text(), "the printer controller's text is not shown"
    printed = lambda: open(printer, "rb").read() if os.path.exists(printer) else b""  # noqa: E731
    wait_until(lambda: printed() == b"FOR THE PRINTER\r\n", lambda: f"printer got {printed()!r}")
    # ALT-O with the W key opens the capture file without writing; ALT-D dumps the screen.
    p.keys("M-o")
    p.wait_for(" Avaa (W/R) ?")
    p.type("w")
    p.wait_for("Tiedosto:  >")
    p.type("SCREEN.TXT")
    p.keys("Enter")
    p.wait_for("Valitse: 1 = kaikki")
    p.type("2")
    p.wait_gone("Valitse")
    rows = p.screen()[:24]
    p.keys("M-d")
    dump = lambda: open(s.path("SCREEN.TXT"), "rb").read()  # noqa: E731
    wait_until(lambda: dump().count(b"\r\n") == 24, lambda: repr(dump()))
    # The screen's characters, trailing blanks removed, in the PC's code page.
    assert dump().decode("cp437").split("\r\n")[:24] == rows, (dump(), rows)
    s.quit()
    s.remove()


def main():
    try:
        for name, test in sorted(globals().items()):
            if name.startswith("test_") and callable(test):
                print(name, flush=True)
                test()
    finally:
        for s in SESSIONS:
            s.pane.close()
            s.remove()
    print("ok")


if __name__ == "__main__":
    main()
