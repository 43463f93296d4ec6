"""ZANTO in its own window (--display=sdl) told to end by a signal: a hang-up (the session
that started it ends), SIGTERM (a shutdown) or SIGINT. Each ends the program as closing the
window does (end message, exit 0) with its whole state file written; the next start, in a
terminal, shows terminal mode with the host's screen the state file carried."""
import os
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "lib"))
from window_screen import Window, Xvfb, blank, wait  # noqa: E402
from zantolib import END_MESSAGE, TERMINAL_BANNER, Run  # noqa: E402

build = os.path.abspath(sys.argv[1])
zanto = os.path.join(build, "zanto")
STATE_SIZE = 10271 + 2 * 3840
MARK = "Signaali tuli 17"

HOST = f'''
import os, tty
tty.setraw(0)
os.write(1, b"{MARK}\\r\\n")
while os.read(0, 1024):
    pass
'''


def ended_by(tmp, host, sig):
    """Starts ZANTO in a window under a fresh Xvfb, takes it into terminal mode with the host's
    text shown, and sends it sig."""
    with Xvfb(tmp) as x11:
        program = subprocess.Popen([zanto, "--display=sdl", f"--com1=exec:python3 {host}", "t2/TILA.DAT"],
                                   cwd=tmp, env=x11.env(HOME=tmp, ZANTO=""), stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True)
        try:
            win = Window(x11)
            if not os.path.exists(os.path.join(tmp, "TILA.DAT")):
                # The first start's notice on row 25 waits for a key.
                wait(lambda: not blank(win.cell(win.shot(), 2, 25)), "the notice")
                x11.xdotool("key", "--window", win.id, "x")
            wait(lambda: not blank(win.cell(win.shot(), len(MARK), 1)), "the host's text in the window")
            program.send_signal(sig)
            out, err = program.communicate(timeout=20)
        finally:
            if program.poll() is None:
                program.kill()
                program.communicate()
    name = signal.Signals(sig).name
    assert program.returncode == 0, (name, program.returncode, err)
    assert END_MESSAGE in out, (name, out, err)
    state = os.path.join(tmp, "TILA.DAT")
    assert os.path.getsize(state) == STATE_SIZE, (name, os.listdir(tmp))
    assert "".join(c + "\x07" for c in MARK).encode() in open(state, "rb").read(), (name, "the screen")


def next_start(tmp):
    with Run(build, ["t2/TILA.DAT"], cwd=tmp, env={"HOME": tmp}) as z:
        z.pane.wait_until(lambda r: r[0] == MARK and TERMINAL_BANNER in r[24],
                          "the host's screen on row 1 and terminal mode's banner on row 25")
        z.pane.keys("M-z")
        assert z.pane.exit_status() == 0


def main():
    # Beside the build, not in a crowded /tmp: the start-up reads the working directory's parents.
    with tempfile.TemporaryDirectory(prefix="zanto-sdl-signals-", dir=build) as tmp:
        host = os.path.join(tmp, "host.py")
        with open(host, "w") as f:
            f.write(HOST)
        for sig in (signal.SIGHUP, signal.SIGTERM, signal.SIGINT):
            ended_by(tmp, host, sig)
            next_start(tmp)
            os.remove(os.path.join(tmp, "TILA.DAT"))
    print("sdl signals: SIGHUP, SIGTERM and SIGINT end the window as its close does; exit 0, state file whole")


main()
