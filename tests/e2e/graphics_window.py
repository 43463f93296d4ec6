"""The window view under a real X server (Xvfb). Xvfb keeps its screen in a file (-fbdir),
which the test reads as its screenshot.
- In-process: the gnuplot picture shows in the window exactly as on the raster, and keys
  and the mouse of the window answer GIN (test_graphics, WindowViewTest).
- The real zanto in tmux with a display: the host's plot opens a window beside the
  terminal, the screenshot is zanto-replay's PNG of the same bytes pixel for pixel, a key
  typed into the window ends GIN and its report reaches the host, ALT-I typed into the
  window leaves graphics mode and hides it."""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "lib"))
from gin_host import GIN_ONCE, make_plot  # noqa: E402
from picture import drawn_pixels  # noqa: E402
from tmuxlib import Pane  # noqa: E402
from window_screen import wait  # noqa: E402
from xwd import bright_pixels  # noqa: E402

build = os.path.abspath(sys.argv[1])

def zanto_in_a_window(tmp, display, screen):
    plot = os.path.join(tmp, "plot.tek")
    make_plot(plot)
    # The bytes after the plot draw a mark in the empty top-left corner, the sign that the
    # whole plot is drawn; US leaves the alpha cursor there, where GIN starts.
    with open(plot, "ab") as f:
        f.write(b"\x1d\x38\x6b\x20\x40\x38\x6b\x20\x54\x1f")
    expected = os.path.join(tmp, "expected.png")
    subprocess.run([os.path.join(build, "zanto-replay"), "--png", expected, plot],
                   check=True, capture_output=True, timeout=60)
    picture, _ = drawn_pixels(expected, lambda v: v > 128)
    first = min(picture, key=lambda p: (p[1], p[0]))

    def shows_picture():
        shot = bright_pixels(screen)
        if not shot:
            return None
        sx, sy = min(shot, key=lambda p: (p[1], p[0]))
        dx, dy = sx - first[0], sy - first[1]
        moved = {(x + dx, y + dy) for (x, y) in picture}
        return (dx, dy) if moved == shot else None

    host = os.path.join(tmp, "host.py")
    with open(host, "w") as f:
        f.write(GIN_ONCE)
    report = os.path.join(tmp, "report")
    env = {"HOME": tmp, "DISPLAY": ":" + display, "WAYLAND_DISPLAY": ""}
    line = f"--com1=exec:python3 {host} {plot} {report}"
    with Pane([os.path.join(build, "zanto"), line], cwd=tmp, env=env) as pane:
        dx, dy = wait(shows_picture, "the plot in the window, as zanto-replay draws it")
        # The terminal beside it keeps its text screen; the status row stays.
        pane.wait_row(25, lambda r: "APUA = ALT-H" in r, "the status row")
        assert not any(0x2800 <= ord(c) <= 0x28FF for c in pane.text()), "no braille with a window"

        pane.type("g")
        shown = {(x + dx, y + dy) for (x, y) in picture}
        wait(lambda: bright_pixels(screen) != shown, "the crosshair")
        # The pointer into the window, where X gives the keys; once the crosshair has
        # followed it, a letter ends GIN there.
        before = bright_pixels(screen)
        cx, cy = str(dx + 512), str(dy + 390)
        subprocess.run(["xdotool", "mousemove", "--sync", cx, cy], env=env, check=True)
        wait(lambda: bright_pixels(screen) != before, "the crosshair at the pointer")
        subprocess.run(["xdotool", "key", "a"], env=env, check=True)
        got = wait(lambda: os.path.exists(report) and os.path.getsize(report) >= 6 and open(report, "rb").read(),
                   "the GIN report at the host")
        assert got[0:1] == b"a" and got[5:6] == b"\r", got
        x = ((got[1] & 0x1F) << 5) | (got[2] & 0x1F)
        y = ((got[3] & 0x1F) << 5) | (got[4] & 0x1F)
        # Pixel (512, 390) of 1024 x 780 in vector units.
        assert abs(x - 513) <= 1 and abs(y - 390) <= 1, (x, y)

        subprocess.run(["xdotool", "key", "alt+i"], env=env, check=True)
        wait(lambda: not bright_pixels(screen), "the window to go with ALT-I")
        pane.keys("M-x")
        pane.wait_for("Valitse:")
        pane.keys("0")
        assert pane.exit_status() == 0
    print(f"zanto: the plot in a window at ({dx}, {dy}), pixel for pixel; GIN report {x}, {y}")


def main():
    with tempfile.TemporaryDirectory(prefix="zanto-xvfb-") as tmp:
        read_fd, write_fd = os.pipe()
        server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24", "-fbdir", tmp,
             "-nolisten", "tcp"],
            pass_fds=[write_fd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        try:
            with os.fdopen(read_fd) as ready:
                display = ready.readline().strip()
            assert display, "Xvfb did not start"
            env = dict(os.environ, DISPLAY=":" + display,
                       ZANTO_XVFB_SCREEN=os.path.join(tmp, "Xvfb_screen0"))
            env.pop("WAYLAND_DISPLAY", None)
            run = subprocess.run(
                [os.path.join(build, "tests", "test_graphics"), "--gtest_filter=WindowViewTest.*"],
                env=env, capture_output=True, text=True, timeout=120)
            print(run.stdout[-3000:])
            assert run.returncode == 0, run.stderr[-2000:]
            assert "[  PASSED  ] 1 test" in run.stdout, "the window test did not run"
            zanto_in_a_window(tmp, display, env["ZANTO_XVFB_SCREEN"])
        finally:
            server.terminate()
            server.wait(timeout=10)


main()
