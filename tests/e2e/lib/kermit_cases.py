"""What the Kermit interop tests share: zanto-kermit run on a line, a case's directories,
files compared byte for byte, and a table of cases run in parallel.

A case is a function that returns the list of its problems (empty: it passed); each runs in
directories of its own, so they all run at once.
"""
import os
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
from contextlib import contextmanager

from zantolib import read, write


def find(directory, name):
    """The file name in directory, in any case (Kermits change the case of names)."""
    for entry in os.listdir(directory):
        if entry.lower() == name.lower():
            return os.path.join(directory, entry)
    return None


def exec_line(directory, command):
    return "--line=exec:cd '%s' && exec %s" % (directory, command)


def server_script(top, settings):
    """The command of a C-Kermit server with settings, from a script in top: -C's commands
    are not taken before -x starts the server."""
    script = os.path.join(top, "server.ksc")
    write(script, "".join(f"{s}\n" for s in [*settings, "server"]).encode())
    return f"kermit '{script}' -Y"


class Tool:
    def __init__(self, build):
        self.path = os.path.join(os.path.abspath(build), "zanto-kermit")

    def run(self, args, cwd, timeout=90):
        """Exit status and everything the tool printed."""
        p = subprocess.run([self.path, *args], cwd=cwd, capture_output=True, timeout=timeout)
        return p.returncode, p.stdout.decode("latin-1") + p.stderr.decode("latin-1")

    def expect(self, problems, what, args, cwd):
        code, out = self.run(args, cwd)
        if code != 0:
            problems.append(f"{what} exits {code}: {out}")


@contextmanager
def case_directories(files=None):
    """top, pc, host and back, made; files written into pc."""
    with tempfile.TemporaryDirectory() as top:
        paths = [os.path.join(top, d) for d in ("pc", "host", "back")]
        for d in paths:
            os.makedirs(d)
        for name, data in (files or {}).items():
            write(os.path.join(paths[0], name), data)
        yield (top, *paths)


def compare(problems, directory, files, what):
    """Every file of files is in directory, byte for byte."""
    for name, data in files.items():
        path = find(directory, name)
        if path is None:
            problems.append(f"{name} {what}: missing")
        elif read(path) != data:
            problems.append(f"{name} {what}: {len(read(path))} bytes, not the {len(data)} sent")


def run_cases(cases):
    """Runs the table {name: case} in parallel, prints each result and the closing line,
    and exits 1 when one failed."""
    only = sys.argv[2:]
    if only:
        cases = {k: v for k, v in cases.items() if any(o in k for o in only)}
    with ThreadPoolExecutor(max_workers=len(cases)) as pool:
        futures = {name: pool.submit(case) for name, case in cases.items()}
    failed = 0
    for name, future in futures.items():
        problems = future.result()
        for p in problems:
            print(f"FAIL {name}: {p}")
        if not problems:
            print(f"ok   {name}")
        failed += bool(problems)
    print(f"{len(cases) - failed} passed, {failed} failed")
    sys.exit(1 if failed else 0)
