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


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
