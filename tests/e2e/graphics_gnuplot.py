"""A real Tektronix client: gnuplot's tek40xx output replayed through the vector decoder
onto the raster (zanto-replay --png) has the plot's border, tics and curves where gnuplot's
own PNG of the same plot at the same size has them."""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "lib"))
from picture import drawn_pixels, near_fraction  # noqa: E402

build = sys.argv[1]

# Margins fixed in screen fractions, so that both terminals lay the plot out alike whatever
# their fonts; one line type, because tek40xx draws the others dashed and png in colour.
PLOT = """
set lmargin at screen 0.10
set rmargin at screen 0.95
set bmargin at screen 0.10
set tmargin at screen 0.92
set title "sin(x) ja cos(x)"
set xrange [-10:10]
set samples 400
plot sin(x) title "sin" lt 1, cos(x)*0.5 title "cos" lt 1
"""


def gnuplot(terminal, output):
    script = f"set terminal {terminal}\nset output '{output}'\n{PLOT}"
    subprocess.run(["gnuplot"], input=script, text=True, check=True, capture_output=True)


def main():
    with tempfile.TemporaryDirectory(prefix="zanto-gnuplot-") as tmp:
        tek = os.path.join(tmp, "plot.tek")
        theirs = os.path.join(tmp, "gnuplot.png")
        ours = os.path.join(tmp, "zanto.png")
        gnuplot("tek40xx", tek)
        gnuplot("png size 1024,780", theirs)
        run = subprocess.run([os.path.join(build, "zanto-replay"), "--png", ours, tek],
                             capture_output=True, text=True, timeout=60)
        assert run.returncode == 0, run.stderr
        mine, size = drawn_pixels(ours, lambda v: v > 128)
        assert size == (1024, 780), size
        their, size = drawn_pixels(theirs, lambda v: v < 200)
        assert size == (1024, 780), size

        # The plot area (inside the border, without the key's texts): curves only.
        plot_area = (106, 66, 968, 696)
        key_texts = (800, 66, 968, 130)
        curves = {p for p in their if not (key_texts[0] <= p[0] <= key_texts[2] and p[1] <= key_texts[3])}
        checks = [
            ("gnuplot's curves near ours", near_fraction(curves, mine, 2, plot_area), 0.98),
            ("our curves near gnuplot's", near_fraction(
                {p for p in mine if not (key_texts[0] <= p[0] <= key_texts[2] and p[1] <= key_texts[3])},
                their, 2, plot_area), 0.98),
            # The border with its tics: the bands around the four sides of the plot.
            ("left border and tics", near_fraction(their, mine, 2, (95, 55, 115, 704)), 0.95),
            ("bottom border and tics", near_fraction(their, mine, 2, (95, 690, 980, 704)), 0.95),
            ("right border and tics", near_fraction(their, mine, 2, (960, 55, 980, 704)), 0.95),
            ("top border and tics", near_fraction(their, mine, 2, (95, 55, 980, 70)), 0.95),
            # Everything, texts too, drawn in other fonts.
            ("all of gnuplot's pixels near ours", near_fraction(their, mine, 2), 0.80),
        ]
        # Bytes that never enter graphics mode make no picture, and say so.
        text = os.path.join(tmp, "text.bin")
        with open(text, "wb") as f:
            f.write(b"plain text\r\n")
        none = os.path.join(tmp, "none.png")
        run = subprocess.run([os.path.join(build, "zanto-replay"), "--png", none, text],
                             capture_output=True, text=True, timeout=60)
        assert run.returncode == 1 and "graphics" in run.stderr and not os.path.exists(none), run

        failed = False
        for name, (share, count), least in checks:
            print(f"{name}: {share:.3f} of {count} pixels (at least {least})")
            failed |= share < least or count == 0
        assert not failed, "the pictures differ"


main()
