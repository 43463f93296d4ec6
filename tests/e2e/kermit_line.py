"""zanto-kermit on lines that fail: a C-Kermit server killed in the middle of a transfer,
and lines that cannot be opened at all. Each ends at once, with one line on stderr that
names the line and the reason.
"""
import os
import random
import resource
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from checklist import check, run_tests  # noqa: E402
from zantolib import read, true_within, write  # noqa: E402

BUILD = os.path.abspath(sys.argv[1])
TOOL = os.path.join(BUILD, "zanto-kermit")

def server_line(directory, pidfile):
    """C-Kermit as a server on an exec: line, its PID written to pidfile."""
    return ["--line=exec:cd '%s' && echo $$ > '%s' && exec kermit -Y -x" % (directory, pidfile),
            "--host=muut"]


def size_in(directory, name):
    for entry in os.listdir(directory):
        if entry.lower() == name.lower():
            return os.path.getsize(os.path.join(directory, entry))
    return -1


def test_server_killed(direction):
    """SIGKILL to the server once a 20 MiB file is under way: the tool ends within moments
    (not after ten time-outs), says on stderr that the line went down, reports the file
    as not received and exits 1; the part that came stays on the disk."""
    with tempfile.TemporaryDirectory() as top:
        host, pc = os.path.join(top, "host"), os.path.join(top, "pc")
        os.makedirs(host)
        os.makedirs(pc)
        data = random.Random(3).randbytes(20 * 1024 * 1024)
        write(os.path.join(host if direction == "get" else pc, "HUGE.BIN"), data)
        pidfile = os.path.join(top, "pid")
        p = subprocess.Popen([TOOL, *server_line(host, pidfile), "--binary", direction, "HUGE.BIN"],
                             cwd=pc, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        arriving = pc if direction == "get" else host
        under_way = true_within(lambda: size_in(arriving, "HUGE.BIN") > 100000, 30)
        check(under_way, f"{direction}: the transfer is under way")
        os.kill(int(read(pidfile)), signal.SIGKILL)
        killed = time.monotonic()
        try:
            out, err = p.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            p.kill()
            out, err = p.communicate()
        took = time.monotonic() - killed
        out, err = out.decode(), err.decode()
        print(f"{direction}: ended {took:.2f} s after the kill")
        check(took < 5, f"{direction}: ends at once when the server dies ({took:.1f} s)")
        check(p.returncode == 1, f"{direction}: exit status 1 ({p.returncode})")
        lines = err.splitlines()
        check(len(lines) == 1 and lines[0].startswith("zanto-kermit: exec:cd ")
              and lines[0].endswith(": linja poikki: komento päättyi"),
              f"{direction}: one line on stderr names the line and why: {err!r}")
        check(out.startswith("HUGE.BIN ") and out.rstrip().endswith(" EI ONNISTUNUT"),
              f"{direction}: the file is reported as not transferred: {out!r}")
        if direction == "get":
            part = size_in(pc, "HUGE.BIN")
            got = read(os.path.join(pc, "HUGE.BIN")) if part >= 0 else b""
            check(0 < len(got) < len(data) and data.startswith(got),
                  f"get: the part that came is kept ({len(got)} bytes)")


def test_server_killed_screen():
    """The transfer screen says it too: the line's notice where Kermit errors stand."""
    with tempfile.TemporaryDirectory() as top:
        host, pc = os.path.join(top, "host"), os.path.join(top, "pc")
        os.makedirs(host)
        os.makedirs(pc)
        write(os.path.join(host, "HUGE.BIN"), random.Random(4).randbytes(20 * 1024 * 1024))
        pidfile = os.path.join(top, "pid")
        p = subprocess.Popen([TOOL, *server_line(host, pidfile), "--screen", "get", "HUGE.BIN"],
                             cwd=pc, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        check(true_within(lambda: size_in(pc, "HUGE.BIN") > 100000, 30), "screen: the get is under way")
        os.kill(int(read(pidfile)), signal.SIGKILL)
        out, err = p.communicate(timeout=60)
        rows = err.decode("latin-1").splitlines()[-25:]
        check(len(rows) == 25 and rows[22].startswith("VIRHE:")
              and rows[23].startswith(" Linja COM1 poikki: exec:cd ")
              and "komento p\x84\x84ttyi" in rows[23],
              "screen: rows 23 and 24 say that the line was lost:\n" + "\n".join(rows))


def test_disk_full():
    """A disk that fills up under a receive: the file fails with the reason on stderr (and
    in the error packet the server gets), exit 1, and what fitted stays."""
    with tempfile.TemporaryDirectory() as top:
        host, pc = os.path.join(top, "host"), os.path.join(top, "pc")
        os.makedirs(host)
        os.makedirs(pc)
        write(os.path.join(host, "BIG.BIN"), random.Random(7).randbytes(2 * 1024 * 1024))

        def small_disk():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            hard = resource.getrlimit(resource.RLIMIT_FSIZE)[1]
            resource.setrlimit(resource.RLIMIT_FSIZE, (300000, hard))

        line = ["--line=exec:ulimit -S -f unlimited; cd '%s' && exec kermit -Y -x" % host,
                "--host=muut"]
        p = subprocess.run([TOOL, *line, "get", "BIG.BIN"], cwd=pc, capture_output=True,
                           timeout=120, preexec_fn=small_disk)
        out, err = p.stdout.decode(), p.stderr.decode()
        check(p.returncode == 1, f"disk full: exit status 1 ({p.returncode})")
        check(err == "zanto-kermit: BIG.BIN: kirjoitus ei onnistunut, levy on täynnä (IO-virhe 240)\n",
              f"disk full: the reason on stderr: {err!r}")
        check(out.startswith("BIG.BIN ") and out.rstrip().endswith(" EI ONNISTUNUT"),
              f"disk full: the file is reported as not received: {out!r}")
        check(0 < size_in(pc, "BIG.BIN") <= 300000, "disk full: what fitted stays")


def main():
    run_tests([
        ("killed_get", lambda: test_server_killed("get")),
        ("killed_send", lambda: test_server_killed("send")),
        ("killed_screen", test_server_killed_screen),
        ("disk_full", test_disk_full),
    ], "all line checks passed")


if __name__ == "__main__":
    main()
