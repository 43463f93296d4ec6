"""Drive a real program in a real terminal: tmux with send-keys and capture-pane.

Each Pane runs on a private tmux server (its own socket), so tests can run in parallel.
Waits poll the screen until a condition holds; nothing sleeps for a fixed time.
"""
import os
import re
import shlex
import shutil
import subprocess
import tempfile
import time
import uuid


class Timeout(AssertionError):
    pass


def true_within(condition, timeout):
    """The tests' one wait: condition() asked until it gives a true value, which is
    returned, or until timeout seconds have gone, when its last (false) value is."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(0.02)


def wait_true(condition, what, timeout=10.0):
    """The same, failing with Timeout when no true value came; what (a text, or a function
    giving one) says what was waited for."""
    value = true_within(condition, timeout)
    if not value:
        raise Timeout(f"waited {timeout}s for " + (what() if callable(what) else what))
    return value


class Pane:
    def __init__(self, command, cwd=None, env=None, width=80, height=25, shell=False):
        """Start `command` (a list, or a shell text when shell=True) in a width x height pane."""
        self.socket = "zt-" + uuid.uuid4().hex[:12]
        self.tmpdir = tempfile.mkdtemp(prefix="zanto-tmux-")
        self.statusfile = os.path.join(self.tmpdir, "status")
        text = command if shell else " ".join(shlex.quote(c) for c in command)
        # The pane's shell records the exit status, then stays so the last screen can be read.
        wrapped = f"{text}; echo $? > {shlex.quote(self.statusfile)}; exec sleep 100000"
        environment = dict(os.environ)
        environment.setdefault("TERM", "xterm-256color")
        # A UTF-8 terminal, as tmux is, whatever locale the tests were started in.
        if not any(environment.get(k) for k in ("LC_ALL", "LC_CTYPE", "LANG")):
            environment["LANG"] = "C.UTF-8"
        if env:
            environment.update(env)
        self._tmux("-f", "/dev/null", "new-session", "-d", "-x", str(width), "-y", str(height),
                   "-c", cwd or os.getcwd(), "bash", "-c", wrapped, env=environment)
        self._tmux("set-option", "-g", "status", "off")
        self._tmux("set-option", "-g", "escape-time", "0")

    def _tmux(self, *args, env=None, check=True):
        return subprocess.run(["tmux", "-L", self.socket, *args], env=env, check=check,
                              capture_output=True, text=True)

    def keys(self, *names):
        """tmux key names: 'Enter', 'Escape', 'M-x' (ALT-X), 'C-End', 'Up', 'F1' ..."""
        for name in names:
            self._tmux("send-keys", "-t", "0", name)

    def type(self, text):
        """Types text literally (UTF-8)."""
        self._tmux("send-keys", "-t", "0", "-l", text)

    def answer(self, prompt, text="", timeout=10.0):
        """An entry line: waits for its prompt, then types text and RETURN."""
        self.wait_for(prompt, timeout)
        if text:
            self.type(text)
        self.keys("Enter")

    def resize(self, width, height):
        """The window to width x height, as a user drags a terminal window."""
        self._tmux("resize-window", "-t", "0", "-x", str(width), "-y", str(height))

    def screen(self):
        """The pane's rows as text (trailing blanks removed)."""
        out = self._tmux("capture-pane", "-p", "-t", "0").stdout
        return [line.rstrip() for line in out.split("\n")]

    def text(self):
        return "\n".join(self.screen())

    def row(self, y):
        """Screen row y (from 1) as text; "" for a row beyond the screen."""
        rows = self.screen()
        return rows[y - 1] if y - 1 < len(rows) else ""

    def styled_text(self):
        """The screen with its attributes as escape sequences, to see colours change."""
        return self._tmux("capture-pane", "-p", "-e", "-t", "0").stdout

    def wait_for(self, pattern, timeout=10.0, regex=False):
        """Waits until the screen shows pattern; returns the screen rows."""
        def shown(rows):
            whole = "\n".join(rows)
            return re.search(pattern, whole) if regex else pattern in whole
        return self.wait_until(shown, repr(pattern), timeout)

    def wait_until(self, condition, what, timeout=10.0):
        """Waits until condition(rows) holds for the screen; returns the rows.

        For checks on parts of a screen that the program may draw in more than one go."""
        seen = []

        def holds():
            seen[:] = [self.screen()]
            return seen[0] if condition(seen[0]) else None
        return wait_true(holds, lambda: f"{what}; screen was:\n" + "\n".join(seen[0]), timeout)

    def wait_row(self, y, predicate, what, timeout=10.0):
        """Waits until screen row y (from 1) satisfies predicate; returns the rows."""
        return self.wait_until(lambda rows: len(rows) >= y and predicate(rows[y - 1]),
                               f"row {y} {what}", timeout)

    def wait_gone(self, pattern, timeout=10.0):
        self.wait_until(lambda rows: pattern not in "\n".join(rows), f"{pattern!r} to go", timeout)

    def exit_status(self, timeout=10.0):
        """Waits for the program to end; returns its exit status."""
        wait_true(self._status, lambda: f"the program to end; screen:\n{self.text()}", timeout)
        return int(self._status())

    def _status(self):
        try:
            with open(self.statusfile) as f:
                return f.read().strip()
        except FileNotFoundError:
            return ""

    def kill_session(self):
        """Closes the terminal window under the program, as tmux kill-session does."""
        self._tmux("kill-session", "-t", "0", check=False)

    def close(self):
        self._tmux("kill-server", check=False)
        shutil.rmtree(self.tmpdir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
