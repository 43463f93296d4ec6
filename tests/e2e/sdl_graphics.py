"""Graphics mode in the program's own window (--display=sdl): the host's gnuplot picture
takes the place of the text, shrunk to the window with every drawn line kept (exactly the
pixels zanto-replay's PNG gives, shrunk the same way); the mouse answers GIN, its left
button as CR; ALT-I brings the text back in the same window (ALT-X, the main menu);
ALT-Z ends the program."""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "lib"))
from picture import drawn_pixels  # noqa: E402
from window_screen import Window, Xvfb, blank, wait  # noqa: E402

build = os.path.abspath(sys.argv[1])
RASTER_W, RASTER_H = 1024, 780

HOST = r'''
import os, sys, tty
tty.setraw(0)
os.write(1, open(sys.argv[1], "rb").read())


def byte():
    while True:
        b = os.read(0, 1)
        if not b:
            sys.exit(1)
        if b not in (b"\x11", b"\x13"):
            return b


while byte() != b"g":
    pass
os.write(1, b"\x1b\x1a")
report = b"".join(byte() for _ in range(6))
with open(sys.argv[2] + ".tmp", "wb") as f:
    f.write(report)
os.rename(sys.argv[2] + ".tmp", sys.argv[2])
while os.read(0, 1024):
    pass
'''

PLOT = """set terminal tek40xx
set output '{out}'
set xrange [-10:10]
plot sin(x) lt 1
"""


def picture_area(w, h):
    """Where the window shows the raster, as the frontend places it."""
    if w >= RASTER_W and h >= RASTER_H:
        k = min(w // RASTER_W, h // RASTER_H)
        pw, ph = RASTER_W * k, RASTER_H * k
    elif w * RASTER_H < h * RASTER_W:
        pw, ph = w, max(1, w * RASTER_H // RASTER_W)
    else:
        ph, pw = h, max(1, h * RASTER_W // RASTER_H)
    return (w - pw) // 2, (h - ph) // 2, pw, ph


def shrunk(points, pw, ph):
    """The raster's lit pixels shrunk to pw x ph: a pixel is lit where any under it is."""
    def cover(n, size):
        at = [0] * size
        for t in range(n):
            for s in range(t * size // n, max(t * size // n + 1, (t + 1) * size // n)):
                at[s] = t
        return at
    tx, ty = cover(pw, RASTER_W), cover(ph, RASTER_H)
    return {(tx[x], ty[y]) for (x, y) in points}


def main():
    with tempfile.TemporaryDirectory(prefix="zanto-sdl-graphics-", dir=build) as tmp, Xvfb(tmp) as x11:
        plot = os.path.join(tmp, "plot.tek")
        subprocess.run(["gnuplot"], input=PLOT.format(out=plot), text=True, check=True)
        png = os.path.join(tmp, "expected.png")
        subprocess.run([os.path.join(build, "zanto-replay"), "--png", png, plot], check=True,
                       capture_output=True, timeout=60)
        picture, size = drawn_pixels(png, lambda v: v > 128)
        assert size == (RASTER_W, RASTER_H) and picture, size
        host = os.path.join(tmp, "host.py")
        with open(host, "w") as f:
            f.write(HOST)
        report = os.path.join(tmp, "report")
        program = subprocess.Popen(
            [os.path.join(build, "zanto"), "--display=sdl", f"--com1=exec:python3 {host} {plot} {report}"],
            cwd=tmp, env=x11.env(HOME=tmp, ZANTO="", ZANTO_GRAPHICS=""), stdout=subprocess.PIPE,
            stderr=subprocess.PIPE, text=True)
        try:
            win = Window(x11)
            ax, ay, pw, ph = picture_area(win.w, win.h)
            expected = {(x + ax, y + ay) for (x, y) in shrunk(picture, pw, ph)}

            def lit():
                shot = win.shot()
                return {(x - win.x, y - win.y) for y in range(win.y, win.y + win.h)
                        for x in range(win.x, win.x + win.w) if shot.pixel(x, y) & 0x808080}
            wait(lambda: lit() == expected, "the plot in the window, shrunk from zanto-replay's picture", 30)

            # The pointer in the picture's corner first (Xvfb starts it near the centre).
            x11.xdotool("mousemove", "--sync", str(win.x + ax + 20), str(win.y + ay + 20))
            x11.xdotool("key", "--window", win.id, "g")
            wait(lambda: lit() != expected, "the crosshair")
            cx, cy = win.x + ax + pw // 2, win.y + ay + ph // 2
            # Seen before the move: the crosshair may follow the pointer before we look.
            before = lit()
            x11.xdotool("mousemove", "--sync", str(cx), str(cy))
            wait(lambda: lit() != before, "the crosshair at the pointer")
            x11.xdotool("click", "1")
            got = wait(lambda: os.path.exists(report) and open(report, "rb").read(), "the GIN report")
            assert got[0:1] == b"\r" and got[5:6] == b"\r", got
            x = ((got[1] & 0x1F) << 5) | (got[2] & 0x1F)
            y = ((got[3] & 0x1F) << 5) | (got[4] & 0x1F)
            assert abs(x - 512) <= 3 and abs(y - 390) <= 3, (x, y)

            # Out of graphics mode the picture goes; the text screen (blank now, the host's
            # bytes went to the picture) is back, and the main menu shows in it.
            x11.xdotool("key", "--window", win.id, "alt+i")
            wait(lambda: len(lit()) < 50, "the picture to go")
            x11.xdotool("key", "--window", win.id, "alt+x")
            wait(lambda: not blank(win.cell(win.shot(), 1, 3)), "the main menu in the window")
            x11.last_key(win.id, "alt+z")
            out, err = program.communicate(timeout=20)
        finally:
            if program.poll() is None:
                program.kill()
        assert program.returncode == 0, (program.returncode, err)
    print(f"sdl graphics: {len(expected)} pixels of the plot in a {pw} x {ph} picture; GIN report {x}, {y}")


main()
