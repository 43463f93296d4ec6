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
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from kermit_cases import Tool, case_directories, compare, exec_line, run_cases, server_script  # noqa: E402
from zantolib import vmshost_line, write  # noqa: E402

BUILD = os.path.abspath(sys.argv[1])
TOOL = Tool(BUILD)

BINARY = {
    "EMPTY.BIN": b"",
    "ONE.BIN": b"\x8d",
    "ALL.BIN": bytes(range(256)),
    "RAND.BIN": random.Random(17).randbytes(1024 * 1024),
}
# Text with CR LF line ends: in text mode the host stores LF and gives CR LF back.
TEXT = {"NOTES.TXT": b"".join(b"line %d of the notes, with some words\r\n" % i for i in range(400))}


def line_flags(seven_bit):
    return ["--databits=7", "--parity=E"] if seven_bit else []


def server_command(kind, top, seven_bit, mode):
    """A host type "muut" types nothing at the server: it is started in the file type."""
    parity = "-p e " if seven_bit else ""
    file_type = "text" if mode == "--text" else "binary"
    if kind == "server":
        return "kermit -Y %s%s-x" % (parity, "-T " if mode == "--text" else "-B ")
    return server_script(top, ["set file type " + file_type, "set parity " + ("even" if seven_bit else "none")])


def case_server(kind, seven_bit, files, mode):
    """Our send to a server started fresh, then our get of the same files back."""
    problems = []
    with case_directories(files) as (top, pc, host, back):
        line = exec_line(host, server_command(kind, top, seven_bit, mode))
        flags = [line, "--host=muut", mode, *line_flags(seven_bit)]
        mask = "*.TXT" if mode == "--text" else "*.BIN"
        TOOL.expect(problems, "send", flags + ["send", mask], pc)
        on_host = {n: d.replace(b"\r\n", b"\n") if mode == "--text" else d for n, d in files.items()}
        compare(problems, host, on_host, "stored on the host")
        TOOL.expect(problems, "get", flags + ["get", mask.lower()], back)
        compare(problems, back, files, "fetched")
    return problems


def case_gkermit(seven_bit):
    """G-Kermit receiving (-r) what we send, then sending (-s) to our receive."""
    problems = []
    parity = "-p e " if seven_bit else ""
    with case_directories(BINARY) as (top, pc, host, back):
        flags = ["--host=muut", "--binary", *line_flags(seven_bit)]
        # Each file we send is a transaction of its own, and gkermit -r ends after one.
        for name in BINARY:
            TOOL.expect(problems, f"send of {name} to gkermit -r",
                        [exec_line(host, f"gkermit -i {parity}-r"), *flags, "send", name], pc)
        compare(problems, host, BINARY, "stored by gkermit -r")
        names = " ".join(sorted(BINARY))
        TOOL.expect(problems, "receive from gkermit -s",
                    [exec_line(pc, f"gkermit -i {parity}-s {names}"), *flags, "receive"], back)
        compare(problems, back, BINARY, "received from gkermit -s")
    return problems


def case_vax():
    """The VAX start-up typed at zanto-vmshost's DCL, the moment the host is started."""
    problems = []
    small = {k: v for k, v in BINARY.items() if k != "RAND.BIN"}
    with case_directories(small) as (top, pc, host, back):
        flags = ["--line=" + vmshost_line(BUILD, host), "--host=vax", "--binary"]
        TOOL.expect(problems, "send", flags + ["send", "*.BIN"], pc)
        TOOL.expect(problems, "get", flags + ["get", "*.BIN"], back)
        compare(problems, back, small, "back through the VAX")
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
    run_cases(cases)


if __name__ == "__main__":
    main()
