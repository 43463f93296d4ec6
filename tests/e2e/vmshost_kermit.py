"""KERMIT on zanto-vmshost with Debian's C-Kermit behind the relay: the program's start-up
sequence (CTRL-Y, KERMIT, SET PARITY, SET FILE TYPE, SET FILE NAMING UNTRANSLATED,
SERVER, each typed without waiting for the echo and read until its awaited text) reaches
server mode; a Finish brings C-Kermit back to its prompt; CTRL-Y ends it. Then a real
C-Kermit client on a second pty gets and sends files through the relay.
"""
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "lib"))
from vmshostlib import Checks, Host, PROMPT, Timeout, cpu_seconds, make_volume, quiet, remove_volume  # noqa: E402
from vmshost_client import client_name, run_client, start_server  # noqa: E402

BUILD = sys.argv[1]
BINARY = bytes(range(256)) * 16 + b"\x19\x11\x13\x00\r\n" * 50
LONG = b"".join(b"Line %5d of what C-Kermit types without a word from the terminal.\n" % i
                for i in range(1, 40001))


def packet(seq, kind, data):
    body = bytes([32 + len(data) + 3, 32 + seq]) + kind + data
    s = sum(body)
    return b"\x01" + body + bytes([32 + ((s + ((s & 192) >> 6)) & 63)]) + b"\r"


def children(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            return f.read().split()
    except OSError:
        return []


def requests_by_vms_names(checks):
    """A client asks for files by their VMS names, as the host file manager gives them: each
    brings the file it names inside the volume, and nothing outside it."""
    outer = make_volume({"SECRET.BIN": b"outside the volume\n",
                         "VOL/PLAIN.BIN": b"plain, written without a version\n",
                         "VOL/lower.txt": b"a name in lower case\n",
                         "VOL/SUB/DEEP.BIN;1": b"deep, version 1\n",
                         "VOL/SUB/DEEP.BIN;2": b"deep, version 2\n"})
    root = os.path.join(outer, "VOL")
    wanted = {"A1": ("[.SUB]DEEP.BIN", b"deep, version 2\n"),
              "A2": ("DUA0:[USER.SUB]DEEP.BIN;1", b"deep, version 1\n"),
              "A3": ("PLAIN.BIN;1", b"plain, written without a version\n"),
              "A4": ("LOWER.TXT;1", b"a name in lower case\n"),
              "A5": ("<USER.SUB>DEEP.BIN;2", b"deep, version 2\n")}
    # (A volume that holds a link does not get C-Kermit at all: write_links.py.)
    refused = {"R1": "[-]SECRET.BIN", "R3": "../SECRET.BIN", "R4": "[.SUB]DEEP.BIN;3"}
    try:
        for block_check in (1, 3):  # the program's check, and the one C-Kermit agrees on itself
            with Host(BUILD, root) as host:
                host.login()
                start_server(host, checks)
                work = tempfile.mkdtemp(prefix="vmshost-client-")
                script = f"set block-check {block_check}\n"
                for i, (local, (remote, _)) in enumerate(wanted.items()):
                    script += f"get /as-name:{local} {client_name(remote)}\nif fail exit {10 + i}\n"
                for i, (local, remote) in enumerate(refused.items()):
                    script += f"get /as-name:{local} {client_name(remote)}\nif success exit {20 + i}\n"
                client = run_client(host, work, script)
                checks.equal(f"requests by VMS names (block check {block_check}): client exit status",
                             client.returncode, 0)
                for local, (remote, data) in wanted.items():
                    path = os.path.join(work, local)
                    got = open(path, "rb").read() if os.path.exists(path) else None
                    checks.equal(f"{remote} (block check {block_check})", got, data)
                for local, remote in refused.items():
                    path = os.path.join(work, local)
                    got = open(path, "rb").read() if os.path.exists(path) else b""
                    checks.true(f"{remote} brings nothing from outside", b"outside" not in got)
                remove_volume(work)
        # C-Kermit started in a subdirectory: a name above it is still inside the volume.
        with Host(BUILD, root) as host:
            host.login()
            host.command("SET DEFAULT [.SUB]")
            start_server(host, checks)
            work = tempfile.mkdtemp(prefix="vmshost-client-")
            client = run_client(host, work, f"get /as-name:UP {client_name('[-]PLAIN.BIN;1')}\nif fail exit 1\n"
                                            "get /as-name:HERE {DEEP.BIN;1}\nif fail exit 2\n")
            checks.equal("requests from a subdirectory: client exit status", client.returncode, 0)
            for local, data in (("UP", b"plain, written without a version\n"), ("HERE", b"deep, version 1\n")):
                path = os.path.join(work, local)
                checks.equal(f"{local} from a subdirectory", open(path, "rb").read() if os.path.exists(path) else None,
                             data)
            remove_volume(work)
    finally:
        remove_volume(outer)


def main():
    checks = Checks()
    root = make_volume({"DATA.BIN;1": BINARY, "TEXT.TXT;1": b"one\ntwo\n", "SUB/X.TXT;1": b"x\n",
                        "LONG.TXT;1": LONG})
    try:
        with Host(BUILD, root) as host:
            host.login()
            taken = start_server(host, checks)
            naming = taken[3]
            checks.true("UNTRANSLATED gets only a new prompt",
                        naming.endswith(b"C-Kermit>") and b"?" not in naming and b"NAMES LITERAL" not in naming)
            checks.true("server mode reached", b"Use BYE or FINISH to end server mode.\r" in taken[4])
            after = (taken[4] + quiet(host, 0.3)).split(b"end server mode.\r")[-1]
            checks.equal("nothing but the line's LF after the awaited line (no CR before the packets)",
                         after, b"\n")
            kermit = children(host.process.pid)
            checks.true("C-Kermit runs under the host", len(kermit) == 1)

            checks.true("the relay is idle while the server waits", cpu_seconds(host, 1.0) < 0.05)
            host.pending = b""
            host.send(packet(0, b"G", b"F"))
            got = host.read_until(b"C-Kermit server done")
            checks.true("Finish acknowledged", b"\x01" in got and b"Y" in got)
            host.read_until(b"C-Kermit>")
            host.send(b"show file\r")
            shown = host.read_until(b"more? ")  # C-Kermit pages for its 24-line terminal
            host.send(b" ")
            shown += host.read_until(b"C-Kermit>")
            for setting in [b"Transfer mode:           manual", b"File type:               binary",
                            b"File names:              literal", b"File collision:          backup"]:
                checks.true(f"C-Kermit has {setting.decode()}", setting in shown)
            # What people type themselves goes to C-Kermit as typed, byte by byte.
            for b in b"set file names converted\r":
                host.send(bytes([b]))
            checks.true("C-Kermit's own commands pass", b"?" not in host.read_until(b"C-Kermit>"))
            for b in b"set file ?":
                host.send(bytes([b]))
            checks.true("with C-Kermit's help", b"incomplete" in host.read_until(b"C-Kermit>set file "))
            host.send(b"\x15")  # CTRL-U: C-Kermit's own line editing
            host.send(b"\r")
            host.read_until(b"C-Kermit>")
            for b in b"SET FILE NAMINX\x7fG UNTRANSLATED\r":
                host.send(bytes([b]))
            got = host.read_until(b"C-Kermit>")
            checks.true("the VMS command typed slowly, with a correction", b"?" not in got)
            host.send(b"show file\r")
            checks.true("still means literal names", b"File names:              literal" in host.read_until(b"more? "))
            host.send(b" ")
            host.read_until(b"C-Kermit>")
            host.send(b"cd /etc\r")
            checks.true("C-Kermit cannot leave the volume", b"Off limits" in host.read_until(b"C-Kermit>"))
            host.send(b"!cat /etc/passwd\r")
            checks.true("nor run commands", b"root:" not in host.read_until(b"C-Kermit>"))
            # Much more output than the relay queues for the line, held by XOFF (a server's
            # window after ALT-X): after the XON it all comes, without a byte more from the
            # terminal.
            host.send(b"type /nopage {LONG.TXT;1}\r")
            host.read_until(b"Line   100 of")
            host.send(b"\x13")
            quiet(host, 0.3)  # what was already under way
            host.send(b"\x11")
            try:
                got = host.read_until(b"Line 40000 of")
            except Timeout as e:
                got = str(e).encode()
            checks.true("C-Kermit's output goes on while the terminal is silent",
                        b"Line 40000 of" in got)
            host.read_until(b"C-Kermit>")

            host.send(b"\x19")
            got = host.read_until(PROMPT)
            checks.true("CTRL-Y ends C-Kermit", got.endswith(b"*INTERRUPT*\r\n" + PROMPT))
            checks.equal("no C-Kermit left", children(host.process.pid), [])
            checks.equal("DCL again", host.command("SHOW DEFAULT"), b"SHOW DEFAULT\r\n\r\n  DUA0:[USER]\r\n" + PROMPT)

            # KERMIT in a subdirectory starts there; EXIT returns to DCL with the prompt.
            host.command("SET DEFAULT [.SUB]")
            host.send(b"KERMIT\r")
            host.read_until(b"C-Kermit>")
            host.send(b"pwd\r")
            checks.true("C-Kermit in the current directory", b"SUB" in host.read_until(b"C-Kermit>"))
            host.send(b"exit\r")
            checks.true("EXIT back to DCL", host.read_until(PROMPT).endswith(PROMPT))
            host.command("SET DEFAULT [-]")

            # A real client: C-Kermit on a second pty, cabled to the host by this test.
            start_server(host, checks)
            work = tempfile.mkdtemp(prefix="vmshost-client-")
            with open(os.path.join(work, "UP.BIN"), "wb") as f:
                f.write(BINARY[::-1])
            with open(os.path.join(work, "OTHER.BIN"), "wb") as f:
                f.write(b"the second UP.BIN\n")
            client = run_client(host, work, "get {DATA.BIN;1}\nif fail exit 1\n"
                                            "send UP.BIN\nif fail exit 2\n"
                                            "send /as-name:UP.BIN OTHER.BIN\nif fail exit 3\n")
            checks.equal("client exit status", client.returncode, 0)
            if client.returncode:
                print(client.stdout.decode("latin-1")[-2000:], client.stderr.decode("latin-1")[-2000:])
            with open(os.path.join(work, "DATA.BIN;1"), "rb") as f:
                checks.true("GET brings the binary file intact", f.read() == BINARY)
            remove_volume(work)
            host.send(b"\x19")
            host.read_until(PROMPT)
            got = host.command("DIRECTORY/columns=1/width=filename=1 UP.BIN;*")
            checks.true("two files of one name are two versions", b"\r\nUP.BIN;2\r\nUP.BIN;1\r\n" in got)
            checks.equal("the newer one", host.command("TYPE UP.BIN;2"),
                         b"TYPE UP.BIN;2\r\nthe second UP.BIN\r\n" + PROMPT)
            host.command("COPY/NoConfirm UP.BIN;1 CHECK.BIN")
            with open(os.path.join(root, "CHECK.BIN;1"), "rb") as f:
                checks.true("SEND puts the binary file intact", f.read() == BINARY[::-1])
            host.command("COPY/NoConfirm CHECK.BIN;1 UP.BIN")
            checks.true("a new version here gives the older ones their numbers first",
                        {"UP.BIN;1", "UP.BIN;2", "UP.BIN;3"} <= set(os.listdir(root)))
            with open(os.path.join(root, "UP.BIN;2"), "rb") as f:
                checks.equal("in their order", f.read(), b"the second UP.BIN\n")
        requests_by_vms_names(checks)
        # The same through a line of 38400 bits a second: the transfer takes its time.
        with Host(BUILD, root, ["--baud", "38400"]) as host:
            host.login()
            start_server(host, checks)
            work = tempfile.mkdtemp(prefix="vmshost-client-")
            started = time.monotonic()
            client = run_client(host, work, "get {DATA.BIN;1}\nif fail exit 1\n")
            elapsed = time.monotonic() - started
            checks.equal("paced client exit status", client.returncode, 0)
            with open(os.path.join(work, "DATA.BIN;1"), "rb") as f:
                checks.true("paced GET intact", f.read() == BINARY)
            remove_volume(work)
            rate = len(BINARY) / elapsed
            print(f"GET at --baud 38400: {rate:.0f} file bytes/s (line speed 3840, with Kermit's overhead)")
            checks.true(f"paced GET slower than the line ({rate:.0f} bytes/s)", rate < 3840)
    finally:
        remove_volume(root)
    checks.done()


main()
