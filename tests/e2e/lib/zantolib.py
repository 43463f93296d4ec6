"""Starting the real zanto in tmux for end-to-end tests.

Each run gets an empty working directory of its own; the program finds KBD.ZNT and
ATRIB.ZNT in its home directory (beside the binary). The line is `exec:cat` unless a test
names another, so no device is needed; VmsRun puts it on zanto-vmshost.
"""
import os
import re
import shlex
import shutil
import subprocess
import tempfile

from tmuxlib import Pane, Timeout, true_within, wait_true  # noqa: F401 (the tests' one wait)

TERMINAL_BANNER = "Pääte-emulointi.  (APUA = ALT-H)"
# An interactive shell with a prompt to wait for: zanto is started from it (Run(shell=...))
# to see the terminal as the program leaves it.
SHELL = ["env", "PS1=sh> ", "bash", "--norc", "--noprofile", "-i"]
END_MESSAGE = "ZANTO lopetettu normaalisti."
# The host's DCL prompt on a line of its own (a regular expression for Pane.wait_for).
DCL_PROMPT = r"(?m)^\$$"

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


def main_menu_shown(rows):
    """The main menu is on the screen whole: its rows and the status line on row 1 (a
    frame reaches the terminal in pieces, so one text of it says nothing of the rest)."""
    return len(rows) >= 22 and rows[0].startswith("COM") and all(
        rows[y - 1] == text for y, text in MAIN_MENU_ROWS.items())


class Run:
    """zanto in a pane: `with Run(build, ["a/USA"]) as z: z.pane.wait_for(...)`."""

    def __init__(self, build, args=(), env=None, line="exec:cat", cwd=None, files=None,
                 width=80, height=25, shell=None):
        self.dir = cwd or tempfile.mkdtemp(prefix="zanto-e2e-")
        self.own_dir = cwd is None
        for name, content in (files or {}).items():
            write(os.path.join(self.dir, name), content)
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
        """From the start (terminal mode when there is no state file) to the main menu;
        returns its rows once they are all shown."""
        self.pane.wait_for(TERMINAL_BANNER, timeout=timeout)
        self.pane.keys("M-x")
        return self.pane.wait_until(main_menu_shown, "the main menu", timeout)

    def at_dcl_prompt(self, timeout=10):
        """Terminal mode at the start, the host's DCL prompt shown."""
        self.pane.wait_for(TERMINAL_BANNER, timeout=timeout)
        return self.pane.wait_for(DCL_PROMPT, timeout=timeout, regex=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def quit(self, key="M-z"):
        """Ends the program with key (ALT-Z; "0" from the main menu): it must exit with 0."""
        self.pane.keys(key)
        status = self.pane.exit_status()
        assert status == 0, f"exit status {status}; screen:\n{self.pane.text()}"

    def close(self):
        self.pane.close()
        if self.own_dir:
            shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def start_from_shell(z, until=None):
    """Types the program's command at the shell (Run(shell=SHELL)) with its exit status
    echoed after it, then goes on to the main menu, or waits for until."""
    z.pane.wait_for("sh>")
    z.pane.type(z.command + "; echo status=$?")
    z.pane.keys("Enter")
    if until:
        z.pane.wait_for(until)
    else:
        z.to_main_menu()


def shell_terminal_modes(z):
    """After the program has ended: which of icanon, echo, isig and ixon the shell's
    terminal has on."""
    z.pane.type("stty -a | tr ' ' '\\n' | grep -xE -- '-?(icanon|echo|isig|ixon)' | tr '\\n' ,; echo")
    z.pane.keys("Enter")
    flags = r"^-?[a-z]+(,-?[a-z]+){3},$"
    rows = z.pane.wait_for("(?m)" + flags, regex=True)
    line = next(r for r in rows if re.match(flags, r))
    return {flag for flag in line.strip(",").split(",") if not flag.startswith("-")}


def installed_env(bindir, home):
    """The environment of an installed zanto: its bin/ on the PATH and nothing of the build,
    the sources or the tests' own settings."""
    env = {"PATH": bindir + ":/usr/bin:/bin", "ZANTO": "", "HOME": home}
    for name in ["ZANTO_COM1", "ZANTO_LPT1", "ZANTO_DISPLAY"]:
        env[name] = ""
    return env


def first_start_on_the_demo_host(pane):
    """An installed zanto's first start on zanto-vmshost, up to the main menu; its rows.
    The sample ZANTO.OPT names the state file ZANTO.TIL, which the first run has not got."""
    pane.wait_for("Talletus ei onnistunut!")
    pane.keys("Enter")
    pane.wait_for(TERMINAL_BANNER)
    pane.wait_for("Welcome to the ZANTO demo host")
    pane.wait_for("\n$")
    pane.keys("M-x")
    return pane.wait_until(main_menu_shown, "the main menu")


def vmshost_line(build, root):
    """The line to zanto-vmshost with its disk in the directory root (an exec: line runs
    through the shell)."""
    return f"exec:{shlex.quote(os.path.join(build, 'zanto-vmshost'))} --root {shlex.quote(root)}"


class VmsRun(Run):
    """zanto on zanto-vmshost whose disk is host/ in the program's working directory (made
    there unless it is already)."""

    def __init__(self, build, args=(), cwd=None, **options):
        workdir = cwd or tempfile.mkdtemp(prefix="zanto-e2e-")
        self.root = os.path.join(workdir, "host")
        os.makedirs(self.root, exist_ok=True)
        super().__init__(build, args, line=vmshost_line(build, self.root), cwd=workdir, **options)
        self.own_dir = cwd is None

    def host_file(self, name, data):
        write(os.path.join(self.root, name), data.encode() if isinstance(data, str) else data)


def zanto_pid(directory):
    """The zanto process whose working directory is directory."""
    out = subprocess.run(["pgrep", "-x", "zanto"], capture_output=True, text=True).stdout.split()
    for pid in out:
        try:
            if os.readlink(f"/proc/{pid}/cwd") == directory:
                return int(pid)
        except OSError:
            pass
    raise AssertionError("zanto is not running in " + directory)


def wait_idle(pid, timeout=10.0):
    """Waits until the program waits for the user: its main thread asleep in epoll_wait,
    as it is between one key and the next."""
    def idle():
        with open(f"/proc/{pid}/wchan") as f:
            return f.read() == "do_epoll_wait"
    wait_true(idle, "zanto to wait for a key", timeout)


def bytes_read(pid):
    """All that the process has read so far, in bytes (every thread, every file)."""
    with open(f"/proc/{pid}/io") as f:
        return int(next(line.split()[1] for line in f if line.startswith("rchar:")))


def wait_keys_handled(pid, until, timeout=10.0):
    """Waits until the process has read `until` bytes in all (bytes_read before the keys
    were sent, and the keys' bytes) and waits for a key again: the keys have been handled,
    also those that change nothing on the screen."""
    wait_true(lambda: bytes_read(pid) >= until, "zanto to read the keys", timeout)
    wait_idle(pid, timeout)


def wait_ended(pid, what, timeout=10.0):
    """Waits until the process has ended (gone, or a zombie no one has reaped)."""
    def ended():
        try:
            with open(f"/proc/{pid}/stat") as f:
                return f.read().rsplit(")", 1)[1].split()[0] == "Z"
        except OSError:
            return True
    wait_true(ended, what, timeout)


def check(condition, message, pane):
    """An assertion whose failure shows the screen."""
    if not condition:
        raise AssertionError(message + "\nscreen:\n" + pane.text())


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def wait_file(path, data, timeout=60):
    """Waits until the file at path holds exactly data: a transfer has brought it whole."""
    wait_true(lambda: os.path.exists(path) and read(path) == data,
              f"{path} to arrive whole", timeout)
