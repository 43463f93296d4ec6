"""ZANTO in its own window (--display=sdl) when the X server is not there, and when it goes
away under it. Not there: one line, exit status 2. Gone: the program ends as ALT-X from the
main menu ends it (end message, exit 0) with its whole state file written, wherever it was:
at the first start's notice, in terminal mode, in the main menu, in graphics mode. The next
start, in a terminal (tmux), shows what the state file carried: terminal mode with the
host's screen. A signal from outside (a hang-up as the session that started it ends, SIGTERM,
SIGINT) ends it the same way, as closing the window does."""
import os
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "lib"))
from gin_host import make_plot  # noqa: E402
from window_screen import Window, Xvfb, blank, wait  # noqa: E402
from zantolib import END_MESSAGE, TERMINAL_BANNER, Run  # noqa: E402

build = os.path.abspath(sys.argv[1])
zanto = os.path.join(build, "zanto")
STATE_SIZE = 10271 + 2 * 3840
MARK = "Ikkuna katosi alta 42"

HOST = f'''
import os, tty
tty.setraw(0)
os.write(1, b"{MARK}\\r\\n")
while os.read(0, 1024):
    pass
'''


PLOT_HOST = '''
import os, tty
tty.setraw(0)
os.write(1, open("{plot}", "rb").read())
while os.read(0, 1024):
    pass
'''


def run_window(tmp, host, before, end):
    """Starts ZANTO under a fresh Xvfb, brings it where before() leads, then ends it from
    outside with end(x11, program). Returns the exit status, stdout and stderr."""
    with Xvfb(tmp) as x11:
        program = subprocess.Popen([zanto, "--display=sdl", f"--com1=exec:python3 {host}", "t2/TILA.DAT"],
                                   cwd=tmp, env=x11.env(HOME=tmp, ZANTO=""), stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True)
        try:
            win = Window(x11)
            before(x11, win)
            end(x11, program)
            out, err = program.communicate(timeout=20)
        finally:
            if program.poll() is None:
                program.kill()
                program.communicate()
    return program.returncode, out, err


def saved_state(tmp, what):
    state = os.path.join(tmp, "TILA.DAT")
    assert os.path.getsize(state) == STATE_SIZE, (what, os.listdir(tmp))
    return open(state, "rb").read()


def lose_display(tmp, host, before, how):
    """Ends the X server under the program (how: 'kill' as a crash does, 'terminate' as a
    logout does). Returns the state file."""
    def end(x11, program):
        getattr(x11.server, how)()
        x11.server.wait(timeout=10)
    status, out, err = run_window(tmp, host, before, end)
    assert status == 0, (how, status, err)
    assert END_MESSAGE in out, (how, out, err)
    assert "katkesi" in err and len(err.strip().split("\n")) == 1, err
    return saved_state(tmp, how)


def signalled(tmp, host, before, sig):
    """Sends the program sig. Returns the state file."""
    status, out, err = run_window(tmp, host, before, lambda x11, program: program.send_signal(sig))
    name = signal.Signals(sig).name
    assert status == 0, (name, status, err)
    assert END_MESSAGE in out, (name, out, err)
    return saved_state(tmp, name)


def at_notice(x11, win):
    # No state file yet: the notice on row 25 waits for a key.
    wait(lambda: not blank(win.cell(win.shot(), 2, 25)), "the notice")


def in_terminal_mode(x11, win):
    at_notice(x11, win)
    x11.xdotool("key", "--window", win.id, "x")
    wait(lambda: not blank(win.cell(win.shot(), len(MARK), 1)), "the host's text in the window")


def in_main_menu(x11, win):
    # Terminal mode first: the state file says the program was left there.
    wait(lambda: not blank(win.cell(win.shot(), 1, 1)), "the host's screen from the state file")
    x11.xdotool("key", "--window", win.id, "alt+x")
    # "Valitse:" on row 3 and "0 = LOPPU" on row 5, where terminal mode has nothing.
    wait(lambda: (lambda s: not blank(win.cell(s, 1, 3)) and not blank(win.cell(s, 5, 5)))(win.shot()),
         "the main menu")


def in_graphics_mode(x11, win):
    # The host's plot takes the window's place: the text of row 1 goes, and the plot's frame
    # crosses the window's middle row, where terminal mode's screen has nothing.
    def plot_shown():
        shot = win.shot()
        y = win.y + win.h // 2
        crossings = sum(1 for x in range(win.x, win.x + win.w) if shot.pixel(x, y) & 0x808080)
        return crossings >= 2 and blank(win.cell(shot, 1, 1))
    wait(plot_shown, "the plot in the window", 30)


def next_start(tmp):
    """The state file read by a start in a terminal: terminal mode with the host's screen."""
    with Run(build, ["t2/TILA.DAT"], cwd=tmp, env={"HOME": tmp}) as z:
        z.pane.wait_until(lambda r: r[0] == MARK and TERMINAL_BANNER in r[24],
                          "the host's screen on row 1 and terminal mode's banner on row 25")
        z.pane.keys("M-z")
        assert z.pane.exit_status() == 0


def no_server():
    """DISPLAY names a server that is not there: one line and exit status 2, at once."""
    with tempfile.TemporaryDirectory(prefix="zanto-sdl-lost-", dir=build) as tmp:
        # A display number no server of this machine has: its socket does not exist.
        display = next(f":{n}" for n in range(4000, 5000) if not os.path.exists(f"/tmp/.X11-unix/X{n}"))
        run = subprocess.run([zanto, "--display=sdl", "--com1=exec:cat"], cwd=tmp, capture_output=True, text=True,
                             env=dict(os.environ, DISPLAY=display, HOME=tmp, ZANTO=""), timeout=20)
    assert run.returncode == 2 and len(run.stderr.strip().split("\n")) == 1, run


def main():
    no_server()
    # Beside the build, not in a crowded /tmp: the start-up reads the working directory's parents.
    with tempfile.TemporaryDirectory(prefix="zanto-sdl-lost-", dir=build) as tmp:
        host = os.path.join(tmp, "host.py")
        with open(host, "w") as f:
            f.write(HOST)
        lose_display(tmp, host, at_notice, "terminate")

        os.remove(os.path.join(tmp, "TILA.DAT"))
        state = lose_display(tmp, host, in_terminal_mode, "kill")
        # The host's text is on the saved terminal screen: character, attribute, ...
        assert "".join(c + "\x07" for c in MARK).encode() in state, "the screen in the state file"
        next_start(tmp)

        # Left from the main menu as ALT-X and 0 leave it: terminal mode comes first again.
        lose_display(tmp, host, in_main_menu, "kill")
        next_start(tmp)

        # In graphics mode, the host's plot in the window.
        plot = os.path.join(tmp, "plot.tek")
        make_plot(plot)
        with open(host, "w") as f:
            f.write(PLOT_HOST.format(plot=plot))
        lose_display(tmp, host, in_graphics_mode, "kill")

        # Signals, in terminal mode.
        with open(host, "w") as f:
            f.write(HOST)
        for sig in (signal.SIGHUP, signal.SIGTERM, signal.SIGINT):
            os.remove(os.path.join(tmp, "TILA.DAT"))
            state = signalled(tmp, host, in_terminal_mode, sig)
            assert "".join(c + "\x07" for c in MARK).encode() in state, (sig, "the screen in the state file")
            next_start(tmp)
    print("sdl display lost: at the notice, in terminal mode, in the main menu, in graphics mode; "
          "SIGHUP, SIGTERM, SIGINT in terminal mode; exit 0, state file whole")


main()
