"""The news of a line that went down in the main menu, where row 25 is the credit line and
has no room for it: it waits there, the menu stays as drawn, and terminal mode shows it on
row 25 as soon as it is entered. An exec: line whose command ended is started again by
RETURN in terminal mode, as row 25 says."""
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

# Each run of the command counts itself, and ends when a line is typed to it.
COUNTING = "exec:n=$(cat runs 2>/dev/null || echo 0); n=$((n+1)); echo $n > runs; echo run $n; read x"
with Run(build, line=COUNTING) as z:
    p = z.pane
    p.wait_for("run 1")
    p.type("bye")
    p.keys("Enter")
    rows = p.wait_until(lambda rows: rows[24].startswith(DOWN), "the line's news in terminal mode")
    assert rows[24].endswith("komento päättyi, RETURN käynnistää uudelleen"), rows[24]
    p.keys("Enter")
    rows = p.wait_until(lambda rows: any(r.startswith("run 2") for r in rows[:24]) and
                        rows[24].startswith(" Linja COM1 taas auki: exec:"), "the command running again")
    # The RETURN started the command; it did not go to it as a line.
    p.type("again")
    p.keys("Enter")
    p.wait_until(lambda rows: rows[24].startswith(DOWN), "the second run ended by the typed line")
    assert open(os.path.join(z.dir, "runs")).read() == "2\n"
    p.keys("M-z")
    assert p.exit_status() == 0
print("line news: kept through the main menu, shown by terminal mode; RETURN restarts an exec: line")
