"""The README's pictures, from the real programs: zanto in tmux on zanto-vmshost (a copy of
the demo tree), its screens captured with their colours and drawn as PNG files; the
Tektronix picture is gnuplot's tek40xx output replayed by zanto-replay --png.

usage: screenshots.py BUILDDIR OUTDIR"""
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e", "lib"))
from tmuxlib import Pane  # noqa: E402

import cells_png  # noqa: E402

TIMEOUT = 30
FILE_TIME = 762526800  # 1-MAR-1994 12:00 UTC

PLOT = """
set title "sin(x) ja cos(x)"
set xrange [-10:10]
set samples 400
plot sin(x) title "sin", cos(x)*0.5 title "cos"
"""

LOCAL_FILES = {
    "RAPORTTI.TXT": b"Vuosiraportti\r\n" * 200,
    "MUISTIO.TXT": b"Muista varmuuskopiot.\r\n",
    "KUVA.BMP": bytes(range(256)) * 64,
    "LASKU.DAT": b"\x00\x01\x02" * 1000,
    "OHJELMA.EXE": b"MZ" + bytes(4000),
}


def shoot(pane, font, out, name):
    text = pane._tmux("capture-pane", "-e", "-p", "-N", "-t", "0").stdout
    path = os.path.join(out, name)
    cells_png.render(cells_png.parse_capture(text), font, path)
    print("wrote", path)


def session(build, out, font):
    work = tempfile.mkdtemp(prefix="zanto-shots-")
    try:
        volume = os.path.join(work, "host")
        shutil.copytree(os.path.join(SOURCE, "data", "demo-host"), volume)
        # The same dates in every run, so that the pictures change only when the program does.
        for here, dirs, files in os.walk(volume, topdown=False):
            for name in files + dirs:
                os.utime(os.path.join(here, name), (FILE_TIME, FILE_TIME))
        local = os.path.join(work, "local")
        os.mkdir(local)
        for name, content in LOCAL_FILES.items():
            with open(os.path.join(local, name), "wb") as f:
                f.write(content)
        os.mkdir(os.path.join(local, "ARKISTO"))
        host = shlex.quote(os.path.join(build, "zanto-vmshost")) + " --root " + shlex.quote(volume)
        # a/USA: the host's brackets as brackets (the Finnish set, the default, shows them as Ä Å).
        command = [os.path.join(build, "zanto"), "--com1=exec:" + host, "--drive=D:" + local, "a/USA"]
        env = {"ZANTO": "", "HOME": work, "TZ": "UTC", "ZANTO_LPT1": os.path.join(work, "LPT1")}
        with Pane(command, cwd=local, env=env) as pane:
            # Terminal mode first (there is no state file), on the host's command line. The
            # banner names the volume's directory, which is another one each run: ALT-I clears
            # the screen, and RETURN has the host prompt again.
            pane.wait_for("\n$", timeout=TIMEOUT)
            pane.keys("M-i")
            pane.wait_gone("Welcome", timeout=TIMEOUT)
            pane.keys("Enter")
            pane.wait_for("$", timeout=TIMEOUT)
            pane.type("DIRECTORY /SIZE /DATE")
            pane.keys("Enter")
            pane.wait_for("Total of", timeout=TIMEOUT)
            pane.wait_for("\n$", timeout=TIMEOUT)
            shoot(pane, font, out, "terminal.png")

            pane.keys("M-x")
            pane.wait_for("Valitse:", timeout=TIMEOUT)
            shoot(pane, font, out, "main-menu.png")

            pane.type("L")
            pane.wait_for("Hakemisto :  D:\\", timeout=TIMEOUT)
            pane.keys("Right")
            pane.wait_for("Tiedosto     :", timeout=TIMEOUT)
            shoot(pane, font, out, "local-files.png")
            pane.keys("M-x")
            pane.wait_for("Valitse:", timeout=TIMEOUT)

            pane.type("V")
            pane.wait_for("Hakemisto DUA0:[USER]", timeout=TIMEOUT)
            pane.wait_for("Kaikkiaan ", timeout=TIMEOUT)
            pane.wait_for("Tiedosto  ", timeout=TIMEOUT)
            shoot(pane, font, out, "host-files.png")
            pane.keys("M-x")
            pane.wait_for("Valitse:", timeout=TIMEOUT)

            # A Kermit send of the file under the cursor to the host's Kermit server.
            pane.type("3")
            pane.wait_for("Valitse = RETURN", timeout=TIMEOUT)
            pane.keys("Enter")
            pane.wait_for("Siirretyn tiedoston nimi >", timeout=TIMEOUT)
            pane.keys("Enter")
            pane.wait_for("VALMISTA TULI", timeout=60)
            shoot(pane, font, out, "kermit.png")
            pane.keys("M-x")
            pane.wait_for("Valitse:", timeout=TIMEOUT)
            pane.type("0")
            pane.exit_status(timeout=TIMEOUT)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def tektronix(build, out):
    with tempfile.TemporaryDirectory(prefix="zanto-tek-") as tmp:
        tek = os.path.join(tmp, "plot.tek")
        script = f"set terminal tek40xx\nset output '{tek}'\n{PLOT}"
        subprocess.run(["gnuplot"], input=script, text=True, check=True, capture_output=True)
        path = os.path.join(out, "tektronix.png")
        subprocess.run([os.path.join(build, "zanto-replay"), "--png", path, tek], check=True,
                       capture_output=True, timeout=60)
        print("wrote", path)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().split("\n")[-1])
    build, out = (os.path.abspath(a) for a in sys.argv[1:3])
    os.makedirs(out, exist_ok=True)
    font = cells_png.load_font()
    session(build, out, font)
    tektronix(build, out)


if __name__ == "__main__":
    main()
