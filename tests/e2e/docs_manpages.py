"""The man pages: each renders with `man -l` without a warning, and each names what its
program's own --help (or usage) names: the -- words, the option keys, the environment."""
import os
import re
import subprocess
import sys
import unittest

BUILD = os.path.abspath(sys.argv[1])
MAN = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", "man"))
PAGES = ["zanto.1", "zanto-vmshost.1", "zanto-kermit.1", "zanto-replay.1"]
OPTION_KEYS = "b d s p e a r h m t c + N - U K".split()
ENVIRONMENT = ["ZANTO", "ZANTO_COM1", "ZANTO_COM4", "ZANTO_LPT1", "ZANTO_DISPLAY", "ZANTO_GRAPHICS"]


def render(page):
    env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80", MAN_KEEP_FORMATTING="")
    done = subprocess.run(["man", "--warnings", "-l", os.path.join(MAN, page)], env=env,
                          capture_output=True, text=True, timeout=60)
    # Words hyphenated at the end of a line, joined again.
    done.stdout = re.sub("\u2010\n *", "", done.stdout)
    return done


def usage(program, *args):
    done = subprocess.run([os.path.join(BUILD, program), *args], capture_output=True,
                          text=True, timeout=10)
    return done.stdout + done.stderr


def dashed_words(text):
    """--name, without what follows = (the -- words of a help text or a page)."""
    return set(re.findall(r"--[a-z][a-z0-9]*", text))


class Pages(unittest.TestCase):
    rendered = {}

    @classmethod
    def setUpClass(cls):
        for page in PAGES:
            cls.rendered[page] = render(page)

    def test_render_without_warnings(self):
        for page in PAGES:
            done = self.rendered[page]
            self.assertEqual(done.returncode, 0, page)
            self.assertEqual(done.stderr, "", page)
            self.assertIn("NIMI", done.stdout, page)
            self.assertIn("PALUUARVO", done.stdout, page)

    def test_zanto_page_and_help_agree(self):
        page = self.rendered["zanto.1"].stdout
        help_text = usage("zanto", "--help")
        self.assertEqual(dashed_words(page), dashed_words(help_text) | {"--com2", "--com3"})
        for name in ENVIRONMENT:
            self.assertRegex(page, r"\b%s\b" % name)
            self.assertRegex(help_text, r"\b%s\b" % name)
        for key in OPTION_KEYS:
            self.assertRegex(page, r"(?m)^ {7}%s\S*/" % re.escape(key), "option key " + key)
            self.assertRegex(help_text, r"(?m)(^|\s)%s\d*/" % re.escape(key), "option key " + key)
        for form in ["tcp:KONE:PORTTI", "telnet:KONE[:PORTTI]", "exec:KOMENTO", "|KOMENTO"]:
            self.assertIn(form, page)
        self.assertIn(usage("zanto", "--version").strip(), page.splitlines()[-1])

    def test_tool_pages_name_their_options(self):
        for program, page in [("zanto-vmshost", "zanto-vmshost.1"),
                              ("zanto-kermit", "zanto-kermit.1"),
                              ("zanto-replay", "zanto-replay.1")]:
            words = dashed_words(usage(program, "--help")) - {"--help"}
            self.assertTrue(words, program)
            self.assertLessEqual(words, dashed_words(self.rendered[page].stdout), program)

    def test_pages_fit_eighty_columns(self):
        for page in PAGES:
            wide = [l for l in self.rendered[page].stdout.splitlines() if len(l) > 80]
            self.assertEqual(wide, [], page)

    def test_examples_keep_their_quotes(self):
        page = self.rendered["zanto-kermit.1"].stdout
        self.assertIn('zanto-kermit --line="exec:kermit -Y -x" send "*.TXT"', page)
        self.assertIn('--line="exec:zanto-vmshost --root VOL" \\', page)

    def test_the_users_sections(self):
        """Every key of the two file managers' help screens, the field editor's keys, the
        scrolling keys and the way out of vector graphics are described, in the manual
        and in the README."""
        page = self.rendered["zanto.1"].stdout
        with open(os.path.join(MAN, "..", "README.md"), encoding="utf-8") as f:
            readme = f.read()
        managers = [("LEVYTIEDOSTOJEN KÄSITTELY", "### The local file manager", "ACDHIMPRSTUVX"),
                    ("PÄÄKONEEN TIEDOSTOJEN KÄSITTELY", "### The host file manager", "ACDHIKMRSTUVXY")]
        for heading, readme_heading, letters in managers:
            section = page.split("\n" + heading + "\n", 1)[1].split("\n\n", 1)[1]
            section = re.split(r"\n[A-ZÄÖ][A-ZÄÖ -]+\n", section, 1)[0]
            readme_section = readme.split(readme_heading + "\n", 1)[1].split("\n### ", 1)[0]
            for letter in letters:
                self.assertTrue("ALT-" + letter in section, heading + ": ALT-" + letter)
                self.assertTrue("ALT-" + letter in readme_section, readme_heading + ": ALT-" + letter)
        for text in [page, readme]:
            for key in ["Ins", "Backspace", "Del", "Home", "End", "ALT-X", "Ctrl-PgUp", "Ctrl-PgDn",
                        "Ctrl-Home", "Ctrl-End", "Ctrl-Left", "Ctrl-Right", "ALT-Z", "ESC ) <"]:
                self.assertTrue(key in text, key)
        self.assertIn("KENTTÄEDITORI", page)
        self.assertRegex(page, r"ALT-I\s+jättää\s+kuvan")
        self.assertRegex(readme, r"\*\*ALT-I\*\* leaves the picture")
        self.assertIn("U/*.BAK", page)
        self.assertIn("`U/*.BAK`", readme)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
