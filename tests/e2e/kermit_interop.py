"""Kermit transfers against Debian's C-Kermit as the host's server, through zanto-kermit.

The server runs two ways: directly on a pty (`kermit -x`, host type "muut"), and behind
zanto-vmshost's KERMIT command (host type "VAX", with the whole start-up typed at DCL).
"""
import os
import random
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from checklist import check, run_tests  # noqa: E402
from kermit_cases import exec_line, server_script  # noqa: E402
from zantolib import read, true_within, vmshost_line, write  # noqa: E402

BUILD = os.path.abspath(sys.argv[1])
TOOL = os.path.join(BUILD, "zanto-kermit")


def muut_line(server_dir, parity=None):
    flags = f"-p {parity} " if parity else ""
    return ["--line=exec:cd '%s' && exec kermit -Y %s-x" % (server_dir, flags),
            "--host=muut"]


def vax_line(server_dir):
    return ["--line=" + vmshost_line(BUILD, server_dir), "--host=vax"]


def run(line, args, cwd, timeout=120):
    p = subprocess.run([TOOL, *line, *args], cwd=cwd, capture_output=True, timeout=timeout)
    return p.returncode, p.stdout.decode("latin-1"), p.stderr.decode("latin-1")


def results(stdout):
    """{name: (bytes, ok)} from the tool's lines."""
    got = {}
    for row in stdout.splitlines():
        parts = row.split(" ", 2)
        if len(parts) == 3:
            got[parts[0]] = (int(parts[1]), parts[2] == "OK")
    return got


def find_case_insensitive(directory, name):
    for entry in os.listdir(directory):
        if entry.lower() == name.lower():
            return os.path.join(directory, entry)
    return None


def grown_past(directory, name, size, seconds):
    """Waits until the file name (in any case) in directory holds more than size bytes: a
    transfer under way. False when it did not within seconds."""
    def grown():
        path = find_case_insensitive(directory, name)
        return path is not None and os.path.getsize(path) > size
    return true_within(grown, seconds)


def directories(top, *names):
    """The directories top/NAME, made."""
    paths = [os.path.join(top, n) for n in names]
    for path in paths:
        os.makedirs(path)
    return paths


def binary_samples():
    rng = random.Random(9)
    return {
        "ALLBYTES.BIN": bytes(range(256)) * 3,
        "EMPTY.BIN": b"",
        "ONE.BIN": b"\xff",
        # 86 plain characters fill exactly one data field of a 94-byte packet.
        "PACKET.BIN": b"K" * 86,
        "BIG.BIN": rng.randbytes(3 * 1024 * 1024 + 17),
        # The prefix character in a name is prefixed too, both ways.
        "HASH#1.BIN": b"name with a prefix in it",
    }


def test_binary_both_ways(kind):
    with tempfile.TemporaryDirectory() as top:
        pc, host, back = directories(top, "pc", "host", "back")
        samples = binary_samples()
        for name, data in samples.items():
            write(os.path.join(pc, name), data)
        line = (muut_line if kind == "muut" else vax_line)(host)
        code, out, err = run(line, ["--binary", "send", "*.BIN"], pc)
        check(code == 0, f"{kind}: send *.BIN exits 0 ({code}, {out!r} {err!r})")
        sent = results(out)
        for name, data in samples.items():
            check(sent.get(name) == (len(data), True), f"{kind}: {name} reported sent: {sent.get(name)}")
            stored = find_case_insensitive(host, name)
            check(stored is not None and read(stored) == data, f"{kind}: {name} arrives byte-identical")
        code, out, err = run(line, ["--binary", "get", "*.BIN" if kind == "vax" else "*.bin"], back)
        check(code == 0, f"{kind}: get exits 0 ({code}, {out!r} {err!r})")
        for name, data in samples.items():
            if kind == "muut" and "#" in name:
                name = name.replace("#", "X")  # C-Kermit's own names turn "#" into "X"
            fetched = find_case_insensitive(back, name)
            check(fetched is not None and read(fetched) == data, f"{kind}: {name} fetched byte-identical")


def test_text_conversions():
    """Text through the host's Kermit in text mode: CR LF becomes the host's line end, and
    the Finnish letters go through the conversion pair both ways."""
    letters = b"\x8e\x99\x8f\x84\x94\x86"  # ÄÖÅäöå in code page 437
    cases = [
        ("2", b"AOAaoa", b"\x8e\x99\x8e\x84\x94\x84"),  # the first of a repeated letter wins
        ("3", b"[\\]{|}", letters),
        ("4", bytes([0xC4, 0xD6, 0xC5, 0xE4, 0xF6, 0xE5]), letters),
    ]
    for mode, on_host, back_on_pc in cases:
        with tempfile.TemporaryDirectory() as top:
            pc, host, back = directories(top, "pc", "host", "back")
            write(os.path.join(pc, "FIN.TXT"), b"Hei " + letters + b"\r\nrivi 2\r\n")
            code, out, err = run(vax_line(host), ["--text", f"--conversion={mode}", "send", "FIN.TXT"], pc)
            check(code == 0, f"text mode {mode}: sent ({out!r} {err!r})")
            stored = find_case_insensitive(host, "FIN.TXT")
            check(stored is not None and read(stored) == b"Hei " + on_host + b"\nrivi 2\n",
                  f"text mode {mode}: the host's file reads {read(stored) if stored else None!r}")
            code, out, err = run(vax_line(host), ["--text", f"--conversion={mode}", "get", "FIN.TXT"], back)
            check(code == 0, f"text mode {mode}: fetched ({out!r} {err!r})")
            fetched = find_case_insensitive(back, "FIN.TXT")
            check(fetched is not None and read(fetched) == b"Hei " + back_on_pc + b"\r\nrivi 2\r\n",
                  f"text mode {mode}: the fetched file reads {read(fetched) if fetched else None!r}")


def test_seven_bit_line():
    """dataBits 7 with parity E or M: 8th-bit prefixing is negotiated (C-Kermit answers "Y"
    to our "&") and every byte value still arrives, both ways."""
    data = bytes(range(256)) * 2
    for parity in ("E", "M"):
        with tempfile.TemporaryDirectory() as top:
            pc, host, back = directories(top, "pc", "host", "back")
            write(os.path.join(pc, "ALL.BIN"), data)
            line = muut_line(host, parity.lower())
            flags = ["--databits=7", f"--parity={parity}"]
            code, out, err = run(line, flags + ["send", "ALL.BIN"], pc)
            stored = find_case_insensitive(host, "ALL.BIN")
            check(code == 0 and stored and read(stored) == data, f"7 bits {parity}: sent intact ({out!r})")
            code, out, err = run(line, flags + ["get", "all.bin"], back)
            fetched = find_case_insensitive(back, "ALL.BIN")
            check(code == 0 and fetched and read(fetched) == data, f"7 bits {parity}: fetched intact ({out!r})")


def test_error_packet():
    with tempfile.TemporaryDirectory() as top:
        code, out, err = run(muut_line(top), ["get", "nosuchfile"], top)
        check(code == 1, f"a refused request exits 1 ({code})")
        check(results(out).get("nosuchfile") == (0, False), f"the refused name is reported ({out!r})")


def test_received_names_stay_here():
    """A file header naming another place makes a file in the current directory only."""
    with tempfile.TemporaryDirectory() as top:
        host, here = directories(top, "host", os.path.join("a", "here"))
        write(os.path.join(host, "C:\\x"), b"dos path\n")
        write(os.path.join(top, "a", "x"), b"parent\n")
        # Absolute and relative path names make C-Kermit put them in the file header.
        line = [exec_line(host, server_script(top, ["set send pathnames on"])), "--host=muut"]
        # C-Kermit reads a backslash in a request as an escape: "C:*" finds "C:\\x".
        for request in ("C:*", os.path.join(top, "a", "x"), "../a/x"):
            code, out, err = run(line, ["get", request], here)
            check(code == 0, f"get {request!r} succeeds ({out!r} {err!r})")
        check(sorted(os.listdir(here)) == ["x"] or sorted(os.listdir(here)) == ["X"],
              f"only x, in the current directory: {os.listdir(here)}")
        check(read(os.path.join(top, "a", "x")) == b"parent\n", "the file above is untouched")
        check(read(os.path.join(host, "C:\\x")) == b"dos path\n", "the server's file is untouched")


def test_silent_partner():
    """No answer to the Initialize: one time-out of about 10 seconds, then the failure."""
    with tempfile.TemporaryDirectory() as top:
        line = ["--line=exec:stty raw -echo; echo QUIET; exec cat >/dev/null", "--host=muut"]
        start = time.monotonic()
        code, out, err = run(line, ["get", "x.txt"], top)
        took = time.monotonic() - start
        check(code == 1, f"a silent partner fails the transfer ({code})")
        check(8 <= took <= 30, f"after one time-out of about 10 s ({took:.1f} s)")
        check(results(out).get("x.txt") == (0, False), f"reported as not succeeded ({out!r})")


def test_stall_and_resume():
    """A server that stops answering for a while: the packet goes again after each time-out
    and the transfer completes once it answers."""
    with tempfile.TemporaryDirectory() as top:
        pc, host = directories(top, "pc", "host")
        data = random.Random(1).randbytes(400000)
        write(os.path.join(pc, "S.BIN"), data)
        pidfile = os.path.join(top, "pid")
        # The classic mode: its time-out (the poll count, about 10 s) comes within the stall.
        line = ["--line=exec:cd '%s' && echo $$ > '%s' && exec kermit -Y -x" % (host, pidfile),
                "--host=muut", "--screen", "--kermit=classic"]
        p = subprocess.Popen([TOOL, *line, "send", "S.BIN"], cwd=pc, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
        check(grown_past(host, "S.BIN", 50000, 20), "the transfer is under way before the stall")
        pid = int(read(pidfile))
        os.kill(pid, signal.SIGSTOP)
        time.sleep(12)  # more than one time-out
        os.kill(pid, signal.SIGCONT)
        out, err = p.communicate(timeout=120)
        check(p.returncode == 0, f"the stalled transfer completes ({out!r})")
        stored = find_case_insensitive(host, "S.BIN")
        check(stored and read(stored) == data, "and the file is intact")


def test_interrupt(kind, mode=None):
    """ALT-X (here SIGINT) in the middle: the half file is closed with what came, and on a
    VAX host the server is finished (its KERMIT ends, DCL prompts again). In the classic
    mode too, where the program reads the line itself between the key polls."""
    with tempfile.TemporaryDirectory() as top:
        host, pc = directories(top, "host", "pc")
        write(os.path.join(host, "HUGE.BIN"), random.Random(2).randbytes(20 * 1024 * 1024))
        line = (muut_line if kind == "muut" else vax_line)(host)
        if mode:
            line.append("--kermit=" + mode)
        p = subprocess.Popen([TOOL, *line, "--screen", "get", "HUGE.BIN"],
                             cwd=pc, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        check(grown_past(pc, "HUGE.BIN", 0, 30), f"{kind}: the transfer is under way before the interrupt")
        p.send_signal(signal.SIGINT)
        out, err = p.communicate(timeout=60)
        check(p.returncode == 1, f"{kind}: an interrupted transfer exits 1 ({p.returncode})")
        part = find_case_insensitive(pc, "HUGE.BIN")
        whole = read(os.path.join(host, "HUGE.BIN"))
        got = read(part) if part else b""
        check(0 < len(got) < len(whole) and whole.startswith(got),
              f"{kind}: the half file keeps what came ({len(got)} bytes)")
        if kind == "vax":
            # The trail ends with the Finish and its acknowledgement, then the message.
            screen = err.decode("latin-1")
            check("Gy" in screen and "VALMISTA TULI" in screen,
                  f"vax: the Finish went out and was acknowledged:\n{screen}")


def main():
    run_tests([
        ("binary_muut", lambda: test_binary_both_ways("muut")),
        ("binary_vax", lambda: test_binary_both_ways("vax")),
        ("text", test_text_conversions),
        ("seven_bit", test_seven_bit_line),
        ("error_packet", test_error_packet),
        ("names", test_received_names_stay_here),
        ("interrupt_muut", lambda: test_interrupt("muut")),
        ("interrupt_vax", lambda: test_interrupt("vax")),
        ("interrupt_classic", lambda: test_interrupt("muut", "classic")),
        ("silent", test_silent_partner),
        ("stall", test_stall_and_resume),
    ], "all Kermit interop checks passed")


if __name__ == "__main__":
    main()
