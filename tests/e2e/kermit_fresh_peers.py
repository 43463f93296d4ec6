"""Kermit peers started on the line itself, as a user starts them, with no --wait: the
first Send-Init meets a pty that still echoes and a peer that is still printing its
greeting. C-Kermit as a server (`kermit -Y -x`, and a script that ends in SERVER), G-Kermit
receiving (-r) and sending (-s, to zanto-kermit's receive), and the VAX start-up through
zanto-vmshost; on 8-bit lines and on 7-bit even-parity lines, binary and text. Every file
is compared byte for byte.

The cases run in parallel: each has a directory of its own.
"""
import os
import random
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from zantolib import read, vmshost_line, write  # noqa: E402

BUILD = os.path.abspath(sys.argv[1])
TOOL = os.path.join(BUILD, "zanto-kermit")

BINARY = {
    "EMPTY.BIN": b"",
    "ONE.BIN": b"\x8d",
    "ALL.BIN": bytes(range(256)),
    "RAND.BIN": random.Random(17).randbytes(1024 * 1024),
}
# Text with CR LF line ends: in text mode the host stores LF and gives CR LF back.
TEXT = {"NOTES.TXT": b"".join(b"line %d of the notes, with some words\r\n" % i for i in range(400))}


def find(directory, name):
    for entry in os.listdir(directory):
        if entry.lower() == name.lower():
            return os.path.join(directory, entry)
    return None


def run(args, cwd, timeout=60):
    p = subprocess.run([TOOL, *args], cwd=cwd, capture_output=True, timeout=timeout)
    return p.returncode, p.stdout.decode("latin-1") + p.stderr.decode("latin-1")


def line_flags(seven_bit):
    return ["--databits=7", "--parity=E"] if seven_bit else []


def exec_line(directory, command):
    return "--line=exec:cd '%s' && exec %s" % (directory, command)


def server_command(kind, top, seven_bit, mode):
    """A host type "muut" types nothing at the server: it is started in the file type."""
    parity = "-p e " if seven_bit else ""
    file_type = "text" if mode == "--text" else "binary"
    if kind == "server":
        return "kermit -Y %s%s-x" % (parity, "-T " if mode == "--text" else "-B ")
    script = os.path.join(top, "serve.ksc")
    write(script, ("set file type %s\nset parity %s\nserver\n"
                   % (file_type, "even" if seven_bit else "none")).encode())
    return "kermit '%s' -Y" % script


def case_server(kind, seven_bit, files, mode):
    """Our send to a server started fresh, then our get of the same files back."""
    problems = []
    with tempfile.TemporaryDirectory() as top:
        pc, host, back = (os.path.join(top, d) for d in ("pc", "host", "back"))
        for d in (pc, host, back):
            os.makedirs(d)
        for name, data in files.items():
            write(os.path.join(pc, name), data)
        line = exec_line(host, server_command(kind, top, seven_bit, mode))
        flags = [line, "--host=muut", mode, *line_flags(seven_bit)]
        mask = "*.TXT" if mode == "--text" else "*.BIN"
        code, out = run(flags + ["send", mask], pc)
        if code != 0:
            problems.append(f"send exits {code}: {out}")
        for name, data in files.items():
            stored = find(host, name)
            want = data.replace(b"\r\n", b"\n") if mode == "--text" else data
            if stored is None or read(stored) != want:
                problems.append(f"{name} not stored whole on the host")
        code, out = run(flags + ["get", mask.lower()], back)
        if code != 0:
            problems.append(f"get exits {code}: {out}")
        for name, data in files.items():
            fetched = find(back, name)
            if fetched is None or read(fetched) != data:
                problems.append(f"{name} not fetched whole")
    return problems


def case_gkermit(seven_bit):
    """G-Kermit receiving (-r) what we send, then sending (-s) to our receive."""
    problems = []
    parity = "-p e " if seven_bit else ""
    with tempfile.TemporaryDirectory() as top:
        pc, host, back = (os.path.join(top, d) for d in ("pc", "host", "back"))
        for d in (pc, host, back):
            os.makedirs(d)
        for name, data in BINARY.items():
            write(os.path.join(pc, name), data)
        flags = ["--host=muut", "--binary", *line_flags(seven_bit)]
        # Each file we send is a transaction of its own, and gkermit -r ends after one.
        for name in BINARY:
            code, out = run([exec_line(host, f"gkermit -i {parity}-r"), *flags, "send", name], pc)
            if code != 0:
                problems.append(f"send of {name} to gkermit -r exits {code}: {out}")
        for name, data in BINARY.items():
            stored = find(host, name)
            if stored is None or read(stored) != data:
                problems.append(f"{name} not stored whole by gkermit -r")
        names = " ".join(sorted(BINARY))
        code, out = run([exec_line(pc, f"gkermit -i {parity}-s {names}"), *flags, "receive"], back)
        if code != 0:
            problems.append(f"receive from gkermit -s exits {code}: {out}")
        for name, data in BINARY.items():
            fetched = find(back, name)
            if fetched is None or read(fetched) != data:
                problems.append(f"{name} not received whole from gkermit -s")
    return problems


def case_vax():
    """The VAX start-up typed at zanto-vmshost's DCL, the moment the host is started."""
    problems = []
    with tempfile.TemporaryDirectory() as top:
        pc, host, back = (os.path.join(top, d) for d in ("pc", "host", "back"))
        for d in (pc, host, back):
            os.makedirs(d)
        small = {k: v for k, v in BINARY.items() if k != "RAND.BIN"}
        for name, data in small.items():
            write(os.path.join(pc, name), data)
        flags = ["--line=" + vmshost_line(BUILD, host), "--host=vax", "--binary"]
        code, out = run(flags + ["send", "*.BIN"], pc)
        if code != 0:
            problems.append(f"send exits {code}: {out}")
        code, out = run(flags + ["get", "*.BIN"], back)
        if code != 0:
            problems.append(f"get exits {code}: {out}")
        for name, data in small.items():
            fetched = find(back, name)
            if fetched is None or read(fetched) != data:
                problems.append(f"{name} not back whole through the VAX")
    return problems


def main():
    cases = {}
    for seven_bit in (False, True):
        bits = "7E" if seven_bit else "8N"
        cases[f"kermit -x {bits} binary"] = lambda s=seven_bit: case_server("server", s, BINARY, "--binary")
        cases[f"script SERVER {bits} binary"] = lambda s=seven_bit: case_server("script", s, BINARY, "--binary")
        cases[f"gkermit {bits}"] = lambda s=seven_bit: case_gkermit(s)
    cases["kermit -x 8N text"] = lambda: case_server("server", False, TEXT, "--text")
    cases["script SERVER 7E text"] = lambda: case_server("script", True, TEXT, "--text")
    cases["vax start-up"] = case_vax
    with ThreadPoolExecutor(max_workers=len(cases)) as pool:
        futures = {name: pool.submit(f) for name, f in cases.items()}
    failed = 0
    for name, future in futures.items():
        problems = future.result()
        for p in problems:
            print(f"FAIL {name}: {p}")
        failed += bool(problems)
        if not problems:
            print(f"ok   {name}")
    print(f"{len(cases) - failed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
