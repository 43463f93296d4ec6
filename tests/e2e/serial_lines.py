"""The line under the real program: a telnet host on loopback that hangs up and comes back,
a device (a socat pty pair) locked by another process, then unplugged and plugged in again,
and a LINE of bad syntax at start. The notices appear on the screen; nothing crashes."""
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))

from zantolib import TERMINAL_BANNER, Run, wait_true  # noqa: E402

BUILD = os.path.abspath(sys.argv[1])
ZANTO = os.path.join(BUILD, "zanto")
IAC, DONT, DO, WONT, WILL = 255, 254, 253, 252, 251


class TelnetHost:
    """Accepts one connection at a time; answers the client's offers, keeps what it types."""

    def __init__(self):
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(4)
        self.port = self.listener.getsockname()[1]
        self.conn = None
        self.typed = b""

    def accept(self, greeting, timeout=10):
        self.listener.settimeout(timeout)
        self.conn, _ = self.listener.accept()
        self.conn.sendall(bytes([IAC, WILL, 1, IAC, WILL, 3, IAC, DO, 3, IAC, WILL, 0, IAC, DO, 0]))
        self.conn.sendall(greeting)
        threading.Thread(target=self._read, args=(self.conn,), daemon=True).start()

    def _read(self, conn):
        state = 0
        while True:
            try:
                data = conn.recv(4096)
            except OSError:
                return
            if not data:
                return
            for b in data:  # drop IAC verb option triples, keep the rest
                if state == 0 and b == IAC:
                    state = 1
                elif state == 1:
                    state = 2 if b >= WILL else 0
                    if b == IAC:
                        self.typed += bytes([b])
                elif state == 2:
                    state = 0
                else:
                    self.typed += bytes([b])

    def hang_up(self):
        self.conn.shutdown(socket.SHUT_RDWR)
        self.conn.close()

    def wait_typed(self, text, timeout=10):
        wait_true(lambda: text in self.typed, lambda: f"the host to get {text!r}; got {self.typed!r}",
                  timeout)


def run(line):
    """zanto in terminal mode (there is no state file) on the line; a notice of the line
    may already stand where the banner was."""
    z = Run(BUILD, line=line)
    try:
        z.pane.wait_for(f"{re.escape(TERMINAL_BANNER)}|Linja COM1", regex=True)
    except BaseException:
        z.close()
        raise
    return z


def telnet_host_hangs_up_and_comes_back():
    host = TelnetHost()
    with run(f"telnet:127.0.0.1:{host.port}") as z:
        pane = z.pane
        host.accept(b"Tervetuloa VAX/VMS\r\n$ ")
        pane.wait_for("Tervetuloa VAX/VMS")
        pane.type("show time")
        pane.keys("Enter")
        host.wait_typed(b"show time\r")
        host.hang_up()
        pane.wait_for("Linja COM1 poikki")
        pane.type("lost")  # typed while down: dropped, no hang
        host.accept(b"Tervetuloa taas\r\n$ ")
        pane.wait_for("Linja COM1 taas auki")
        pane.wait_for("Tervetuloa taas")
        pane.type("x")
        host.wait_typed(b"x")
        assert b"lost" not in host.typed, host.typed
        pane.keys("M-z")
        assert pane.exit_status() == 0


def socat_pair(directory):
    a, b = os.path.join(directory, "ttyA"), os.path.join(directory, "ttyB")
    proc = subprocess.Popen(["socat", f"pty,link={a},raw,echo=0", f"pty,link={b},raw,echo=0"])
    wait_true(lambda: os.path.exists(a) and os.path.exists(b), "socat's ptys")
    return proc, a, b


def locked_device_unplugged_and_back():
    devices = tempfile.mkdtemp(prefix="zanto-dev-")
    procs = []
    z = None
    try:
        socat, a, b = socat_pair(devices)
        procs.append(socat)
        holder = subprocess.Popen(["sh", "-c", 'exec 9<"$0"; flock 9; echo held; exec sleep 60', a],
                                  stdout=subprocess.PIPE)
        procs.append(holder)
        assert holder.stdout.readline() == b"held\n"
        z = run(a)
        pane = z.pane
        pane.wait_for("varattu")
        holder.kill()
        holder.wait()
        pane.wait_for("Linja COM1 taas auki")
        host = os.open(b, os.O_RDWR | os.O_NOCTTY)
        os.write(host, b"Username: ")
        pane.wait_for("Username:")
        pane.type("SYSTEM")
        got = b""
        while b"SYSTEM" not in got:
            got += os.read(host, 64)
        os.close(host)
        socat.terminate()  # the adapter is pulled out
        socat.wait()
        pane.wait_for("Linja COM1 poikki")
        socat, a, b = socat_pair(devices)  # and plugged in again
        procs.append(socat)
        pane.wait_for("Linja COM1 taas auki")
        host = os.open(b, os.O_RDWR | os.O_NOCTTY)
        os.write(host, b"back again")
        pane.wait_for("back again")
        os.close(host)
        pane.keys("M-z")
        assert pane.exit_status() == 0
    finally:
        if z:
            z.close()
        for p in procs:
            if p.poll() is None:
                p.kill()
                p.wait()
        shutil.rmtree(devices, ignore_errors=True)


def exec_command_talks_and_ends():
    with run("exec:echo Tervehdys $TERM; read line; echo saatiin $line") as z:
        pane = z.pane
        pane.wait_for("Tervehdys vt220")
        pane.type("abc")
        pane.keys("Enter")
        pane.wait_for("saatiin abc")
        pane.wait_for("Linja COM1 poikki: exec:")
        pane.wait_for("komento päättyi")
        pane.type("x")  # the line is down: dropped, the program carries on
        pane.keys("M-z")
        assert pane.exit_status() == 0


def bad_line_syntax_ends_at_once():
    with Run(BUILD, ["--com2=tcp:vax"]) as z:
        assert z.pane.exit_status() == 2
        z.pane.wait_for("zanto: --com2=tcp:vax: odotettiin tcp:KONE:PORTTI")


def main():
    bad_line_syntax_ends_at_once()
    exec_command_talks_and_ends()
    telnet_host_hangs_up_and_comes_back()
    locked_device_unplugged_and_back()
    print("ok")


if __name__ == "__main__":
    main()
