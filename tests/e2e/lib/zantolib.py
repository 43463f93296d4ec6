"""Starting the real zanto in tmux for end-to-end tests.

Each run gets an empty working directory of its own; the program finds KBD.ZNT and
ATRIB.ZNT in its home directory (beside the binary). The line is `exec:cat` unless a test
names another, so no device is needed.
"""
import os
import shlex
import shutil
import tempfile

from tmuxlib import Pane

TERMINAL_BANNER = "Pääte-emulointi.  (APUA = ALT-H)"
END_MESSAGE = "ZANTO lopetettu normaalisti."

# The main menu's rows (1-based) as the screen shows them, trailing blanks removed.
MAIN_MENU_ROWS = {
    3: "Valitse:",
    5: "    0 = LOPPU",
    7: "    1 = Pääteohjelma",
    9: "    2 = Linja- ja pääteparametrien asetus",
    11: "    3 = Lähetä mikrolta binääritiedosto(t) (ei muunnosta)",
    12: "    4 = Lähetä mikrolta ASCII-tiedosto(t)  (muunnos)",
    14: "    5 = Lue pääkoneelta binääritiedosto(t) (ei muunnosta)",
    15: "    6 = Lue pääkoneelta ASCII-tiedosto(t)  (muunnos)",
    17: "    M = vaihda tiedonsiirtomuunnos mikro <--> pääkone",
    19: "    D = Debug pääte-emulointi",
    21: "    L = Levytiedostojen käsittely",
    22: "    V = Pääkoneen tiedostojen käsittely",
}


class Run:
    """zanto in a pane: `with Run(build, ["a/USA"]) as z: z.pane.wait_for(...)`."""

    def __init__(self, build, args=(), env=None, line="exec:cat", cwd=None, files=None,
                 width=80, height=25, shell=None):
        self.dir = cwd or tempfile.mkdtemp(prefix="zanto-e2e-")
        self.own_dir = cwd is None
        for name, content in (files or {}).items():
            with open(os.path.join(self.dir, name), "wb") as f:
                f.write(content)
        command = [os.path.join(build, "zanto")]
        if line:
            command.append("--com1=" + line)
        command += list(args)
        environment = {"ZANTO": "", "PS1": "sh> "}
        environment.update(env or {})
        if shell:
            # An interactive shell that the program runs in, to see it usable afterwards.
            self.pane = Pane(shell, cwd=self.dir, env=environment, width=width, height=height)
            self.command = " ".join(shlex.quote(c) for c in command)
        else:
            self.pane = Pane(command, cwd=self.dir, env=environment, width=width, height=height)

    def to_main_menu(self, timeout=10):
        """From the start (terminal mode when there is no state file) to the main menu."""
        self.pane.wait_for(TERMINAL_BANNER, timeout=timeout)
        self.pane.keys("M-x")
        return self.pane.wait_for("Valitse:", timeout=timeout)

    def close(self):
        self.pane.close()
        if self.own_dir:
            shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
