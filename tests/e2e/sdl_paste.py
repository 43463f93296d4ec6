"""Copy and paste through the host's flow control, in both frontends.
- The window: the host's 22 rows selected with the mouse, pasted back with the middle button
  (the selection) and with Shift-Insert (the clipboard).
- The tty frontend in tmux: the same text as a bracketed paste (tmux paste-buffer -p).
The host sends XOFF twice while the paste comes in and XON 1.5 s later each time: every
byte arrives, in order, with nothing sent while XOFF holds beyond what was already on its
way, and row 25 shows "SEIS" meanwhile."""
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "lib"))
from tmuxlib import Pane  # noqa: E402
from window_screen import PC_COLOURS, Window, Xvfb, blank, colours, wait  # noqa: E402
from zantolib import TERMINAL_BANNER  # noqa: E402

build = os.path.abspath(sys.argv[1])
zanto = os.path.join(build, "zanto")

LINES = ["%02d " % i + "".join(chr(ord("a") + (i * 7 + j) % 26) for j in range(74)) for i in range(1, 23)]
PASTED = "\r".join(LINES).encode()

# The host: shows the lines, then holds the terminal with XOFF before each round of pastes
# (it tells the test by a file), counts what comes in the 1.5 s after the test has pasted
# (nothing may), and sends XON; when the first round comes in pieces it holds once more in
# the middle: bytes already under way may come within 0.3 s, none later.
HOST = r"""
import json, os, select, sys, time, tty
tty.setraw(0)
lines, rounds, report = open(sys.argv[1]).read().split("\n"), [int(n) for n in sys.argv[2].split(",")], sys.argv[3]
os.write(1, "\r\n".join(lines).encode())
got, holds = bytearray(), []


def take(timeout):
    if not select.select([0], [], [], timeout)[0]:
        return b""
    data = os.read(0, 4096)
    if not data:
        sys.exit(1)
    return data.replace(b"\x11", b"").replace(b"\x13", b"")


def hold(seconds, grace):
    os.write(1, b"\x13")
    start, h = time.monotonic(), {"in_flight": 0, "during": 0}
    while time.monotonic() - start < seconds:
        data = take(0.05)
        h["in_flight" if time.monotonic() - start < grace else "during"] += len(data)
        got.extend(data)
    return h


total = 0
for n, size in enumerate(rounds):
    os.write(1, b"\x13")
    open(report + ".held%d" % n, "w").close()
    while not os.path.exists(report + ".pasted%d" % n):
        got.extend(take(0.05))
    h = hold(1.5, 0)
    holds.append(h)
    os.write(1, b"\x11")
    total += size
    deadline, mid = time.monotonic() + 60, n == 0
    while len(got) < total and time.monotonic() < deadline:
        if mid and len(got) >= total // 2:
            mid = False
            holds.append(hold(1.5, 0.3))
            os.write(1, b"\x11")
        got.extend(take(0.05))
with open(report + ".tmp", "w") as f:
    json.dump({"got": got.decode("latin-1"), "holds": holds}, f)
os.rename(report + ".tmp", report)
while os.read(0, 1024):
    pass
"""

# Three pastes in the first round, one in the second.
ROUNDS = [3, 1]


def host_line(tmp, name):
    host = os.path.join(tmp, "host.py")
    with open(host, "w") as f:
        f.write(HOST)
    with open(os.path.join(tmp, "lines"), "w") as f:
        f.write("\n".join(LINES))
    report = os.path.join(tmp, name)
    sizes = ",".join(str(n * len(PASTED)) for n in ROUNDS)
    return f"exec:python3 {host} {tmp}/lines {sizes} {report}", report


def check(report, what):
    result = json.load(open(report))
    got, expected = result["got"].encode("latin-1"), PASTED * sum(ROUNDS)
    assert got == expected, f"{what}: {len(got)} of {len(expected)} bytes, first difference at " + \
        str(next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b), min(len(got), len(expected))))
    holds = result["holds"]
    # The hold in the middle of a round comes only when the round is not in at one read.
    assert len(holds) >= 2, holds
    for h in holds:
        assert h["during"] == 0, f"{what}: {h['during']} bytes sent while XOFF held"
    return holds


def pasting(report, n, paste):
    wait(lambda: os.path.exists(f"{report}.held{n}"), "the host's XOFF")
    for _ in range(ROUNDS[n]):
        paste()
    open(f"{report}.pasted{n}", "w").close()


def window(tmp):
    with Xvfb(tmp) as x11:
        reports = []
        line, report = host_line(tmp, "window-report")
        program = subprocess.Popen([zanto, "--display=sdl", "--com1=" + line], cwd=tmp,
                                   env=x11.env(HOME=tmp, ZANTO=""), stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True)
        try:
            win = Window(x11)
            wait(lambda: not blank(win.cell(win.shot(), 77, 22)), "the host's rows")
            x1, y1 = win.centre(1, 1)
            x2, y2 = win.centre(80, 22)
            x11.xdotool("mousemove", "--sync", str(x1), str(y1), "mousedown", "1",
                        "mousemove", "--sync", str(x2), str(y2), "mouseup", "1")
            # The selection shows inverted.
            wait(lambda: colours(win.cell(win.shot(), 40, 10))[0] == PC_COLOURS[7], "the selection")

            def seis():
                shot = win.shot()
                return all(colours(win.cell(shot, col, 25))[0] == PC_COLOURS[7] for col in range(75, 79))
            pasting(report, 0, lambda: x11.xdotool("click", "2"))
            wait(seis, "SEIS on row 25 while the host holds")
            pasting(report, 1, lambda: x11.xdotool("key", "--window", win.id, "shift+Insert"))
            wait(lambda: os.path.exists(report), "the whole paste at the host", 60)
            reports.append(check(report, "middle button and Shift-Insert"))
        finally:
            program.kill()
            program.wait()
        return reports


def terminal(tmp):
    line, report = host_line(tmp, "tty-report")
    with Pane([zanto, "--com1=" + line], cwd=tmp, env={"HOME": tmp, "ZANTO": ""}) as pane:
        pane.wait_for(TERMINAL_BANNER)
        pane.wait_for(LINES[-1])
        pane._tmux("set-buffer", "--", "\n".join(LINES))
        paste = lambda: pane._tmux("paste-buffer", "-p", "-t", "0")  # noqa: E731
        pasting(report, 0, paste)
        pane.wait_for("SEIS")
        pasting(report, 1, paste)
        wait(lambda: os.path.exists(report), "the whole paste at the host", 60)
        holds = check(report, "bracketed paste")
        pane.keys("M-z")
        assert pane.exit_status() == 0
    return holds


def main():
    with tempfile.TemporaryDirectory(prefix="zanto-paste-", dir=build) as tmp:
        shown = window(tmp)
        typed = terminal(tmp)
    print(f"paste: {len(PASTED) * sum(ROUNDS)} bytes whole through the host's XOFF holds in the window {shown} and in tmux {typed}")


main()
