"""Names for a receive chosen in the host file manager: the real zanto in tmux on
zanto-vmshost (C-Kermit its server). "5" opens the manager on the VAX host; two files
marked with ALT-V and RETURN fetch both, under the names asked for, into the working
directory, byte for byte.
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from tmuxlib import Pane  # noqa: E402

BUILD = os.path.abspath(sys.argv[1])
SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BANNER = "Pääte-emulointi.  (APUA = ALT-H)"


def check(cond, message, pane):
    if not cond:
        raise AssertionError(message + "\nscreen:\n" + pane.text())


def main():
    work = tempfile.mkdtemp(prefix="zanto-hostfiles-get-")
    root = os.path.join(work, "host")
    local = os.path.join(work, "local")
    os.mkdir(local)
    shutil.copytree(os.path.join(SOURCE, "data", "demo-host"), root)
    try:
        line = f"--com1=exec:{os.path.join(BUILD, 'zanto-vmshost')} --root {root}"
        with Pane([os.path.join(BUILD, "zanto"), line], cwd=local, env={"TZ": "UTC", "HOME": local}) as pane:
            pane.wait_for(BANNER)
            pane.keys("M-x")
            pane.wait_for("V = Pääkoneen tiedostojen käsittely")
            pane.keys("5")
            pane.wait_for("Haettavan tiedoston nimi?")
            pane.wait_for("Tiedosto  DATA.BIN;1")
            pane.keys("Right")
            pane.wait_for("Tiedosto  LOGIN.COM;1")
            pane.keys("M-v")
            pane.wait_for("Tiedosto  LOGO.BMP;1")
            pane.keys("Right")
            pane.wait_for("Tiedosto  NOTES.TXT;1")
            pane.keys("M-v", "Enter")
            pane.wait_for("Tiedoston nimi levykkeellä  >*.*")
            pane.keys("Enter")
            pane.wait_for("VALMISTA TULI", timeout=60)
            for host_name, local_name in (("LOGIN.COM;1", "LOGIN.COM"), ("NOTES.TXT;1", "NOTES.TXT")):
                with open(os.path.join(root, host_name), "rb") as f:
                    want = f.read()
                path = os.path.join(local, local_name)
                check(os.path.exists(path), f"{local_name} received", pane)
                with open(path, "rb") as f:
                    check(f.read() == want, f"{local_name} byte for byte", pane)
            check(sorted(os.listdir(local)) == ["LOGIN.COM", "NOTES.TXT"], "only the marked files", pane)
            pane.wait_for(BANNER, timeout=20)
            pane.keys("M-z")
            check(pane.exit_status() == 0, "exit status", pane)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
