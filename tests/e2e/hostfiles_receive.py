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
from zantolib import TERMINAL_BANNER, Run, check, read, vmshost_line  # noqa: E402

BUILD = os.path.abspath(sys.argv[1])
SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def main():
    with tempfile.TemporaryDirectory(prefix="zanto-hostfiles-get-", ignore_cleanup_errors=True) as work:
        root = os.path.join(work, "host")
        local = os.path.join(work, "local")
        os.mkdir(local)
        shutil.copytree(os.path.join(SOURCE, "data", "demo-host"), root)
        with Run(BUILD, line=vmshost_line(BUILD, root), cwd=local, env={"TZ": "UTC", "HOME": local}) as z:
            pane = z.pane
            z.to_main_menu()
            pane.keys("5")
            pane.wait_until(lambda rows: "Haettavan tiedoston nimi?" in "\n".join(rows) and
                            rows[2] == "Tiedosto  DATA.BIN;1", "the manager for the receive, on its first file")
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
                path = os.path.join(local, local_name)
                check(os.path.exists(path), f"{local_name} received", pane)
                check(read(path) == read(os.path.join(root, host_name)), f"{local_name} byte for byte", pane)
            check(sorted(os.listdir(local)) == ["LOGIN.COM", "NOTES.TXT"], "only the marked files", pane)
            pane.wait_for(TERMINAL_BANNER, timeout=20)
            z.quit()
    print("ok")


if __name__ == "__main__":
    main()
