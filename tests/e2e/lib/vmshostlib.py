"""Run build/zanto-vmshost on a kernel pty and talk to it byte by byte.

Host(build, root) starts the host with its standard input and output on the slave side of
a fresh pty; the test holds the master, as a terminal program holds its line. Every wait
reads until a condition holds, with a generous deadline, never for a fixed time.
"""
import os
import select
import shutil
import subprocess
import tempfile
import time

NUL = b"\0"
PROMPT = b"\0$ "


class Timeout(AssertionError):
    pass


class Host:
    def __init__(self, build, root=None, args=(), env=None):
        self.master, slave = os.openpty()
        environment = dict(os.environ, TZ="UTC")
        if env:
            environment.update(env)
        command = [os.path.join(build, "zanto-vmshost")]
        if root:
            command += ["--root", root]
        command += list(args)
        self.process = subprocess.Popen(command, stdin=slave, stdout=slave, stderr=slave,
                                        close_fds=True, env=environment, start_new_session=True)
        os.close(slave)
        self.pending = b""

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        os.close(self.master)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def send(self, data):
        if isinstance(data, str):
            data = data.encode("latin-1")
        os.write(self.master, data)

    def _fill(self, deadline):
        left = deadline - time.monotonic()
        if left <= 0:
            return False
        ready, _, _ = select.select([self.master], [], [], left)
        if not ready:
            return False
        try:
            data = os.read(self.master, 65536)
        except OSError:
            return False
        if not data:
            return False
        self.pending += data
        return True

    def read_until(self, marker, timeout=10):
        """Everything up to and including the first `marker`."""
        deadline = time.monotonic() + timeout
        while marker not in self.pending:
            if not self._fill(deadline):
                raise Timeout(f"no {marker!r} within {timeout}s; got {self.pending[-300:]!r}")
        end = self.pending.index(marker) + len(marker)
        out, self.pending = self.pending[:end], self.pending[end:]
        return out

    def read_byte(self, timeout=10):
        deadline = time.monotonic() + timeout
        while not self.pending:
            if not self._fill(deadline):
                raise Timeout(f"no byte within {timeout}s")
        b, self.pending = self.pending[:1], self.pending[1:]
        return b[0]

    def peek_byte(self, timeout=10):
        deadline = time.monotonic() + timeout
        while not self.pending:
            if not self._fill(deadline):
                raise Timeout(f"no byte within {timeout}s")
        return self.pending[0]

    def ready(self):
        """Bytes there now, without waiting: what a ring would hold at this moment."""
        while self._fill(time.monotonic() + 0.001):
            pass
        return len(self.pending)

    def login(self):
        """The banner up to the first prompt."""
        return self.read_until(PROMPT)

    def command(self, text, timeout=10):
        """Types a command and returns everything up to the next prompt."""
        self.send(text + "\r")
        return self.read_until(PROMPT, timeout)


def quiet(host, seconds):
    """Reads until nothing has come for `seconds`; returns what came."""
    got = b""
    while True:
        before = len(host.pending)
        host._fill(time.monotonic() + seconds)
        if len(host.pending) == before:
            got, host.pending = got + host.pending, b""
            return got


def cpu_seconds(host, seconds):
    """CPU time the host itself uses in `seconds` of waiting on it."""
    def used():
        with open(f"/proc/{host.process.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    before = used()
    quiet(host, seconds)
    return used() - before


def make_volume(files, dirs=(), when=1608547931.25):
    """A root for the host: files {"SUB/NAME.TXT;1": bytes}, all dated `when`."""
    root = tempfile.mkdtemp(prefix="vmshost-test-")
    for d in dirs:
        os.makedirs(os.path.join(root, d), exist_ok=True)
    for name, data in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    for base, subdirs, names in os.walk(root):
        for n in names + subdirs:
            os.utime(os.path.join(base, n), (when, when))
    return root


def remove_volume(root):
    shutil.rmtree(root, ignore_errors=True)


class Checks:
    """Collects failures so a table of cases reports every broken row at once."""

    def __init__(self):
        self.failures = []

    def equal(self, what, got, expected):
        if got != expected:
            self.failures.append(f"{what}:\n  got      {got!r}\n  expected {expected!r}")

    def true(self, what, condition):
        if not condition:
            self.failures.append(what)

    def done(self):
        if self.failures:
            print("\n".join(self.failures))
            raise SystemExit(1)
        print("ok")
