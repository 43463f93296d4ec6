"""Capture and upload end to end: the real zanto in tmux on the VMS-like host. ALT-W keeps
what a TYPE sends, byte for byte; ALT-M sends a macro file of DCL commands that the host
runs; the send file goes on where it stopped after the program is started again."""
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from zantolib import DCL_PROMPT, VmsRun, read, wait_true, write  # noqa: E402

BUILD = os.path.abspath(sys.argv[1])


class Session(VmsRun):
    """zanto on zanto-vmshost, in a working directory of its own with the host's disk in
    host/ beside it."""

    def flag(self, column):
        row = self.pane.row(25)
        return row[column - 1] if len(row) >= column else " "

    def wait_flag(self, column, char):
        wait_true(lambda: self.flag(column) == char,
                  lambda: f"row 25 column {column} to be {char!r}:\n{self.pane.text()}")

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


class CaptureAndUpload(unittest.TestCase):
    def start(self, session):
        self.addCleanup(session.close)
        return session

    def workdir(self):
        workdir = tempfile.mkdtemp(prefix="zanto-capture-")
        self.addCleanup(shutil.rmtree, workdir, ignore_errors=True)
        return workdir

    def test_alt_w_keeps_a_type_byte_for_byte(self):
        lines = [f"line {i:03}: the quick brown fox {{}} [] | \\ ~ @ `\tend" for i in range(1, 301)]
        text = "\n".join(lines) + "\n"
        s = self.start(Session(BUILD))
        s.host_file("NOTES.TXT", text)
        p = s.pane
        s.at_dcl_prompt()
        s.open_file("M-w", "Tiedosto:  >", "CAPTURE.LOG", "Valitse: 1 = kaikki 2 = sama kuin näyttöön", "1")
        s.wait_flag(74, "W")
        p.type("TYPE NOTES.TXT")
        p.keys("Enter")
        p.wait_for("line 300:")
        p.wait_for(DCL_PROMPT, regex=True)
        p.keys("M-w")
        s.wait_flag(74, " ")
        captured = read(s.path("CAPTURE.LOG"))
        sent = text.replace("\n", "\r\n").encode()
        start = captured.index(b"TYPE NOTES.TXT\r\n") + len(b"TYPE NOTES.TXT\r\n")
        self.assertEqual(captured[start:start + len(sent)], sent, "the TYPE is kept as the host sent it")
        # Writing is off: what comes now stays out of the file.
        p.type("SHOW DEFAULT")
        p.keys("Enter")
        p.wait_for("DUA0:")
        self.assertEqual(read(s.path("CAPTURE.LOG")), captured)
        s.quit()

    def test_alt_m_sends_dcl_commands_that_the_host_runs(self):
        s = self.start(Session(BUILD))
        s.host_file("NOTES.TXT", "notes\n")
        write(s.path("MAKE.COM"), b"COPY NOTES.TXT COPY1.TXT\r\nRENAME COPY1.TXT DONE.TXT\r\nDIRECTORY\r\n")
        p = s.pane
        s.at_dcl_prompt()
        # Each line waits for the host's LF, the end of its echo.
        s.send_macro("MAKE.COM", "3")
        p.wait_until(lambda rows: "DONE.TXT;1" in "\n".join(rows) and "Total of 2 files" in "\n".join(rows),
                     "the DIRECTORY after the COPY and the RENAME")
        self.assertTrue(os.path.exists(os.path.join(s.root, "DONE.TXT;1")))
        s.wait_flag(73, " ")
        s.quit()

    def test_send_file_goes_on_after_a_restart(self):
        workdir = self.workdir()
        write(os.path.join(workdir, "TWO.COM"), b"SHOW DEFAULT\r\nCOPY NOTES.TXT AGAIN.TXT\r\n")
        s = self.start(Session(BUILD, ["t2/STATE.DAT"], cwd=workdir))
        s.host_file("NOTES.TXT", "notes\n")
        p = s.pane
        p.wait_for("Talletus ei onnistunut!")  # no state file yet
        p.keys("Space")
        s.at_dcl_prompt()
        # Line by line: the first line goes, the second waits for ALT-R.
        s.send_macro("TWO.COM", "1")
        p.wait_for("DUA0:")
        s.quit()
        self.assertFalse(os.path.exists(os.path.join(s.root, "AGAIN.TXT;1")))

        # The last screen comes back from the state file; the new host greets below it.
        s = self.start(Session(BUILD, ["t2/STATE.DAT"], cwd=workdir))
        p = s.pane
        p.wait_for(r"(?s)Welcome.*Welcome.*\n\$", regex=True)
        s.wait_flag(73, " ")
        p.keys("M-r")
        p.wait_for("COPY NOTES.TXT AGAIN.TXT")
        wait_true(lambda: os.path.exists(os.path.join(s.root, "AGAIN.TXT;1")), p.text)
        s.quit()

    def test_host_prints_through_the_printer_controller_and_alt_d_dumps(self):
        workdir = self.workdir()
        printer = os.path.join(workdir, "printer.out")
        s = self.start(Session(BUILD, [f"--lpt1={printer}"], cwd=workdir))
        s.host_file("REPORT.TXT", "before\n\x1b[5iFOR THE PRINTER\n\x1b[4iafter\n")
        p = s.pane
        s.at_dcl_prompt()
        p.type("TYPE REPORT.TXT")
        p.keys("Enter")
        # The whole screen is compared with the dump below: the host's prompt is on it.
        p.wait_until(lambda rows: "after" in rows and "$" in rows, "the TYPE's end and the prompt")
        self.assertNotIn("FOR THE PRINTER", p.text(), "the printer controller's text is not shown")
        printed = lambda: read(printer) if os.path.exists(printer) else b""  # noqa: E731
        wait_true(lambda: printed() == b"FOR THE PRINTER\r\n", lambda: f"the printer; it got {printed()!r}")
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
        dump = lambda: read(s.path("SCREEN.TXT"))  # noqa: E731
        wait_true(lambda: dump().count(b"\r\n") == 24, lambda: repr(dump()))
        # The screen's characters, trailing blanks removed, in the PC's code page.
        self.assertEqual(dump().decode("cp437").split("\r\n")[:24], rows)
        s.quit()


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:])
