"""zanto-vmshost on a line of 7 data bits with even parity, and the real zanto set to d/7
p/E on it: the VAX start-up of the host's Kermit goes through (every command the program
types arrives with its parity bit, every answer leaves with one), the host file manager
reads the directory, and 8-bit files go both ways intact through 8th-bit prefixing."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "lib"))
from vmshostlib import Host, PROMPT, make_volume, remove_volume  # noqa: E402
from zantolib import Run, read, vmshost_line, wait_file  # noqa: E402

BUILD = sys.argv[1]
TIMEOUT = 60


def even(byte):
    return byte | 0x80 if bin(byte & 0x7F).count("1") % 2 else byte & 0x7F


class SevenBitLine(unittest.TestCase):
    def test_the_line_itself(self):
        root = make_volume({"A.TXT;1": b"x\n"})
        try:
            with Host(BUILD, root, ["--parity=E"]) as host:
                prompt = bytes(even(b) for b in PROMPT)
                banner = host.read_until(prompt)
                self.assertTrue(all(even(b) == b for b in banner), "every byte leaves with even parity")
                # Typed with parity bits (as the program types on such a line): DCL reads 7 bits.
                host.send(bytes(even(b) for b in b"SHOW DEFAULT\r"))
                got = host.read_until(prompt)
                self.assertIn(bytes(even(b) for b in b"DUA0:[USER]\r\n"), got)
        finally:
            remove_volume(root)

    def test_vax_start_up_and_transfers_both_ways(self):
        host_dir = make_volume({"PICKED.BIN": bytes(range(256)) * 40 + os.urandom(20000)})
        files = {"UP.BIN": os.urandom(30000) + bytes(range(255, -1, -1)) * 8}
        try:
            with Run(BUILD, ["d/7", "p/E"], line=vmshost_line(BUILD, host_dir) + " --parity=E",
                     files=files) as z:
                z.to_main_menu()
                z.pane.type("3")
                z.pane.wait_for("Valitse = RETURN", timeout=TIMEOUT)
                z.pane.keys("M-v", "Home", "Enter")  # UP.BIN, the only file here, marked
                z.pane.wait_for("Siirretyn tiedoston nimi >", timeout=TIMEOUT)
                z.pane.keys("Enter")
                z.pane.wait_for("VALMISTA TULI", timeout=TIMEOUT)
                wait_file(os.path.join(host_dir, "UP.BIN"), files["UP.BIN"])
                z.pane.keys("M-x")
                z.pane.wait_for("Valitse:", timeout=TIMEOUT)
                z.pane.type("5")  # names picked in the host file manager: DIRECTORY over the 7-bit line
                z.pane.wait_for("Tiedosto  PICKED.BIN;1", timeout=TIMEOUT)
                z.pane.keys("Enter")
                z.pane.wait_for("Tiedoston nimi levykkeellä", timeout=TIMEOUT)
                z.pane.keys("Enter")
                z.pane.wait_for("VALMISTA TULI", timeout=TIMEOUT)
                wait_file(os.path.join(z.dir, "PICKED.BIN"), read(os.path.join(host_dir, "PICKED.BIN")))
        finally:
            remove_volume(host_dir)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:])
