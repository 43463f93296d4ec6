"""A terminal that starts a bracketed paste and never sends its end marker (tmux is made to
send the raw start marker and text): the tty frontend ends the paste after a second without
a byte, the text reaches the host, and the keys typed afterwards are keys again: text to the
host, ALT-X to the main menu."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from zantolib import TERMINAL_BANNER, Run  # noqa: E402

build = os.path.abspath(sys.argv[1])


def raw(pane, data):
    pane._tmux("send-keys", "-t", "0", "-H", *(f"{b:02x}" for b in data))


with Run(build, line="exec:cat") as z:
    p = z.pane
    p.wait_for(TERMINAL_BANNER)
    raw(p, b"\x1b[200~pasted")
    # cat sends back what the paste typed.
    p.wait_until(lambda rows: rows[0] == "pasted", "the paste at the host once it stalled")
    p.type("typed")
    p.wait_until(lambda rows: rows[0] == "pastedtyped", "a key typed after the stalled paste")
    p.keys("M-x")
    p.wait_for("Valitse:")
    p.keys("M-z")
    assert p.exit_status() == 0
print("paste stall: the paste ended after a second without its end marker; keys typed after it work")
