"""What a Linux user of today meets, with the real zanto in tmux: line speeds up to 230400
in the options and a notice for one that is not in the list; paths typed with "/"; a copy
of a long-named file that keeps its name; PgDn and PgUp through directories larger than
the screen in the local manager and, on zanto-vmshost, in the host manager (1,000 files,
"\\" and ".." first on every page).
"""
import os
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from zantolib import TERMINAL_BANNER, Run, VmsRun, check, main_menu_shown, read, write  # noqa: E402

BUILD = os.path.abspath(sys.argv.pop(1)) if __name__ == "__main__" else None
NOTICE = "Koko hakemisto ei mahdu näyttöön.  Käytä maskia."


class LineSpeeds(unittest.TestCase):
    def test_fast_speed_from_the_command_line(self):
        with Run(BUILD, ["b/115200"]) as z:
            rows = z.to_main_menu()
            check(rows[0].startswith("COM1 Linja: 115200 8 1 N "), "the speed on row 1", z.pane)
            z.quit("0")

    def test_a_speed_not_in_the_list_is_named(self):
        with Run(BUILD, ["b/12345"]) as z:
            p = z.pane
            p.wait_until(lambda rows: rows[24].startswith(" Linjanopeutta 12345 ei tueta!") and
                         rows[23].endswith("19200 38400 57600 115200 230400"), "the notice and the speeds")
            p.keys("Space")
            p.wait_for(TERMINAL_BANNER)
            p.keys("M-x")
            rows = p.wait_until(main_menu_shown, "the main menu")
            check(rows[0].startswith("COM1 Linja: 19200 "), "the speed it had", p)
            z.quit("0")


class LocalFiles(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="zanto-linux-users-")
        os.mkdir(os.path.join(self.root, "sub"))
        os.mkdir(os.path.join(self.root, "big"))
        write(os.path.join(self.root, "A very long file name.text"), b"long name\r\n")
        for i in range(230):
            write(os.path.join(self.root, "big", f"f{1000 + i}.txt"), b"x")

    def tearDown(self):
        import shutil
        shutil.rmtree(self.root, ignore_errors=True)

    def manager(self):
        z = Run(BUILD, ["--drive=E:" + self.root], cwd=self.root, env={"HOME": self.root})
        z.to_main_menu()
        z.pane.keys("L")
        z.pane.wait_for("Tiedosto     : AVERYL~1.TEX")
        return z

    def test_slash_paths_and_a_long_name_copied(self):
        with self.manager() as z:
            p = z.pane
            # ALT-M with a path the Linux way: the manager goes there.
            p.keys("M-m")
            p.type("e:/sub/")
            p.keys("Enter")
            p.wait_for("Hakemisto :  E:\\SUB")
            p.keys("M-m")
            p.type("../")
            p.keys("Enter")
            p.wait_until(lambda rows: rows[1] == "Hakemisto :  E:\\" and "AVERYL~1.TEX" in rows[4],
                         "back at the top")
            # Mark the long name, copy it into SUB by the two steps.
            p.keys("Home", "M-v", "M-c")
            p.wait_for("Kopioidaan hakemisto E:\\")
            p.keys("End", "Enter")
            p.wait_for("Hakemisto :  E:\\SUB")
            p.keys("M-c")
            p.wait_gone("Kopioidaan hakemisto")
            copied = os.path.join(self.root, "sub", "A very long file name.text")
            check(os.path.exists(copied) and read(copied) == b"long name\r\n", "the long name kept", p)
            check(sorted(os.listdir(os.path.join(self.root, "sub"))) == ["A very long file name.text"],
                  "no alias made", p)
            z.quit()

    def test_pages_of_a_large_directory(self):
        with self.manager() as z:
            p = z.pane
            p.keys("Right")
            p.wait_for("Alihakemisto : BIG")
            p.keys("Enter")
            p.wait_until(lambda rows: rows[24].startswith(NOTICE) and rows[24].endswith("sivu 1/3"),
                         "the notice and the first of three pages")
            p.keys("PageDown", "PageDown")
            rows = p.wait_until(lambda rows: rows[24].endswith("sivu 3/3"), "the last page")
            check(rows[4].startswith("\\              ..             F1196.TXT"), "the ways out first", p)
            p.keys("PageUp")
            rows = p.wait_until(lambda rows: rows[24].endswith("sivu 2/3"), "the page before")
            check(rows[4].startswith("\\              ..             F1098.TXT"), "page 2", p)
            p.keys("Right", "Enter")
            p.wait_until(lambda rows: rows[1] == "Hakemisto :  E:\\" and not rows[24].startswith(NOTICE),
                         "up from page 2 by ..")
            z.quit()


def grid_names(rows):
    names = []
    for y in range(6, 25):
        names += [w for w in rows[y - 1].split(" ") if w]
    return names


class HostFiles(unittest.TestCase):
    def test_a_thousand_files_page_through(self):
        with tempfile.TemporaryDirectory(prefix="zanto-linux-users-", ignore_cleanup_errors=True) as work:
            host = os.path.join(work, "host")
            os.makedirs(os.path.join(host, "BIG"))
            for i in range(1000):
                write(os.path.join(host, "BIG", f"F{1000 + i}.DAT;1"), b"x")
            with VmsRun(BUILD, cwd=work, env={"HOME": work}) as z:
                p = z.pane
                z.to_main_menu()
                p.keys("V")
                p.wait_for("R e t u r n i l l a  alihakemistoon BIG", timeout=20)
                p.keys("Enter")
                started = time.monotonic()
                rows = p.wait_until(lambda rows: rows[1] == "Hakemisto DUA0:[USER.BIG]" and
                                    rows[0].startswith("Kaikkiaan ") and rows[2] != "" and
                                    rows[24].endswith("sivu 1/14"), "the first of 14 pages", timeout=30)
                listed = time.monotonic() - started
                check(grid_names(rows)[:3] == ["\\", "..", "F1000.DAT;1"], "the ways out first", p)
                pages = []
                for page in range(2, 15):
                    started = time.monotonic()
                    p.keys("PageDown")
                    rows = p.wait_until(lambda rows, page=page: rows[24].endswith(f"sivu {page}/14"),
                                        f"page {page}")
                    pages.append(time.monotonic() - started)
                    names = grid_names(rows)
                    check(names[:2] == ["\\", ".."], f"the ways out on page {page}", p)
                check(names[-1] == "F1999.DAT;1", "the last file on the last page", p)
                print(f"1,000 host files: listed in {listed:.2f} s, a page turned in "
                      f"{max(pages) * 1000:.0f} ms at most", file=sys.stderr)
                p.keys("Right")
                p.wait_for("R e t u r n i l l a  edelliseen hakemistoon")
                p.keys("Enter")
                p.wait_until(lambda rows: rows[1] == "Hakemisto DUA0:[USER]" and "BIG" in grid_names(rows),
                             "up from the last page by ..", timeout=20)
                z.quit()


if __name__ == "__main__":
    unittest.main()
