"""The host side of the graphics tests: gnuplot's tek40xx plot, and python hosts on an exec:
line that send it and ask for GIN once "g" is typed in terminal mode."""
import subprocess

PLOT = """set terminal tek40xx
set output '{out}'
set xrange [-10:10]
plot sin(x) lt 1
"""


def make_plot(path):
    subprocess.run(["gnuplot"], input=PLOT.format(out=path), text=True, check=True)


# Every host's start: the line raw, and byte() reads it past the terminal's flow control.
HOST_LINE = r'''
import os, sys, tty
tty.setraw(0)


def byte():
    while True:
        b = os.read(0, 1)
        if not b:
            sys.exit(1)
        if b not in (b"\x11", b"\x13"):  # the terminal's flow control
            return b

'''

# Sends the file argv[1], asks for GIN once and puts the report into argv[2], whole or not
# at all: the test reads it as soon as the file is there.
GIN_ONCE = HOST_LINE + r'''
os.write(1, open(sys.argv[1], "rb").read())
while byte() != b"g":  # typed in terminal mode: now ask for GIN
    pass
os.write(1, b"\x1b\x1a")
report = b"".join(byte() for _ in range(6))
with open(sys.argv[2] + ".tmp", "wb") as f:
    f.write(report)
os.rename(sys.argv[2] + ".tmp", sys.argv[2])
while os.read(0, 1024):
    pass
'''
