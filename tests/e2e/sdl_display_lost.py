"""ZANTO in its own window (--display=sdl) when the X server goes away under it: the program
ends as ALT-X from the main menu ends it (end message, exit 0) with its whole state file
written, wherever it was: at the first start's notice, in terminal mode, in the main menu,
in graphics mode.
The next start, in a terminal (tmux), shows what the state file carried: terminal mode with
the host's screen."""
import os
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


def lose_display(tmp, host, before, how):
    """Starts ZANTO under a fresh Xvfb, brings it where before() leads, then ends the server
    (how: 'kill' as a crash does, 'terminate' as a logout does). Returns stdout."""
    import subprocess
    with Xvfb(tmp) as x11:
        program = subprocess.Popen([zanto, "--display=sdl", f"--com1=exec:python3 {host}", "t2/TILA.DAT"],
                                   cwd=tmp, env=x11.env(HOME=tmp, ZANTO=""), stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True)
        try:
            win = Window(x11)
            before(x11, win)
            getattr(x11.server, how)()
            x11.server.wait(timeout=10)
            out, err = program.communicate(timeout=20)
        finally:
            if program.poll() is None:
                program.kill()
                program.communicate()
    assert program.returncode == 0, (how, program.returncode, err)
    assert END_MESSAGE in out, (how, out, err)
    assert "katkesi" in err and len(err.strip().split("\n")) == 1, err
    state = os.path.join(tmp, "TILA.DAT")
    assert os.path.getsize(state) == STATE_SIZE, (how, os.listdir(tmp))
    return open(state, "rb").read()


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


def main():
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
    print("sdl display lost: at the notice, in terminal mode, in the main menu, in graphics mode; exit 0, state file whole")


main()
