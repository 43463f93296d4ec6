"""zanto-vmshost's line behaviour on a kernel pty: CTRL-Y stops a long TYPE at once, XOFF
holds the output until XON, --baud paces both directions (measured and printed, checked
only within wide bounds), typed garbage and a hang-up are survived.
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "lib"))
from vmshostlib import Checks, Host, PROMPT, Timeout, cpu_seconds, make_volume, quiet, remove_volume  # noqa: E402

BUILD = sys.argv[1]
LINES = 40000
LONG = b"".join(b"Line %5d of a long file that goes on and on.\n" % i for i in range(1, LINES + 1))


def main():
    checks = Checks()
    root = make_volume({"LONG.TXT;1": LONG, "SMALL.TXT;1": b"y" * 3839 + b"\n",
                        "MEDIUM.TXT;1": b"z" * 39999 + b"\n"})
    try:
        with Host(BUILD, root) as host:
            host.login()

            # CTRL-Y in the middle of a long TYPE.
            host.send("TYPE LONG.TXT\r")
            host.read_until(b"Line   100 ")
            host.send(b"\x19")
            got = host.read_until(PROMPT)
            checks.true("TYPE was stopped long before the end", b"Line %5d" % LINES not in got)
            checks.true("*INTERRUPT* on a line of its own, then NUL and prompt",
                        got.endswith(b"\r\n*INTERRUPT*\r\n" + PROMPT))
            checks.equal("the host goes on after it", host.command("SHOW DEFAULT"),
                         b"SHOW DEFAULT\r\n\r\n  DUA0:[USER]\r\n" + PROMPT)

            # CTRL-Y with a half-typed command at the prompt.
            host.send("DIR")
            host.read_until(b"DIR")
            host.send(b"\x19")
            checks.equal("CTRL-Y at the prompt", host.read_until(PROMPT), b"\r\n*INTERRUPT*\r\n" + PROMPT)

            # XOFF holds the output; XON lets it go on.
            host.send("TYPE LONG.TXT\r")
            host.read_until(b"Line   200 ")
            host.send(b"\x13")
            quiet(host, 0.3)  # what was already under way
            held = quiet(host, 0.5)
            checks.equal("nothing after XOFF", held, b"")
            host.send(b"\x11")
            try:
                host.read_until(b"\n", timeout=5)
                resumed = True
            except Timeout:
                resumed = False
            checks.true("output resumes after XON", resumed)
            host.send(b"\x13")
            quiet(host, 0.3)
            host.send(b"\x19")  # CTRL-Y also ends the hold, as on VMS
            checks.true("CTRL-Y while held", host.read_until(PROMPT).endswith(b"*INTERRUPT*\r\n" + PROMPT))

            # Idle, the host takes no CPU time.
            checks.true("idle at the prompt", cpu_seconds(host, 1.0) < 0.05)

            # Typed garbage: every byte but CTRL-Y and XON/XOFF, then Return.
            garbage = bytes(b for b in range(256) if b not in (0x11, 0x13, 0x19, 0x0D, 0x1A))
            host.send(garbage + b"\r")
            host.read_until(PROMPT)
            checks.equal("the host survives garbage", host.command("SHOW DEFAULT"),
                         b"SHOW DEFAULT\r\n\r\n  DUA0:[USER]\r\n" + PROMPT)
            long_line = "X" * 5000
            host.send(long_line + "\r")
            host.read_until(PROMPT)
            checks.true("and an overlong line", host.command("SHOW DEFAULT").endswith(b"DUA0:[USER]\r\n" + PROMPT))

        # --baud: output and input paced at N bits a second, 10 bits a byte.
        with Host(BUILD, root, ["--baud", "19200"]) as host:
            host.login()
            host.send("TYPE SMALL.TXT\r")
            host.read_until(b"TYPE SMALL.TXT\r\n")
            start = time.monotonic()
            host.read_until(PROMPT)
            elapsed = time.monotonic() - start
            rate = (3840 + 2 + len(PROMPT)) / elapsed
            print(f"output at --baud 19200: {rate:.0f} bytes/s (line speed 1920)")
            checks.true(f"output paced ({rate:.0f} bytes/s)", 1920 * 0.5 < rate < 1920 * 1.3)

        with Host(BUILD, root, ["--baud", "115200"]) as host:
            host.login()
            # Typing ahead while a command runs: past its type-ahead room the host sends
            # XOFF, and XON once the command has ended and what was typed is taken.
            host.send("TYPE MEDIUM.TXT\r")
            host.read_until(b"TYPE MEDIUM.TXT\r\n")
            typed = b"SHOW DEFAULT" + b" " * 240 + b"\r"
            host.send(typed)
            got = host.read_until(b"DUA0:[USER]\r\n" + PROMPT)
            end_of_file = got.index(b"z\r\n" + PROMPT)
            xoff, xon = got.find(b"\x13"), got.rfind(b"\x11")
            checks.true("XOFF while the type-ahead is full", 0 <= xoff < end_of_file)
            checks.true("XON, ahead of the output, once the command has taken it", xon > xoff)
            checks.true("and the typed command ran", typed[:-1] + b"\r\n\r\n  DUA0:[USER]" in got.replace(b"\x11", b""))
        with Host(BUILD, root, ["--baud", "1200"]) as host:
            host.login()
            typed = "SHOW DEFAULT" + " " * 48 + "\r"
            start = time.monotonic()
            host.send(typed)
            host.read_until(PROMPT)
            elapsed = time.monotonic() - start
            rate = (len(typed) + 1) / elapsed
            print(f"echo at --baud 1200: {rate:.0f} bytes/s (line speed 120 each way)")
            checks.true(f"input and echo paced ({rate:.0f} bytes/s)", rate < 120 * 1.3)

        # A hang-up ends the host, even in the middle of a TYPE.
        host = Host(BUILD, root)
        host.login()
        host.send("TYPE LONG.TXT\r")
        host.read_until(b"Line    10 ")
        os.close(host.master)
        try:
            host.process.wait(timeout=10)
            checks.true("the host ends on a hang-up", True)
        except Exception:
            host.process.kill()
            checks.true("the host ends on a hang-up", False)
        host.process.wait()
    finally:
        remove_volume(root)
    checks.done()


main()
