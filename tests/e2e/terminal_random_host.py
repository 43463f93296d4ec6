"""A host that writes random bytes (a fixed seed; GS left out, since it rightly starts the
vector graphics mode, which then waits for its crosshair) for a minute and goes on writing:
whatever states they have put the terminal in (print requests by the thousand, the printer
controller, auto print, modes of every kind, the host's XOFF) and with a printer that takes
only a few hundred bytes a second, ALT-X shows the main menu at once, and the terminal is
given back at the end."""
import os
import shlex
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from zantolib import (MAIN_MENU_ROWS, SHELL, TERMINAL_BANNER, Run, shell_terminal_modes,  # noqa: E402
                      start_from_shell, wait_true)

build = os.path.abspath(sys.argv[1])

# The host: raw but for IXON (it stops at our XOFF, as a VMS host does), reads and drops
# what the terminal answers, writes random.Random(1).randbytes(4096) chunks without 1Dh,
# counts them in a file, and marks the end of its first minute.
HOST = r"""
import os, random, sys, termios, threading, time, tty
tty.setraw(0)
modes = termios.tcgetattr(0)
modes[0] |= termios.IXON
termios.tcsetattr(0, termios.TCSANOW, modes)
def drain():
    while os.read(0, 65536):
        pass
threading.Thread(target=drain, daemon=True).start()
rng = random.Random(1)
start = time.monotonic()
written = 0
while True:
    chunk = rng.randbytes(4096).replace(b"\x1d", b"")
    view = memoryview(chunk)
    while view:
        view = view[os.write(1, view):]
    written += len(chunk)
    with open("written.tmp", "w") as f:
        f.write(str(written))
    os.replace("written.tmp", "written")
    if time.monotonic() - start > 60 and not os.path.exists("minute"):
        open("minute", "w").close()
"""

# LPT1: a command that takes 100 bytes every tenth of a second.
PRINTER = r"""
import os, time
while os.read(0, 100):
    time.sleep(0.1)
"""


def menu_texts_shown(rows):
    """The main menu's texts on their rows. The blanks around them may be another character:
    the menu is drawn with the terminal's erase character, which the host may have changed
    (CSI n s)."""
    return len(rows) >= 22 and rows[0].startswith("COM") and all(
        text.strip() in rows[y - 1] for y, text in MAIN_MENU_ROWS.items())


def written(z):
    try:
        with open(z.path("written")) as f:
            return int(f.read() or 0)
    except FileNotFoundError:
        return 0


with Run(build, line="exec:" + shlex.join([sys.executable, "host.py"]),
         files={"host.py": HOST.encode(), "printer.py": PRINTER.encode()},
         args=["--lpt1=|" + shlex.join([sys.executable, "printer.py"])], shell=SHELL) as z:
    start_from_shell(z, until=TERMINAL_BANNER)
    wait_true(lambda: os.path.exists(z.path("minute")), "the host's first minute", timeout=120)
    in_a_minute = written(z)
    pressed = time.monotonic()
    z.pane.keys("M-x")
    z.pane.wait_until(menu_texts_shown, "the main menu after ALT-X", timeout=5)
    menu_after = time.monotonic() - pressed
    z.pane.type("0")
    z.pane.wait_for("status=0")
    modes = shell_terminal_modes(z)
    assert modes == {"icanon", "isig", "echo", "ixon"}, f"terminal left with {modes}"
    # The terminal kept up with the host: not the few kilobytes a second of a terminal that
    # waits in every print.
    assert in_a_minute > 4 << 20, f"the host wrote only {in_a_minute} bytes in its minute"
print(f"random host: {in_a_minute / 1e6:.1f} MB in a minute; ALT-X showed the main menu in "
      f"{menu_after * 1000:.0f} ms (seen by polling the pane); the terminal was given back")
