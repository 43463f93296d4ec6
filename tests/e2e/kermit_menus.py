"""Kermit from the real zanto in tmux, on the VMS-like host with C-Kermit behind its KERMIT
command: the main menu's send with names marked on the file list screen (the one that fails
stays marked), its receive with a typed name, a file of names that ends at an empty line,
terminal mode's ALT-V and ALT-Y."""
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "lib"))
from zantolib import TERMINAL_BANNER, Run, read, vmshost_line, wait_file, write  # noqa: E402

BUILD = sys.argv[1]
TIMEOUT = 60


class KermitFromTheMenus(unittest.TestCase):
    def setUp(self):
        self.host = tempfile.mkdtemp(prefix="zanto-kermit-host-")
        self.addCleanup(shutil.rmtree, self.host, ignore_errors=True)
        self.files = {"A.BIN": bytes(range(256)) * 9, "B.BIN": b"bee" * 500, "C.BIN": os.urandom(70000)}

    def run_zanto(self, args=()):
        return Run(BUILD, list(args), line=vmshost_line(BUILD, self.host), files=self.files)

    def test_marked_names_then_the_failed_one_again(self):
        with self.run_zanto() as z:
            z.to_main_menu()
            z.pane.type("3")
            z.pane.wait_for("Valitse = RETURN", timeout=TIMEOUT)
            z.pane.keys("M-v", "M-v", "M-v")  # A, B and C marked; the highlight moves on
            z.pane.keys("Home", "Enter")
            z.pane.wait_for("Siirretyn tiedoston nimi >", timeout=TIMEOUT)
            os.remove(os.path.join(z.dir, "B.BIN"))  # the second name will fail
            z.pane.keys("Enter")
            z.pane.wait_for("VALMISTA TULI", timeout=TIMEOUT)
            wait_file(os.path.join(self.host, "A.BIN"), self.files["A.BIN"])
            wait_file(os.path.join(self.host, "C.BIN"), self.files["C.BIN"])
            self.assertFalse(os.path.exists(os.path.join(self.host, "B.BIN")))
            z.pane.keys("M-x")
            z.pane.wait_for("Valitse:", timeout=TIMEOUT)
            # B.BIN is back; the list still has it marked, and only it goes.
            write(os.path.join(z.dir, "B.BIN"), self.files["B.BIN"])
            z.pane.type("3")
            z.pane.wait_for("Valitse = RETURN", timeout=TIMEOUT)
            z.pane.keys("Enter")
            z.pane.answer("Siirretyn tiedoston nimi >", timeout=TIMEOUT)
            # The counters on row 1 stand until terminal mode follows the final message.
            z.pane.wait_until(lambda rows: "VALMISTA TULI" in rows[24] and "Siirrettäviä :  1" in rows[0],
                              "the final message with one file to send", timeout=TIMEOUT)
            wait_file(os.path.join(self.host, "B.BIN"), self.files["B.BIN"])

    def test_typed_receive_and_terminal_send(self):
        write(os.path.join(self.host, "REMOTE.BIN"), os.urandom(50000))
        self.files["T.TXT"] = b"eka rivi \x84\x94\r\ntoka\r\n"
        with self.run_zanto(["m/3", "N/1"]) as z:  # names typed
            z.to_main_menu()
            z.pane.type("5")
            z.pane.answer("Haettavan tiedoston nimi?", "REMOTE.BIN", TIMEOUT)
            z.pane.answer("Tiedoston nimi levykkeellä", "GOT.BIN", TIMEOUT)
            z.pane.wait_for("VALMISTA TULI", timeout=TIMEOUT)
            wait_file(os.path.join(z.dir, "GOT.BIN"), read(os.path.join(self.host, "REMOTE.BIN")))
            # Terminal mode follows; ALT-V sends a text file with the conversion of mode 3.
            z.pane.wait_for(TERMINAL_BANNER, timeout=TIMEOUT)
            z.pane.keys("M-v")
            z.pane.answer("Valitse siirrettävä tiedosto", "T.TXT", TIMEOUT)
            wait_file(os.path.join(self.host, "T.TXT"), b"eka rivi {|\ntoka\n")

    def test_receive_picked_in_the_host_file_manager(self):
        write(os.path.join(self.host, "PICKED.BIN"), os.urandom(30000))
        with self.run_zanto() as z:  # names picked: the host file manager on a VAX host
            z.to_main_menu()
            z.pane.type("5")
            z.pane.answer("Tiedosto  PICKED.BIN;1", timeout=TIMEOUT)
            z.pane.answer("Tiedoston nimi levykkeellä", timeout=TIMEOUT)
            z.pane.wait_for("VALMISTA TULI", timeout=TIMEOUT)
            wait_file(os.path.join(z.dir, "PICKED.BIN"), read(os.path.join(self.host, "PICKED.BIN")))

    def test_file_of_names_ends_at_an_empty_line(self):
        self.files["NAMES.LST"] = b"A.BIN\r\nC.BIN X.BIN\r\n\r\nB.BIN\r\n"
        with self.run_zanto(["N/2"]) as z:
            z.to_main_menu()
            z.pane.type("3")
            z.pane.answer("nimet ker", "NAMES.LST", TIMEOUT)
            z.pane.wait_for("VALMISTA TULI", timeout=TIMEOUT)
            wait_file(os.path.join(self.host, "A.BIN"), self.files["A.BIN"])
            wait_file(os.path.join(self.host, "X.BIN"), self.files["C.BIN"])
            self.assertFalse(os.path.exists(os.path.join(self.host, "B.BIN")))

    def test_alt_y_finishes_a_server_started_by_hand(self):
        with self.run_zanto() as z:
            z.pane.wait_for(r"\n\$ *\n", timeout=TIMEOUT, regex=True)
            z.pane.type("KERMIT")
            z.pane.keys("Enter")
            z.pane.answer("C-Kermit>", "SERVER", TIMEOUT)
            z.pane.wait_for("to end server mode.", timeout=TIMEOUT)
            z.pane.keys("M-y")
            # Out of server mode, the host's Kermit prompts again.
            z.pane.wait_for(r"end server mode\.[\s\S]*C-Kermit>", timeout=TIMEOUT, regex=True)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:])
