"""The transfer screens of the real zanto in tmux, against C-Kermit as the server on an
exec: line (host type "muut"): the directory where fetched files land shown above the
name prompt, the counters as the command leaves them, the last screen of a receive cut
short by ALT-X, and a server that dies in the middle."""
import os
import random
import shutil
import signal
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "lib"))
from zantolib import Run, read, wait_file, wait_true, write  # noqa: E402

BUILD = os.path.abspath(sys.argv[1])
TIMEOUT = 60


class TransferScreens(unittest.TestCase):
    def setUp(self):
        self.top = tempfile.mkdtemp(prefix="zanto-screens-")
        self.addCleanup(shutil.rmtree, self.top, ignore_errors=True)
        self.host = os.path.join(self.top, "host")
        self.pc = os.path.join(self.top, "GETDIR")
        os.makedirs(self.host)
        os.makedirs(self.pc)
        self.pidfile = os.path.join(self.top, "pid")

    def run_zanto(self):
        line = "exec:cd '%s' && echo $$ > '%s' && exec kermit -Y -x" % (self.host, self.pidfile)
        # Names typed, the host any Kermit server.
        return Run(BUILD, ["K/muut", "N/1"], line=line, cwd=self.pc)

    def start_get(self, z, name, template=""):
        z.to_main_menu(TIMEOUT)
        z.pane.type("5")
        z.pane.answer("Haettavan tiedoston nimi?", name, TIMEOUT)
        rows = z.pane.wait_for("Tiedoston nimi levykkeellä", timeout=TIMEOUT)
        if template:
            z.pane.type(template)
        z.pane.keys("Enter")
        return rows

    def received_size(self, name):
        path = os.path.join(self.pc, name)
        return os.path.getsize(path) if os.path.exists(path) else -1

    def test_the_prompt_names_the_directory_and_the_counters_stand_at_the_end(self):
        files = {"ONE.BIN": os.urandom(3000), "TWO.BIN": os.urandom(5000)}
        for name, data in files.items():
            write(os.path.join(self.host, name), data)
        with self.run_zanto() as z:
            rows = self.start_get(z, "*.BIN")
            self.assertTrue(rows[3].startswith("Hakemisto levykkeellä   : C:\\")
                            and rows[3].endswith("\\GETDIR"), rows[3])
            self.assertTrue(rows[4].startswith("Tiedoston nimi levykkeellä  >"), rows[4])
            rows = z.pane.wait_until(lambda r: "VALMISTA TULI" in r[24], "the final message", TIMEOUT)
            self.assertEqual(rows[0], " Siirrettäviä :  1,   siirrettyjä :  2,   ei siirtynyt :  0")
            for name, data in files.items():
                wait_file(os.path.join(self.pc, name), data)

    def test_alt_x_in_a_receive_names_the_part_left_on_the_disk(self):
        write(os.path.join(self.host, "HUGE.BIN"), random.Random(5).randbytes(20 * 1024 * 1024))
        with self.run_zanto() as z:
            self.start_get(z, "HUGE.BIN")
            wait_true(lambda: self.received_size("HUGE.BIN") > 0, "the receive under way", TIMEOUT)
            z.pane.keys("M-x")
            rows = z.pane.wait_until(lambda r: "SIIRTO KESKEYTETTIIN!" in r[24], "the interrupted notice",
                                     TIMEOUT)
            self.assertEqual(rows[22], "Siirto keskeytettiin. Levylle jäi osa tiedostosta:")
            kept = self.received_size("HUGE.BIN")
            self.assertTrue(rows[23].startswith("C:\\") and
                            rows[23].endswith(f"\\GETDIR\\HUGE.BIN ({kept} tavua)"), rows[23])
            # The screen stays until ESC; then ALT-X goes on to the main menu.
            z.pane.keys("Escape")
            z.pane.wait_for("Valitse:", timeout=TIMEOUT)

    def test_a_server_that_dies_ends_the_receive_at_once(self):
        write(os.path.join(self.host, "HUGE.BIN"), random.Random(6).randbytes(20 * 1024 * 1024))
        with self.run_zanto() as z:
            # The terminal screen that comes back at the end shows the server's greeting.
            z.pane.wait_for("READY TO SERVE", timeout=TIMEOUT)
            self.start_get(z, "HUGE.BIN")
            wait_true(lambda: self.received_size("HUGE.BIN") > 100000, "the receive under way", TIMEOUT)
            os.kill(int(read(self.pidfile)), signal.SIGKILL)
            killed = time.monotonic()
            rows = z.pane.wait_until(lambda r: "EI ONNISTUNUT" in r[24], "the failure notice", TIMEOUT)
            took = time.monotonic() - killed
            self.assertLess(took, 5, "the failure comes at once, not after the time-outs")
            self.assertEqual(rows[22], "VIRHE:")
            self.assertTrue(rows[23].startswith(" Linja COM1 poikki: exec:cd ")
                            and rows[23].endswith(": komento päättyi, RETURN käynnistää uudelleen"), rows[23])
            # ESC: the final message, then terminal mode, which says it on row 25.
            z.pane.keys("Escape")
            z.pane.wait_until(lambda r: "READY TO SERVE" in "\n".join(r[:24]) and
                              r[24].startswith(" Linja COM1 poikki:") and r[24].endswith("RETURN käynnistää uudelleen"),
                              "terminal mode telling of the line", TIMEOUT)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:])
