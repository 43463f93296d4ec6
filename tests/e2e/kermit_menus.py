"""Kermit from the real zanto in tmux, on the VMS-like host with C-Kermit behind its KERMIT
command: the main menu's send with names marked on the file list screen (the one that fails
stays marked), its receive with a typed name, a file of names that ends at an empty line,
terminal mode's ALT-V and ALT-Y."""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "lib"))
from zantolib import Run  # noqa: E402

BUILD = sys.argv[1]
VMSHOST = os.path.join(BUILD, "zanto-vmshost")
TIMEOUT = 60


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def wait_file(path, data, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if os.path.exists(path) and read(path) == data:
            return
        time.sleep(0.05)
    raise AssertionError(f"{path} did not arrive whole")


class KermitFromTheMenus(unittest.TestCase):
    def setUp(self):
        import tempfile
        self.host = tempfile.mkdtemp(prefix="zanto-kermit-host-")
        self.files = {"A.BIN": bytes(range(256)) * 9, "B.BIN": b"bee" * 500, "C.BIN": os.urandom(70000)}

    def run_zanto(self, args=()):
        return Run(BUILD, list(args), line=f"exec:{VMSHOST} --root {self.host}", files=self.files)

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
            z.pane.wait_for("Siirretyn tiedoston nimi >", timeout=TIMEOUT)
            z.pane.keys("Enter")
            rows = z.pane.wait_for("VALMISTA TULI", timeout=TIMEOUT)
            wait_file(os.path.join(self.host, "B.BIN"), self.files["B.BIN"])
            self.assertIn("Siirrettäviä :  1", "\n".join(rows) + self.seen_counters(z))

    def seen_counters(self, z):
        return z.pane.text()

    def test_typed_receive_and_terminal_send(self):
        write(os.path.join(self.host, "REMOTE.BIN"), os.urandom(50000))
        self.files["T.TXT"] = b"eka rivi \x84\x94\r\ntoka\r\n"
        with self.run_zanto(["m/3", "N/1"]) as z:  # names typed
            z.to_main_menu()
            z.pane.type("5")
            z.pane.wait_for("Haettavan tiedoston nimi?", timeout=TIMEOUT)
            z.pane.type("REMOTE.BIN")
            z.pane.keys("Enter")
            z.pane.wait_for("Tiedoston nimi levykkeellä", timeout=TIMEOUT)
            z.pane.type("GOT.BIN")
            z.pane.keys("Enter")
            z.pane.wait_for("VALMISTA TULI", timeout=TIMEOUT)
            wait_file(os.path.join(z.dir, "GOT.BIN"), read(os.path.join(self.host, "REMOTE.BIN")))
            # Terminal mode follows; ALT-V sends a text file with the conversion of mode 3.
            time.sleep(1)
            z.pane.keys("M-v")
            z.pane.wait_for("Valitse siirrettävä tiedosto", timeout=TIMEOUT)
            z.pane.type("T.TXT")
            z.pane.keys("Enter")
            wait_file(os.path.join(self.host, "T.TXT"), b"eka rivi {|\ntoka\n")

    def test_receive_picked_in_the_host_file_manager(self):
        write(os.path.join(self.host, "PICKED.BIN"), os.urandom(30000))
        with self.run_zanto() as z:  # names picked: the host file manager on a VAX host
            z.to_main_menu()
            z.pane.type("5")
            z.pane.wait_for("Tiedosto  PICKED.BIN;1", timeout=TIMEOUT)
            z.pane.keys("Enter")
            z.pane.wait_for("Tiedoston nimi levykkeellä", timeout=TIMEOUT)
            z.pane.keys("Enter")
            z.pane.wait_for("VALMISTA TULI", timeout=TIMEOUT)
            wait_file(os.path.join(z.dir, "PICKED.BIN"), read(os.path.join(self.host, "PICKED.BIN")))

    def test_file_of_names_ends_at_an_empty_line(self):
        self.files["NAMES.LST"] = b"A.BIN\r\nC.BIN X.BIN\r\n\r\nB.BIN\r\n"
        with self.run_zanto(["N/2"]) as z:
            z.to_main_menu()
            z.pane.type("3")
            z.pane.wait_for("nimet ker", timeout=TIMEOUT)
            z.pane.type("NAMES.LST")
            z.pane.keys("Enter")
            z.pane.wait_for("VALMISTA TULI", timeout=TIMEOUT)
            wait_file(os.path.join(self.host, "A.BIN"), self.files["A.BIN"])
            wait_file(os.path.join(self.host, "X.BIN"), self.files["C.BIN"])
            self.assertFalse(os.path.exists(os.path.join(self.host, "B.BIN")))

    def test_alt_y_finishes_a_server_started_by_hand(self):
        with self.run_zanto() as z:
            z.pane.wait_for(r"\n\$ *\n", timeout=TIMEOUT, regex=True)
            z.pane.type("KERMIT")
            z.pane.keys("Enter")
            z.pane.wait_for(">", timeout=TIMEOUT)
            z.pane.type("SERVER")
            z.pane.keys("Enter")
            z.pane.wait_for("to end server mode.", timeout=TIMEOUT)
            z.pane.keys("M-y")
            # Out of server mode, the host's Kermit prompts again.
            z.pane.wait_for(r"end server mode\.[\s\S]*C-Kermit>", timeout=TIMEOUT, regex=True)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:])
