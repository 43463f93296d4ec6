"""File operations of the local file manager with the real zanto in tmux: ALT-V marks and
the two-step ALT-C copy into a subdirectory, ALT-T shows a file, ALT-R renames, ALT-U makes
a directory (refusing a dot), ALT-D deletes after asking, an error becomes the I/O error
notice and the manager goes on.
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "lib"))
from zantolib import Run, check, read, write  # noqa: E402

BUILD = os.path.abspath(sys.argv[1])


def main():
    with tempfile.TemporaryDirectory(prefix="zanto-localfiles-", ignore_cleanup_errors=True) as root:
        os.mkdir(os.path.join(root, "sub"))
        write(os.path.join(root, "notes.txt"), b"first line\r\nsecond line\r\nthird line without end")
        write(os.path.join(root, "data.bin"), bytes(range(256)) * 100)
        with Run(BUILD, ["--drive=E:" + root], cwd=root, env={"HOME": root}) as z:
            pane = z.pane
            z.to_main_menu()
            pane.wait_for("L = Levytiedostojen käsittely")
            pane.keys("L")
            pane.wait_for("Tiedosto     : DATA.BIN")

            # Mark both files, copy them into SUB.
            pane.keys("M-v")
            pane.wait_for("Tiedosto     : NOTES.TXT")
            pane.keys("M-v", "M-c")
            pane.wait_for("Kopioidaan hakemisto E:\\")
            pane.wait_until(lambda rows: rows[5].startswith("DATA.BIN       NOTES.TXT      SUB"),
                            "the list below row 4")
            pane.keys("End", "Enter")
            pane.wait_for("Hakemisto :  E:\\SUB")
            pane.keys("M-c")
            pane.wait_gone("Kopioidaan hakemisto")
            pane.wait_for("DATA.BIN       NOTES.TXT      \\")
            check(read(os.path.join(root, "sub", "DATA.BIN")) == bytes(range(256)) * 100, "copy", pane)

            # Show a file.
            pane.keys("Right", "M-t")
            pane.wait_until(lambda rows: "Välilyönti jatkaa!  Tiedosto: NOTES.TXT" in rows[24] and
                            rows[:4] == ["first line", "second line", "third line without end", " [End Of File]"],
                            "the file shown, and the page prompt")
            pane.keys("Space")
            pane.wait_for("Tiedosto     : NOTES.TXT")

            # Rename, make a directory (a dot is refused), delete after asking.
            pane.keys("M-r")
            pane.wait_for("Uusi nimi >NOTES.TXT")
            pane.keys("Home")
            pane.type("MEMO")
            pane.keys("DC", "Enter")  # overwriting NOTE, then the S deleted
            # The entry line shows MEMO.TXT too: wait for the list.
            pane.wait_until(lambda rows: "MEMO.TXT" in rows[4], "MEMO.TXT in the list")
            check(os.path.exists(os.path.join(root, "sub", "MEMO.TXT")), "renamed", pane)
            pane.keys("M-u")
            pane.wait_for("Uuden alihakemiston nimi >")
            pane.type("a.b")
            pane.keys("Enter")
            # Refused: the entry line is empty again.
            pane.wait_until(lambda rows: any(r.endswith("Uuden alihakemiston nimi >") for r in rows),
                            "the question again, without a.b")
            pane.type("deeper")
            pane.keys("Enter")
            pane.wait_until(lambda rows: "DEEPER" in rows[4], "DEEPER in the list")
            check(os.path.isdir(os.path.join(root, "sub", "DEEPER")), "directory made", pane)
            pane.keys("Home", "M-d")
            pane.wait_for("Tuhotaanko DATA.BIN (k/e)? >")
            pane.keys("k")
            pane.wait_gone("DATA.BIN")
            check(not os.path.exists(os.path.join(root, "sub", "DATA.BIN")), "deleted", pane)

            # Removing a directory that is not empty: the notice, then the list again.
            os.mkdir(os.path.join(root, "sub", "DEEPER", "inner"))
            pane.keys("End")
            pane.wait_for("Alihakemisto : DEEPER")
            pane.keys("M-d")
            pane.wait_for("Poistetaanko alihakemisto DEEPER (k/e)? >")
            pane.keys("K")
            pane.wait_for("IO-virhe 5! Jatka ESC")
            pane.keys("Escape")
            pane.wait_until(lambda rows: "IO-virhe" not in "\n".join(rows) and
                            "Alihakemisto : DEEPER" in "\n".join(rows), "the list again after the notice")

            pane.keys("M-x")
            pane.wait_for("L = Levytiedostojen käsittely")
            z.quit("0")
    print("localfiles_operations: ok")


if __name__ == "__main__":
    main()
