"""The news of a line that went down in the main menu, where row 25 is the credit line and
has no room for it: it waits there, the menu stays as drawn, and terminal mode shows it on
row 25 as soon as it is entered."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from zantolib import MAIN_MENU_ROWS, Run  # noqa: E402

build = os.path.abspath(sys.argv[1])
CREDIT = "    ZANTO  -  DEC-pääte, Kermit ja tiedostot VMS-koneille"
# The host: whatever is typed goes nowhere; it ends when the test makes the file "stop".
HOST = "exec:sh -c 'while [ ! -e stop ]; do sleep 0.05; done; touch gone'"
DOWN = " Linja COM1 poikki: "


def line_goes_down(z):
    open(os.path.join(z.dir, "stop"), "w").close()
    z.pane.wait_until(lambda rows: os.path.exists(os.path.join(z.dir, "gone")), "the host to end")


with Run(build, line=HOST) as z:
    p = z.pane
    z.to_main_menu()
    p.wait_until(lambda rows: rows[24] == CREDIT and rows[2] == MAIN_MENU_ROWS[3], "the whole main menu")
    line_goes_down(z)
    # A key outside the menu's set wakes the menu's wait; its credit line stays.
    p.keys("x")
    assert p.screen()[24] == CREDIT, p.text()
    p.keys("1")
    rows = p.wait_until(lambda rows: rows[24].startswith(DOWN), "the line's news in terminal mode")
    assert "komento päättyi" in rows[24], rows[24]
    p.keys("M-z")
    assert p.exit_status() == 0
print("line news: kept through the main menu, shown by terminal mode")
