"""The README's pictures: the script in tools/screenshots/ makes every one of them from the
real programs, the text screens 80 x 25 cells of 9 x 16 pixels with the screen's texts where
the program writes them (the main menu's "Valitse:" bright, its rows grey)."""
import os
import re
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "lib"))
from pngread import read_grey  # noqa: E402

BUILD = os.path.abspath(sys.argv[1])
SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SCRIPT = os.path.join(SOURCE, "tools", "screenshots", "make-screenshots.sh")
TEXT_SCREENS = ["main-menu.png", "terminal.png", "local-files.png", "host-files.png", "kermit.png"]


class Screenshots(unittest.TestCase):
    def test_script_makes_the_readme_pictures(self):
        with tempfile.TemporaryDirectory(prefix="zanto-shots-test-") as out:
            done = subprocess.run(["sh", SCRIPT, BUILD, out], capture_output=True, text=True,
                                  timeout=240)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            for name in TEXT_SCREENS:
                width, height, rows = read_grey(os.path.join(out, name))
                self.assertEqual((width, height), (720, 400), name)
                self.assertGreater(len({v for row in rows for v in row}), 1, name + " is blank")
            width, height, rows = read_grey(os.path.join(out, "tektronix.png"))
            self.assertEqual((width, height), (1024, 780))
            self.assertGreater(sum(1 for row in rows for v in row if v > 128), 5000)

            # The main menu: "Valitse:" in bright white on row 3, "0 = LOPPU" grey on row 5.
            _, _, rows = read_grey(os.path.join(out, "main-menu.png"))
            def levels(col, row, length):
                return {v for y in range((row - 1) * 16, row * 16)
                        for v in rows[y][(col - 1) * 9:(col - 1 + length) * 9]}
            self.assertEqual(levels(1, 3, 8), {0, 255})
            self.assertEqual(levels(5, 5, 9), {0, 170})
            self.assertEqual(levels(1, 4, 80), {0})

        # Every picture that the README shows is one of those the script makes.
        with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
            readme = f.read()
        shown = set(re.findall(r"\]\(docs/([a-z-]+\.png)\)", readme))
        self.assertEqual(shown, set(TEXT_SCREENS) | {"tektronix.png"})
        for name in shown:
            self.assertTrue(os.path.isfile(os.path.join(SOURCE, "docs", name)), name)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
