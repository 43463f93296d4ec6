"""KERMIT on zanto-vmshost with Debian's C-Kermit behind the relay: the program's start-up
sequence (CTRL-Y, KERMIT, SET PARITY, SET FILE TYPE, SET FILE NAMING UNTRANSLATED,
SERVER, each typed without waiting for the echo and read until its awaited text) reaches
server mode; a Finish brings C-Kermit back to its prompt; CTRL-Y ends it. Then a real
C-Kermit client on a second pty gets and sends files through the relay.
"""
import os
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "lib"))
from vmshostlib import Checks, Host, PROMPT, make_volume, remove_volume  # noqa: E402
from vmshost_parsing_rules import send_and_wait  # noqa: E402

BUILD = sys.argv[1]
BINARY = bytes(range(256)) * 16 + b"\x19\x11\x13\x00\r\n" * 50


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


def start_server(host, checks, file_type=b"BINARY"):
    """The program's Kermit start-up, step by step; returns what each step took in."""
    host.send(b"\x19")
    host.read_until(PROMPT)
    steps = [(b"KERMIT\r", b">"), (b"SET PARITY NONE\r", b">"), (b"SET FILE TYPE " + file_type + b"\r", b">"),
             (b"SET FILE NAMING UNTRANSLATED\r", b">"), (b"SERVER\r", b".\r")]
    taken = []
    for command, awaited in steps:
        seen, got = send_and_wait(host, command, awaited, ord(">"), 0, keep=True)
        checks.true(f"{command!r} answered with {awaited!r}", seen)
        taken.append(got)
    return taken


def relay(a, b, stop):
    """Copies bytes both ways between two pty masters, as a cable would."""
    import select
    while not stop.is_set():
        ready, _, _ = select.select([a, b], [], [], 0.2)
        for fd in ready:
            try:
                data = os.read(fd, 65536)
            except OSError:
                return
            os.write(b if fd == a else a, data)


def main():
    checks = Checks()
    root = make_volume({"DATA.BIN;1": BINARY, "TEXT.TXT;1": b"one\ntwo\n", "SUB/X.TXT;1": b"x\n"})
    try:
        with Host(BUILD, root) as host:
            host.login()
            taken = start_server(host, checks)
            naming = taken[3]
            checks.true("UNTRANSLATED gets only a new prompt",
                        naming.endswith(b"C-Kermit>") and b"?" not in naming and b"NAMES LITERAL" not in naming)
            checks.true("server mode reached", b"Use BYE or FINISH to end server mode.\r" in taken[4])
            kermit = children(host.process.pid)
            checks.true("C-Kermit runs under the host", len(kermit) == 1)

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
                            b"File names:              literal", b"File collision:          overwrite"]:
                checks.true(f"C-Kermit has {setting.decode()}", setting in shown)
            host.send(b"cd /etc\r")
            checks.true("C-Kermit cannot leave the volume", b"Off limits" in host.read_until(b"C-Kermit>"))
            host.send(b"!cat /etc/passwd\r")
            checks.true("nor run commands", b"root:" not in host.read_until(b"C-Kermit>"))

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
            client_master, client_slave = os.openpty()
            stop = threading.Event()
            cable = threading.Thread(target=relay, args=(host.master, client_master, stop), daemon=True)
            host.pending = b""
            cable.start()
            work = tempfile.mkdtemp(prefix="vmshost-client-")
            with open(os.path.join(work, "UP.BIN"), "wb") as f:
                f.write(BINARY[::-1])
            script = os.path.join(work, "client.ksc")
            with open(script, "w") as f:
                f.write(f"set line {os.ttyname(client_slave)}\n"
                        "set carrier-watch off\nset flow none\nset file type binary\nset transfer mode manual\n"
                        "set file names literal\nset receive timeout 5\n"
                        "get {DATA.BIN;1}\nif fail exit 1\n"
                        "send UP.BIN\nif fail exit 2\n"
                        "finish\nexit 0\n")
            client = subprocess.run(["kermit", script, "-Y"], cwd=work, capture_output=True, timeout=120)
            stop.set()
            cable.join()
            os.close(client_master)
            os.close(client_slave)
            checks.equal("client exit status", client.returncode, 0)
            if client.returncode:
                print(client.stdout.decode("latin-1")[-2000:], client.stderr.decode("latin-1")[-2000:])
            with open(os.path.join(work, "DATA.BIN;1"), "rb") as f:
                checks.true("GET brings the binary file intact", f.read() == BINARY)
            names = sorted(os.listdir(root))
            checks.true("the sent file is there", "UP.BIN" in names)
            with open(os.path.join(root, "UP.BIN"), "rb") as f:
                checks.true("SEND puts the binary file intact", f.read() == BINARY[::-1])
            host.send(b"\x19")
            host.read_until(PROMPT)
            got = host.command("DIRECTORY/columns=1/width=filename=1 UP.BIN;*")
            checks.true("the unversioned file is UP.BIN;1", b"\r\nUP.BIN;1\r\n" in got)
    finally:
        remove_volume(root)
    checks.done()


main()
