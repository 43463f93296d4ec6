"""ALT-V in terminal mode with a file long enough that the packet trail scrolls the
transfer screen many times: the file arrives whole, and afterwards the terminal shows the
screen it showed before, and the scrollback holds the host's lines, not the trail."""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "lib"))
from zantolib import Run, wait_true  # noqa: E402

BUILD = os.path.abspath(sys.argv[1])
TIMEOUT = 60


def main():
    host = tempfile.mkdtemp(prefix="zanto-kermit-host-")
    # About 2,000 packets: the trail of two characters a packet fills the screen twice.
    text = b"".join(b"line %05d of a long text file\r\n" % n for n in range(6000))
    try:
        line = f"exec:{os.path.join(BUILD, 'zanto-vmshost')} --root {host}"
        with Run(BUILD, ["m/1"], line=line, files={"LONG.TXT": text}) as z:
            pane = z.pane
            pane.wait_until(lambda rows: "$" in rows, "the DCL prompt", timeout=TIMEOUT)
            for n in range(30):  # lines to scroll back to, and a screen full of them
                pane.type(f"SHOW DEFAULT ! mark {n:02d}")
                pane.keys("Enter")
            pane.wait_until(lambda rows: any("mark 29" in r for r in rows)
                            and rows.count("$") == 1 and rows.index("$") > rows.index(next(r for r in rows if "mark 29" in r)), "the last command's answer")
            before = pane.screen()[:24]
            assert any("mark 29" in r for r in before), "\n".join(before)

            pane.keys("M-v")
            pane.wait_for("Valitse siirrettävä tiedosto", timeout=TIMEOUT)
            pane.type("LONG.TXT")
            pane.keys("Enter")
            # C-Kermit stores the text with its own line ends.
            target, wanted = os.path.join(host, "LONG.TXT"), text.replace(b"\r\n", b"\n")

            def arrived():
                if not os.path.exists(target):
                    return False
                with open(target, "rb") as f:
                    return f.read().replace(b"\r\n", b"\n") == wanted
            wait_true(arrived, pane.text, TIMEOUT)

            # Back in the terminal: its own screen again, line for line, moved up by what the
            # host said after the transfer (the end of its server, which may begin on the
            # prompt's row: that row is left out).
            body = before[:before.index("$")]

            def restored(rows):
                return any(body[k:] == rows[:len(body) - k] for k in range(8))
            pane.wait_until(restored, "the screen from before", timeout=TIMEOUT)
            # One screen back: the host's earlier lines, not the packet trail.
            pane.keys("C-PageUp")
            rows = pane.wait_until(lambda rows: " P:  1" in rows[24] and
                                   any("mark 1" in r for r in rows[:24]), "the view one screen back")
            assert not any("Dy" in r for r in rows[:24]), pane.text()
            pane.keys("C-End")
            pane.wait_for(" P:  0")
            pane.keys("M-q")
            pane.wait_gone(" P:")
            pane.keys("M-x")
            pane.wait_for("Valitse:", timeout=TIMEOUT)
            pane.keys("0")
            assert pane.exit_status() == 0
    finally:
        shutil.rmtree(host, ignore_errors=True)
    print("kermit_terminal_send: ok")


main()
