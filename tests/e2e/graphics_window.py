"""The window view under a real X server (Xvfb): the gnuplot picture shows in the window
exactly as on the raster, and keys and the mouse of the window answer GIN. Xvfb keeps its
screen in a file (-fbdir), which the test reads as its screenshot."""
import os
import subprocess
import sys
import tempfile

build = sys.argv[1]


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
        finally:
            server.terminate()
            server.wait(timeout=10)


main()
