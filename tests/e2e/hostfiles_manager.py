"""The host file manager end to end: the real zanto in tmux on zanto-vmshost with a copy of
the demo tree. "V" lists the files, the subdirectories and the quota; RETURN goes into a
subdirectory and ".." back; ALT-M takes a DOS-style path; rename, delete, purge, a new
directory and a two-step copy each change the host's disk as checked here; ALT-T pages a
long file and shows control characters; RETURN on a file with a VAX command set runs it
in terminal mode.
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from zantolib import VmsRun, check  # noqa: E402

BUILD = os.path.abspath(sys.argv[1])
SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
GRID_ROWS = range(6, 25)  # screen rows 6..24, 0-based 5..23


def cell_of(pane, name):
    """The grid cell (column, row), both from 1, where name begins."""
    rows = pane.screen()
    for r, y in enumerate(GRID_ROWS, start=1):
        row = rows[y - 1].ljust(80) if y - 1 < len(rows) else " " * 80
        for c in range(4):
            field = row[c * 20:]
            if field.startswith(name) and (len(field) == len(name) or field[len(name)] == " "):
                return c + 1, r
    raise AssertionError(f"{name} not in the grid:\n" + pane.text())


def go_to(pane, name):
    """The cursor onto name; waits until row 3 shows it."""
    col, row = cell_of(pane, name)
    pane.keys("Home", *(["Down"] * (row - 1)), *(["Right"] * (col - 1)))
    if name == "\\":
        pane.wait_row(3, lambda r: "päähakemistoon" in r, "the home directory")
    elif name == "..":
        pane.wait_row(3, lambda r: "edelliseen hakemistoon" in r, "the parent")
    elif ";" not in name:
        pane.wait_row(3, lambda r: r.endswith("alihakemistoon " + name), "names " + name)
    else:
        pane.wait_row(3, lambda r: r.endswith(" " + name), "names " + name)


def grid_names(rows):
    names = []
    for y in GRID_ROWS:
        names += [w for w in rows[y - 1].split(" ") if w]
    return names


def listing_shown(pane, directory="DUA0:[USER]", also=lambda rows: True, what="the listing"):
    """Waits for the end of a listing of directory and for what `also` reads of its screen:
    keys typed while the host is being read are lost, and row 3 is the last the program
    draws but not the last to reach the terminal."""
    return pane.wait_until(lambda rows: rows[1] == "Hakemisto " + directory and rows[2] != "" and
                           rows[0].startswith("Kaikkiaan ") and also(rows), f"{what} of {directory}")


def prompt_row(text):
    return lambda rows: rows[4] == text


def main():
    with tempfile.TemporaryDirectory(prefix="zanto-hostfiles-", ignore_cleanup_errors=True) as work:
        root = os.path.join(work, "host")
        shutil.copytree(os.path.join(SOURCE, "data", "demo-host"), root)
        with open(os.path.join(root, "CTRL.TXT;1"), "wb") as f:
            f.write(b"BELL\x07 HERE\r\nCSI\x9bX\r\n")
        os.utime(os.path.join(root, "CTRL.TXT;1"), (977395931, 977395931))
        with VmsRun(BUILD, cwd=work, env={"TZ": "UTC", "HOME": work}) as z:
            pane = z.pane
            z.to_main_menu()

            # The listing: files first, then the subdirectories, the quota on row 1.
            pane.keys("V")
            rows = listing_shown(pane, also=lambda rows: grid_names(rows) == [
                "CTRL.TXT;1", "DATA.BIN;1", "LOGIN.COM;1", "LOGO.BMP;1", "NOTES.TXT;1", "README.TXT;3",
                "README.TXT;2", "README.TXT;1", "DOCS", "SOURCES"], what="the grid in order, nothing after the directories")
            check(rows[0].startswith("Kaikkiaan 5000 kB  varattu ") and "A p u a = ALT-H" in rows[0],
                  "quota on row 1", pane)
            check(rows[4] == "Vaihda hakemisto = RETURN", "the prompt on row 5", pane)
            check(rows[2] == "Tiedosto  CTRL.TXT;1", "the first file under the cursor", pane)
            pane.keys("End")  # the last row is filled with copies of its last cell
            pane.wait_for("R e t u r n i l l a  alihakemistoon SOURCES")

            # ALT-H: the help; the key that leaves it is the manager's next key.
            pane.keys("Home", "M-h")
            pane.wait_for("ALT-A = valitse kaikki tiedostot")
            pane.keys("Right")
            pane.wait_until(lambda rows: rows[2] == "Tiedosto  DATA.BIN;1" and rows[5].startswith("CTRL.TXT;1")
                            and rows[1] == "Hakemisto DUA0:[USER]", "the file right of the first, the screen back")

            # RETURN into a subdirectory, ".." back.
            go_to(pane, "DOCS")
            pane.keys("Enter")
            listing_shown(pane, "DUA0:[USER.DOCS]", lambda rows: grid_names(rows)[:5] == [
                "LONG.TXT;1", "MANUAL.TXT;2", "MANUAL.TXT;1", "\\", ".."], "the grid with \\ and ..")

            # ALT-T pages the long file: 23 lines, then the next page.
            pane.keys("M-t")
            rows = pane.wait_until(lambda rows: "Tiedosto: LONG.TXT;1" in rows[24]
                                   and "ALT-jotakin = loppu, välilyönti jatkaa" in rows[24]
                                   and rows[0].startswith("Line    1 ") and rows[22].startswith("Line   23 "),
                                   "the first page and its prompt")
            check(rows[23] == "", "first page of 23 lines", pane)
            pane.keys("Space")
            pane.wait_until(lambda rows: rows[0].startswith("Line   24 ") and "Line   46 " in "\n".join(rows),
                            "the second page")
            pane.keys("M-q")  # any ALT key ends the display
            pane.wait_for("Tiedosto  LONG.TXT;1")
            pane.wait_gone("keskeytys")

            go_to(pane, "..")
            pane.keys("Enter")
            listing_shown(pane, "DUA0:[USER]")

            # Control characters: BEL as a bright G, CSI as a reverse [.
            pane.keys("Home", "M-t")
            pane.wait_until(lambda rows: rows[0] == "BELLG HERE" and rows[1] == "CSI[X" and
                            "[End Of File]" in "\n".join(rows), "the control characters shown")
            pane.keys("Enter")  # ends the display, and only that
            listing_shown(pane, also=lambda rows: rows[2] == "Tiedosto  CTRL.TXT;1" and
                          prompt_row("Vaihda hakemisto = RETURN")(rows), what="still the manager")

            # Rename.
            go_to(pane, "NOTES.TXT;1")
            pane.keys("M-r")
            pane.wait_for("Tiedoston uusi nimi NOTES.TXT;1")
            pane.keys("Home")
            pane.type("MEMOS")
            pane.keys("Enter")
            # The entry line shows the new name too: wait for the grid.
            listing_shown(pane, also=lambda rows: "MEMOS.TXT;1" in grid_names(rows) and
                          "NOTES.TXT;1" not in grid_names(rows), what="MEMOS.TXT;1 in the grid")
            check(os.path.exists(os.path.join(root, "MEMOS.TXT;1")) and
                  not os.path.exists(os.path.join(root, "NOTES.TXT;1")), "renamed on the host", pane)

            # Delete after the question.
            go_to(pane, "DATA.BIN;1")
            pane.keys("M-d")
            pane.wait_for("Poistettava tiedosto DATA.BIN;1")
            pane.keys("Enter")
            pane.wait_for("Tuhotaanko DATA.BIN;1 (K/E)")
            pane.keys("e")
            pane.wait_until(lambda rows: "Tuhotaanko" not in "\n".join(rows) and rows[2] == "Tiedosto  DATA.BIN;1",
                            "the question answered, DATA.BIN;1 under the cursor")
            check(os.path.exists(os.path.join(root, "DATA.BIN;1")), "E keeps the file", pane)
            pane.keys("M-d")
            pane.wait_for("Poistettava tiedosto DATA.BIN;1")
            pane.keys("Enter")
            pane.wait_for("Tuhotaanko DATA.BIN;1 (K/E)")
            pane.keys("k")
            pane.wait_gone("DATA.BIN;1")
            listing_shown(pane)
            check(not os.path.exists(os.path.join(root, "DATA.BIN;1")), "deleted on the host", pane)

            # Purge keeps the newest version.
            pane.keys("M-y")
            pane.wait_for("Purge-komennon tarkennin *.*")
            pane.keys("Enter")
            pane.wait_gone("README.TXT;2")
            listing_shown(pane)
            check(sorted(n for n in os.listdir(root) if n.startswith("README")) == ["README.TXT;3"],
                  "purged on the host", pane)

            # A new directory.
            pane.keys("M-u")
            pane.wait_for("Uuden hakemiston nimi")
            pane.type("newdir")
            pane.keys("Enter")
            listing_shown(pane, also=lambda rows: "NEWDIR" in grid_names(rows), what="NEWDIR in the grid")
            check(os.path.isdir(os.path.join(root, "NEWDIR")), "directory made on the host", pane)

            # Two-step copy: mark two files, ALT-C here, ALT-C in NEWDIR.
            go_to(pane, "LOGIN.COM;1")
            pane.keys("M-v")
            pane.wait_for("Tiedosto  LOGO.BMP;1")
            go_to(pane, "README.TXT;3")
            pane.keys("M-v", "M-c")
            pane.wait_for("Kopioidaan hakemisto DUA0:[USER]")
            pane.keys("M-c")  # in the source directory nothing happens
            go_to(pane, "NEWDIR")
            pane.keys("Enter")
            listing_shown(pane, "DUA0:[USER.NEWDIR]", prompt_row("Kopioidaan hakemisto DUA0:[USER]"),
                          "copy mode shown in the target")
            pane.keys("M-c")
            pane.wait_gone("Kopioidaan hakemisto")
            # Copy mode ends before the target is listed again: wait for the copies in its grid.
            listing_shown(pane, "DUA0:[USER.NEWDIR]", lambda rows: prompt_row("Vaihda hakemisto = RETURN")(rows) and
                          {n.split(";")[0] for n in grid_names(rows)} >= {"LOGIN.COM", "README.TXT"},
                          "copy mode over, the copies listed")
            check(sorted(n.split(";")[0] for n in os.listdir(os.path.join(root, "NEWDIR"))) == ["LOGIN.COM", "README.TXT"],
                  "copied on the host", pane)

            # ALT-M with DOS-style paths.
            pane.keys("M-m")
            pane.wait_for("Anna uusi maski *.*;*")
            pane.type("..\\*.TXT")
            pane.keys("Enter")
            listing_shown(pane, "DUA0:[USER]", lambda rows: "Maski     *.TXT" in "\n".join(rows) and
                          set(grid_names(rows)) >= {"CTRL.TXT;1", "MEMOS.TXT;1", "README.TXT;3"} and
                          "LOGIN.COM;1" not in grid_names(rows), "the mask *.TXT in the parent")
            pane.keys("M-m")
            pane.wait_for("Anna uusi maski")
            pane.type("[.SOURCES]*.*;*")
            pane.keys("Enter")
            listing_shown(pane, "DUA0:[USER.SOURCES]", lambda rows: "HELLO.C;2" in grid_names(rows), "HELLO.C;2")
            pane.keys("M-m")
            pane.wait_for("Anna uusi maski")
            pane.type("\\")
            pane.keys("Enter")
            listing_shown(pane, "DUA0:[USER]")

            # A directory renamed.
            go_to(pane, "DOCS")
            pane.keys("M-r")
            pane.wait_for("Tiedoston uusi nimi DOCS")
            pane.keys("Home")
            pane.type("PAPERS")
            pane.keys("Enter")
            listing_shown(pane, also=lambda rows: "PAPERS" in grid_names(rows) and "DOCS" not in grid_names(rows),
                          what="PAPERS in the grid")
            check(os.path.isdir(os.path.join(root, "PAPERS")) and not os.path.exists(os.path.join(root, "DOCS")),
                  "directory renamed on the host", pane)

            # The user's VAX command, then RETURN on a file: it runs in terminal mode.
            pane.keys("M-k")
            pane.wait_for("Anna uusi VAXin käsky")
            pane.type("type")
            pane.keys("Enter")
            go_to(pane, "CTRL.TXT;1")
            pane.wait_for("VAX kasky: TYPE CTRL.TXT;1")
            pane.keys("Enter")
            pane.wait_for("HERE")
            z.quit()
    print("ok")


if __name__ == "__main__":
    main()
