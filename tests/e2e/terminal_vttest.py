"""vttest as the host program through zanto (a/USA), with tmux running the same vttest in a
pane of its own as the reference. The cursor-movement, screen-feature and character-set
screens must read as vttest says they should and, where tmux shows the same thing, as they
read in tmux.

Where the two differ by design it is said at the check: the terminal has no screen
alignment fill (ESC # 8) and no 132-column mode, tmux's captured screen shows DEC line
drawing as plain letters, and tmux answers vttest as a VT100, so vttest offers it fewer
character-set tests."""
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from tmuxlib import Pane, wait_true  # noqa: E402

BUILD = os.path.abspath(sys.argv[1])
ZANTO = os.path.join(BUILD, "zanto")
MENU = "Enter choice number (0 - 12):"
DEC_GRAPHICS = "♦▒    °±  ┘┐┌└┼─────├┤┴┬│≤≥π#£·"


def settled(pane, rows=24, quiet=0.3, timeout=10.0):
    """The first rows of the pane once vttest has asked for RETURN (or shows its menu) and
    they have stayed the same for `quiet` seconds: vttest writes its prompt last, so a
    pause of a loaded machine in the middle of a screen is not taken for its end."""
    seen = {"rows": None, "since": time.monotonic()}

    def quiet_at_its_prompt():
        now = pane.screen()[:rows]
        now += [""] * (rows - len(now))
        whole = "\n".join(now)
        if now != seen["rows"]:
            seen.update(rows=now, since=time.monotonic())
            return None
        asking = "Push <RETURN>" in whole or MENU in whole
        return now if asking and time.monotonic() - seen["since"] >= quiet else None
    return wait_true(quiet_at_its_prompt, lambda: "the screen to settle:\n" + "\n".join(seen["rows"]),
                     timeout)


def choose(pane, choice, menu=MENU):
    pane.wait_for(menu)
    pane.type(choice)
    pane.keys("Enter")


def screens_of(pane, choice, limit=20):
    """Runs one test of vttest's main menu: every screen, pressing Return, until the menu."""
    choose(pane, choice)
    screens = []
    for _ in range(limit):
        rows = settled(pane)
        if MENU in "\n".join(rows):
            return screens
        screens.append(rows)
        pane.keys("Enter")
    raise AssertionError(f"test {choice} did not return to the menu")


def show(rows):
    return "\n".join(f"{n + 1:2}|{r}" for n, r in enumerate(rows))


def same(ours, theirs, what, skip=()):
    diff = [(y + 1, a, b) for y, (a, b) in enumerate(zip(ours, theirs))
            if a != b and y + 1 not in skip]
    assert not diff, what + ":\n" + "\n".join(
        f"{row:2}: ours   {o!r}\n    tmux   {t!r}" for row, o, t in diff)


def check_border(rows, what):
    assert rows[0] == "*" * 80 and rows[23] == "*" * 80, what + "\n" + show(rows)
    assert rows[1] == "*" + "+" * 78 + "*" and rows[22] == rows[1], what + "\n" + show(rows)
    for r in rows[2:22]:
        assert r.startswith("*+") and r.endswith("+*"), what + "\n" + show(rows)


def check_cursor_movements(ours, ref):
    assert len(ours) == len(ref) == 6, (len(ours), len(ref))
    # 1: the border of *'s and +'s (the frame of E's inside comes from ESC # 8, not here).
    check_border(ours[0], "cursor movements, screen 1")
    assert "The screen should be cleared,  and have an unbroken bor-" in ours[0][10]
    # 2 draws the same for 132 columns: only its text is checked.
    assert any("Push <RETURN>" in r for r in ours[1])
    # 3 and 4: autowrap mixed with controls; the margins must have the letters in order.
    for n in (2, 3):
        rows = ours[n]
        for y in range(2, 20):
            letter = chr(ord("I") + y - 2)
            assert rows[y][0] == letter and rows[y][79] == letter.lower(), (n + 1, show(rows))
    # 5 and 6: controls inside sequences, leading zeros: as in tmux.
    same(ours[4], ref[4], "cursor movements, screen 5")
    same(ours[5], ref[5], "cursor movements, screen 6")


def check_screen_features(ours, ref):
    assert len(ours) == len(ref) == 15, (len(ours), len(ref))
    for n in range(14):
        if n == 10:
            continue
        same(ours[n], ref[n], f"screen features, screen {n + 1}")
    # 11: origin mode; vttest's own words say where the line belongs.
    assert ours[10][23] == "Origin mode test. This line should be at the bottom of the screen.", \
        show(ours[10])
    # 15: save and restore of the cursor. The text rows as in tmux; the line-drawing rows
    # start with real lines (tmux's capture shows them as letters).
    same(ours[14], ref[14], "screen features, screen 15", skip=(12, 16))
    assert ours[14][11].startswith("line:      ─────"), show(ours[14])
    assert ours[14][15].startswith("diamonds:  ♦♦♦♦♦"), show(ours[14])


def check_character_sets(ours_pane, theirs_pane):
    # tmux answers as a VT100 and gets the installed sets at once; zanto answers as a
    # VT220 and gets vttest's character-set menu, whose 8 is that same screen.
    choose(ours_pane, "3")
    choose(ours_pane, "8", menu="Enter choice number (0 - 13):")
    ours = settled(ours_pane)
    theirs = screens_of(theirs_pane, "3")
    assert len(theirs) == 1
    same(ours, theirs[0], "installed character sets", skip=(13, 14))
    assert ours[12] == "         @ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^       @ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^"
    assert ours[13] == "         " + DEC_GRAPHICS + "       " + DEC_GRAPHICS, ours[13]
    ours_pane.keys("Enter")
    choose(ours_pane, "0", menu="Enter choice number (0 - 13):")


def main():
    workdir = tempfile.mkdtemp(prefix="zanto-vttest-")
    ours = Pane([ZANTO, "--com1=exec:vttest", "a/USA"], cwd=workdir, width=80, height=25)
    theirs = Pane(["vttest"], cwd=workdir, width=80, height=24)
    try:
        ours.wait_for(MENU)
        theirs.wait_for(MENU)
        # The menu, apart from the line speed that each pty reports.
        same(settled(ours), settled(theirs), "main menu", skip=(3,))
        check_cursor_movements(screens_of(ours, "1"), screens_of(theirs, "1"))
        check_screen_features(screens_of(ours, "2"), screens_of(theirs, "2"))
        check_character_sets(ours, theirs)
        ours.wait_for(MENU)
        ours.keys("M-z")
        assert ours.exit_status() == 0
    finally:
        ours.close()
        theirs.close()
        shutil.rmtree(workdir, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
