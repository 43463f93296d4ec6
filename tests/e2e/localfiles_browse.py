"""The local file manager in a real terminal: the real zanto in tmux, main menu "L" on a
directory mapped as drive E:, the list five to a row under its header rows, the free space,
the details line (ALT-S), Enter into a subdirectory and ".." back, ALT-X to the menu.
"""
import os
import re
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "lib"))
from zantolib import Run, check, write  # noqa: E402

BUILD = os.path.abspath(sys.argv[1])
HEADER = "Valitse = RETURN, Päävalinta = ALT-X, Apua = ALT-H, Maski = ALT-M"
STAMP = time.mktime((2000, 12, 21, 10, 52, 10, 0, 0, -1))

FILES = {
    "alpha.txt": 1000,
    "beta.txt": 2048,
    "gamma.dat": 10,
    "delta.dat": 5000,
    "epsilon.txt": 0,
    "zeta.txt": 3,
    "sub/inner.txt": 7,
}


def main():
    with tempfile.TemporaryDirectory(prefix="zanto-localfiles-", ignore_cleanup_errors=True) as root:
        os.mkdir(os.path.join(root, "sub"))
        for name, size in FILES.items():
            path = os.path.join(root, name)
            write(path, b"x" * size)
            os.utime(path, (STAMP, STAMP))
        with Run(BUILD, ["--drive=E:" + root], cwd=root, env={"HOME": root}) as z:
            pane = z.pane
            z.to_main_menu()  # no state file: terminal mode comes first
            pane.wait_for("L = Levytiedostojen käsittely")
            pane.keys("L")
            rows = pane.wait_until(lambda rows: rows[1] == "Hakemisto :  E:\\" and "Tilaa: " in rows[0]
                                   and "Tiedosto     : " in rows[2] and rows[5], "the whole first screen")
            check(rows[0].startswith(HEADER), "the whole key help on row 1", pane)
            # From column 68 to the end of the row at most, in k, M or G as it fits.
            space = re.fullmatch(r"Tilaa: (\d{1,5})([kMGT])", rows[0][67:])
            check(space, "free space", pane)
            free = os.statvfs(root)
            shown = int(space.group(1)) * 1024 ** "kMGT".index(space.group(2))
            expected = free.f_bavail * free.f_frsize / 1024
            check(abs(shown - expected) <= max(1024 ** "kMGT".index(space.group(2)), expected / 100),
                  "free kilobytes", pane)
            check(rows[1] == "Hakemisto :  E:\\", "directory row", pane)
            check(rows[2] == "Maski     :  *.*" + " " * 14 + "Tiedosto     : ALPHA.TXT", "mask row", pane)
            check(rows[3] == "", "row 4 stays empty without a prompt", pane)
            check(rows[4] == "ALPHA.TXT      BETA.TXT       DELTA.DAT      EPSILON.TXT    GAMMA.DAT",
                  "first list row", pane)
            check(rows[5] == "ZETA.TXT       SUB", "second list row", pane)

            pane.keys("M-s")
            rows = pane.wait_until(lambda rows: rows[24].endswith("k"), "the details line")
            total_k = sum(s for n, s in FILES.items() if "/" not in n) // 1024
            details = ("ALPHA.TXT          A  21.12.2000  10:52:10      1000 byte"
                       f"        0k  {total_k:7d}k")
            check(rows[24] == details, "details line", pane)
            pane.keys("Right")
            pane.wait_for("Tiedosto     : BETA.TXT")
            pane.wait_until(lambda rows: rows[24].startswith("BETA.TXT") and "2048 byte" in rows[24],
                            "the details following the cursor")

            pane.keys("End")
            pane.wait_for("Alihakemisto : SUB")
            pane.keys("Enter")
            pane.wait_for("Hakemisto :  E:\\SUB")
            pane.wait_until(lambda rows: rows[4] == "INNER.TXT      \\              ..", "the subdirectory list")
            pane.keys("End")
            pane.wait_for("Edelliseen hakemistoon")
            pane.keys("Enter")
            pane.wait_until(lambda rows: "Tiedosto     : ALPHA.TXT" in rows[2] and rows[1] == "Hakemisto :  E:\\"
                            and rows[5] == "ZETA.TXT       SUB", "the root's list again")

            pane.keys("M-x")
            pane.wait_for("L = Levytiedostojen käsittely")
            z.quit("0")
    print("localfiles_browse: ok")


if __name__ == "__main__":
    main()
