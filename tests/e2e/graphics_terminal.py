"""Graphics mode of the real zanto in a real terminal (tmux, no X display): a host on the
line (an exec: line) sends gnuplot's tek40xx plot and asks for GIN twice. The picture shows
in braille cells over the 80 x 24 text area while row 25 stays; keys typed in the terminal
move the crosshair and end GIN, and the reports reach the host; ALT-I gives the text
screen back. The host's next GS starts graphics mode again on a cleared picture, and ALT-X
in its GIN ends terminal mode without a report."""
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "lib"))
from gin_host import HOST_LINE, make_plot  # noqa: E402
from tmuxlib import Pane  # noqa: E402
from zantolib import main_menu_shown, wait_true  # noqa: E402

BUILD = os.path.abspath(sys.argv[1])

HOST = HOST_LINE + r'''
plot = open(sys.argv[1], "rb").read()
# The plot, then a short line in the empty top-left corner as the sign that all of it is
# drawn; US leaves the alpha cursor there, where GIN starts.
os.write(1, plot + b"\x1d\x38\x6b\x20\x40\x38\x6b\x20\x54\x1f")

for n in range(2):
    while byte() != b"g":  # typed in terminal mode: now ask for GIN
        pass
    os.write(1, b"\x1b\x1a")
    report = b""
    while len(report) < 6:
        report += byte()
    with open(sys.argv[2], "ab") as f:
        f.write(report)
# Once more after the user left graphics mode: GS starts it again on a cleared picture.
while byte() != b"g":
    pass
os.write(1, b"\x1d\x38\x6b\x20\x40\x38\x6b\x20\x54\x1f\x1b\x1a")
while True:
    b = byte()
    with open(sys.argv[2], "ab") as f:
        f.write(b)
'''


def braille_cells(rows):
    return sum(1 for row in rows for ch in row if 0x2801 <= ord(ch) <= 0x28FF)


def decode(report):
    assert len(report) == 6 and report[5] == 0x0D, report
    x = ((report[1] & 0x1F) << 5) | (report[2] & 0x1F)
    y = ((report[3] & 0x1F) << 5) | (report[4] & 0x1F)
    return chr(report[0]), x, y


def wait_file(path, size, pane, timeout=10):
    wait_true(lambda: os.path.exists(path) and os.path.getsize(path) >= size,
              lambda: f"the host's report; screen:\n{pane.text()}", timeout)
    return open(path, "rb").read()


def gin(pane, key):
    """Has the host ask for GIN and waits until the crosshair is on the picture."""
    before = pane.screen()[:24]
    pane.type(key)
    pane.wait_until(lambda rows: rows[:24] != before, "the crosshair")


def main():
    with tempfile.TemporaryDirectory(prefix="zanto-graphics-") as tmp:
        plot = os.path.join(tmp, "plot.tek")
        make_plot(plot)
        host = os.path.join(tmp, "host.py")
        with open(host, "w") as f:
            f.write(HOST)
        reports = os.path.join(tmp, "reports")
        line = f"--com1=exec:python3 {host} {plot} {reports}"
        env = {"HOME": tmp, "DISPLAY": "", "WAYLAND_DISPLAY": ""}
        with Pane([os.path.join(BUILD, "zanto"), line], cwd=tmp, env=env) as pane:
            # The corner mark comes last from the host, but it is on row 1: the frame that
            # brings it may reach the terminal before the rows below it.
            rows = pane.wait_until(lambda rows: re.search(r"(?m)^[\u2801-\u28ff]{2}", "\n".join(rows)) and
                                   braille_cells(rows[:24]) > 300 and "APUA = ALT-H" in rows[24],
                                   "the whole plot, row 25 the program's own", timeout=15)
            assert braille_cells(rows[24:]) == 0, "row 25 is the program's own"

            gin(pane, "g")
            pane.keys("a")  # a letter ends GIN where the crosshair stands
            c0, x0, y0 = decode(wait_file(reports, 6, pane))
            assert c0 == "a", c0
            gin(pane, "g")
            pane.keys("Insert", "Right", "Down", "b")  # step 11: right and down by 11 pixels
            c1, x1, y1 = decode(wait_file(reports, 12, pane)[6:])
            assert c1 == "b", c1
            assert abs((x1 - x0) - 11) <= 1 and abs((y0 - y1) - 11) <= 1, (x0, y0, x1, y1)

            pane.keys("M-i")  # leave graphics mode: the terminal is reset, the picture gone
            pane.wait_until(lambda rows: braille_cells(rows) == 0, "the picture to go")
            gin(pane, "g")
            rows = pane.screen()
            assert braille_cells(rows) < 12, "only the mark and the crosshair:\n" + pane.text()
            pane.keys("M-x")
            pane.wait_until(lambda rows: main_menu_shown(rows) and braille_cells(rows) == 0,
                            "the main menu, nothing of the picture left")
            assert os.path.getsize(reports) == 12, open(reports, "rb").read()
            pane.keys("0")
            assert pane.exit_status() == 0


main()
