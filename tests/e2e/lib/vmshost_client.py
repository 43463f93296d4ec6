"""A real C-Kermit client for zanto-vmshost's Kermit server: the program's start-up typed at
the host, and C-Kermit on a pty of its own cabled to the host's line by a thread."""
import os
import select
import subprocess
import threading

from vmshostlib import PROMPT
from vmshost_parsing_rules import send_and_wait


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


def _cable(a, b, stop):
    while not stop.is_set():
        ready, _, _ = select.select([a, b], [], [], 0.2)
        for fd in ready:
            try:
                data = os.read(fd, 65536)
            except OSError:
                return
            os.write(b if fd == a else a, data)


def run_client(host, work, commands):
    """Runs the C-Kermit script lines `commands` in `work`, then FINISH; the result of run."""
    client_master, client_slave = os.openpty()
    stop = threading.Event()
    cable = threading.Thread(target=_cable, args=(host.master, client_master, stop), daemon=True)
    host.pending = b""
    cable.start()
    script = os.path.join(work, "client.ksc")
    with open(script, "w") as f:
        f.write(f"set line {os.ttyname(client_slave)}\n"
                "set carrier-watch off\nset flow none\nset file type binary\nset transfer mode manual\n"
                "set file names literal\nset receive timeout 5\n" + commands + "finish\nexit 0\n")
    try:
        return subprocess.run(["kermit", script, "-Y"], cwd=work, capture_output=True, timeout=120)
    finally:
        stop.set()
        cable.join()
        os.close(client_master)
        os.close(client_slave)


def client_name(vms_name):
    """A remote name in a C-Kermit script: its command parser makes "[" a ":", its escape
    for the character keeps it."""
    return vms_name.replace("[", "\\{91}")
