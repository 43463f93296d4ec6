"""ZANTO in its own window (--display=sdl) under Xvfb, keys typed with xdotool, the screen
read back from Xvfb's frame buffer file.
- Without a display: one line and exit status 2.
- Terminal mode: the host's renditions in the PC's colours (bold bright white, underline
  blue, reverse black on grey), blink that comes and goes, DEC line drawing as lines that
  meet across cells, the banner on row 25; the host's bell with and without sound.
- The main menu: every text at its place, the same glyph wherever the same character
  stands and a different one for every other character, "Valitse:" bright, the rows grey.
- The window opens at the largest whole scale the display has room for; resized, it shows
  the cells at the largest whole scale that fits, centred.
- Keys typed into the window reach the host: text, Ctrl, Enter, a function key.
- ALT-X leads from terminal mode to the main menu; closing the window ends the program as
  ALT-Z does (end message, exit 0, state file written); at the next start ALT-Z ends it."""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "lib"))
from window_screen import (PC_COLOURS, Window, Xvfb, blank, colours, ink_mask,  # noqa: E402
                           wait)
from zantolib import END_MESSAGE, MAIN_MENU_ROWS, TERMINAL_BANNER  # noqa: E402

build = os.path.abspath(sys.argv[1])
zanto = os.path.join(build, "zanto")

HOST = r'''
import os, sys, tty
tty.setraw(0)
os.write(1, b"\x07\x1b[1mH\x1b[0m \x1b[4mU\x1b[0m \x1b[7mR\x1b[0m \x1b[5mB\x1b[0m N\r\n"
            b"\x1b(0lqk\r\nx x\r\nmqj\x1b(B")
typed = b""
while True:
    data = os.read(0, 1024)
    if not data:
        break
    typed += data.replace(b"\x11", b"").replace(b"\x13", b"")
    with open(sys.argv[1] + ".tmp", "wb") as f:
        f.write(typed)
    os.rename(sys.argv[1] + ".tmp", sys.argv[1])
'''


def no_display():
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    with tempfile.TemporaryDirectory() as tmp:
        run = subprocess.run([zanto, "--display=sdl", "--com1=exec:cat"], env=dict(env, HOME=tmp, ZANTO=""),
                             cwd=tmp, capture_output=True, text=True, timeout=30)
    assert run.returncode == 2, run
    lines = run.stderr.strip().split("\n")
    assert len(lines) == 1 and "DISPLAY" in lines[0], run.stderr
    run = subprocess.run([zanto], env=dict(env, HOME="/nonexistent", ZANTO="", ZANTO_DISPLAY="sdl"),
                         capture_output=True, text=True, timeout=30)
    assert run.returncode == 2 and "DISPLAY" in run.stderr, run


def start(x11, tmp, host, **env):
    return subprocess.Popen([zanto, "--display=sdl", f"--com1=exec:python3 {host} {tmp}/typed", "t2/TILA.DAT"], cwd=tmp,
                            env=x11.env(HOME=tmp, ZANTO="", **env), stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)


def cursor_only(cell, scale):
    """A blank cell, or one that only the underline cursor (scan lines 12-13 of 14) marks."""
    if blank(cell):
        return True
    return len(set(cell[:12 * 16 * scale // 14 * 9 * scale])) == 1


def terminal_screen(win):
    def ready():
        shot = win.shot()
        return shot if not blank(win.cell(shot, 1, 4)) else None
    shot = wait(ready, "the host's text in the window")
    cell = lambda col, row: win.cell(shot, col, row)  # noqa: E731
    bright, blue, grey, black = PC_COLOURS[15], PC_COLOURS[1], PC_COLOURS[7], PC_COLOURS[0]
    # Renditions in the attributes of ATRIB.ZNT: bold 0Fh, underline 01h, reverse 70h.
    for col, fg, bg in ((1, bright, black), (3, blue, black), (5, black, grey), (9, grey, black)):
        got_bg, ink = colours(cell(col, 1))
        assert got_bg == bg and fg in ink, (col, hex(got_bg), [hex(i) for i in ink])
    # Blinking (87h): seen with and without its letter; the others stay.
    steady = cell(1, 1)
    seen = set()
    wait(lambda: seen.add(blank(win.cell(win.shot(), 7, 1))) or len(seen) == 2, "B to blink", 5)
    assert win.cell(win.shot(), 1, 1) == steady
    # The box: the lines go through to the cells' edges and meet their neighbours.
    s = win.scale
    w, h = 9 * s, 16 * s
    corner, line, vertical = ink_mask(cell(1, 2)), ink_mask(cell(2, 2)), ink_mask(cell(1, 3))
    row_of = lambda m, x: [y for y in range(h) if m[y * w + x]]  # noqa: E731
    col_of = lambda m, y: [x for x in range(w) if m[y * w + x]]  # noqa: E731
    assert row_of(line, 0) == row_of(line, w - 1) == row_of(corner, w - 1) and row_of(line, 0), "─ and ┌"
    assert col_of(vertical, 0) == col_of(vertical, h - 1) == col_of(corner, h - 1) and col_of(vertical, 0), "│ and ┌"
    assert not row_of(corner, 0) and not col_of(corner, 0), "┌ has no arms up or left"
    # The banner at column 25 of row 25, bright.
    for i in range(len(TERMINAL_BANNER)):
        c = cell(26 + i, 25)
        if TERMINAL_BANNER[i] != " ":
            assert not blank(c) and max(c) > PC_COLOURS[7], i  # brighter than grey
    return shot


def main_menu(win, terminal_shot):
    def shows_menu():
        shot = win.shot()
        for row, text in MAIN_MENU_ROWS.items():
            for col in range(1, 81):
                ch = text[col - 1] if col <= len(text) else " "
                if (ch == " ") != cursor_only(win.cell(shot, col, row), win.scale):
                    return None
        return shot
    shot = wait(shows_menu, "the main menu's texts at their places")
    glyphs = {}
    for row, text in MAIN_MENU_ROWS.items():
        for col, ch in enumerate(text, 1):
            if ch != " ":
                glyphs.setdefault(ch, []).append(ink_mask(win.cell(shot, col, row)))
    shapes = {}
    for ch, masks in glyphs.items():
        common = max(set(masks), key=masks.count)
        # One cell may be under the cursor.
        assert len(masks) - masks.count(common) <= 1, f"{ch!r} drawn {len(set(masks))} ways"
        shapes[ch] = common
    assert len(set(shapes.values())) == len(shapes), "two characters drawn alike"
    # The banner's letters in terminal mode were these same glyphs.
    for i, ch in enumerate(TERMINAL_BANNER if terminal_shot else ""):
        if ch in shapes:
            assert ink_mask(win.cell(terminal_shot, 26 + i, 25)) == shapes[ch], ch
    bg, ink = colours(win.cell(shot, 1, 3))
    assert bg == PC_COLOURS[0] and PC_COLOURS[15] in ink, "Valitse: is bright"  # V has a full pixel
    bg, ink = colours(win.cell(shot, 5, 5))
    assert bg == PC_COLOURS[0] and PC_COLOURS[7] in ink and PC_COLOURS[15] not in ink, "menu rows grey"
    return len(shapes)


def main():
    no_display()
    # Beside the build, not in a crowded /tmp: the start-up reads the working directory's parents.
    with tempfile.TemporaryDirectory(prefix="zanto-sdl-", dir=build) as tmp, Xvfb(tmp, "1600x1200x24") as x11:
        host = os.path.join(tmp, "host.py")
        with open(host, "w") as f:
            f.write(HOST)
        x11.keyboard_layout("fi")  # the a-umlaut typed below has a key of its own
        program = start(x11, tmp, host)
        try:
            win = Window(x11)
            # No state file yet: the notice on row 25 waits for a key.
            wait(lambda: not blank(win.cell(win.shot(), 2, 25)), "the notice")
            x11.xdotool("key", "--window", win.id, "x")
            terminal_shot = terminal_screen(win)
            # Keys typed into the window reach the host as from the PC's keyboard: text in
            # CP437 (a-umlaut 84h, as the tty frontend gives it), Ctrl-A, Enter, F1 by KBD.ZNT.
            x11.xdotool("type", "--window", win.id, "A\u00e4")
            x11.xdotool("key", "--window", win.id, "ctrl+a", "Return", "F1")
            typed = os.path.join(tmp, "typed")
            got = wait(lambda: os.path.exists(typed) and len(open(typed, "rb").read()) >= 7 and open(typed, "rb").read(),
                       "the typed keys at the host")
            assert got == b"A\x84\x01\r\x1bOP", got
            x11.xdotool("key", "--window", win.id, "alt+x")
            kinds = main_menu(win, terminal_shot)
            # The window opened at the largest whole scale the display has room for (1440 x 800
            # on 1600 x 1200); made smaller, it shows the cells at scale 1, centred, from glyphs
            # made for that size.
            assert (win.w, win.h, win.scale) == (1440, 800, 2), vars(win)
            x11.xdotool("windowsize", "--sync", win.id, "760", "430")
            small = wait(lambda: (lambda w: w if w.w == 760 else None)(Window(x11)), "the smaller window")
            assert small.scale == 1 and (small.left - small.x, small.top - small.y) == (20, 15), vars(small)
            small_shot = wait(lambda: (lambda s: s if blank(small.cell(s, 1, 2)) and not blank(small.cell(s, 1, 3)) else None)(small.shot()),
                              "the menu at scale 1")
            assert main_menu(small, None) == kinds
            assert 4 * len(small.cell(small_shot, 1, 3)) == len(win.cell(terminal_shot, 1, 3))
            win = small
            win.close_request()
            out, err = program.communicate(timeout=20)
        finally:
            if program.poll() is None:
                program.kill()
        assert program.returncode == 0, (program.returncode, err)
        assert END_MESSAGE in out, out
        state = os.path.join(tmp, "TILA.DAT")
        assert os.path.getsize(state) == 10271 + 2 * 3840, os.listdir(tmp)
        os.utime(state, (0, 0))

        # The next start, from the state file: ALT-X to the main menu, ALT-Z ends the program.
        # The host's bell sounds this time (SDL's silent audio driver), the first time it had
        # no sound and flashed the window.
        program = start(x11, tmp, host, SDL_AUDIODRIVER="dummy")
        try:
            win = Window(x11)
            wait(lambda: not blank(win.cell(win.shot(), 27, 25)), "terminal mode again")
            x11.xdotool("key", "--window", win.id, "alt+x")
            main_menu(win, terminal_shot)
            x11.last_key(win.id, "alt+z")
            out, err = program.communicate(timeout=20)
        finally:
            if program.poll() is None:
                program.kill()
        assert program.returncode == 0 and END_MESSAGE in out, (program.returncode, out, err)
        assert os.path.getmtime(state) > 0, "ALT-Z writes the state file too"
    print(f"sdl window: scales 2 and 1, {kinds} distinct glyphs in their places, the state file written at both ends")


main()
