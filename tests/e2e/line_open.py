"""Lines that cannot be opened. zanto-kermit says on stderr which line and why, and exits 2
at once; the main program's first open shows the same reason on row 25 (and goes on
trying, as it does for a line that comes and goes)."""
import grp
import os
import pty
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from checklist import check, run_tests  # noqa: E402
from zantolib import Run, wait_true  # noqa: E402

BUILD = os.path.abspath(sys.argv[1])
TOOL = os.path.join(BUILD, "zanto-kermit")

def tool(line, *more, user=None):
    """zanto-kermit finish on line; (exit status, stderr, seconds)."""
    command = [TOOL, "--line=" + line, *more, "finish"]
    if user:
        import pwd
        entry = pwd.getpwnam(user)
        command = ["setpriv", f"--reuid={entry.pw_uid}", f"--regid={entry.pw_gid}", "--clear-groups", *command]
    start = time.monotonic()
    p = subprocess.run(command, capture_output=True, timeout=60)
    return p.returncode, p.stderr.decode(), time.monotonic() - start


def a_refused_port():
    """A local port bound but not listening: connections to it are refused. The socket is
    held for as long as the caller keeps it, so no other test can take the port."""
    import socket
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    return s, s.getsockname()[1]


def test_tool_says_why():
    with tempfile.TemporaryDirectory() as top:
        directory = os.path.join(top, "dir")
        os.makedirs(directory)
        plain = os.path.join(top, "plain")
        open(plain, "w").close()
        held, port = a_refused_port()
        cases = [
            ("/dev/does-not-exist", "ei löydy"),
            (directory, "ei ole merkkilaite"),
            (plain, "ei ole merkkilaite"),
            ("/dev/null", "ei ole sarjalinja"),
            (f"tcp:127.0.0.1:{port}", "yhteys torjuttiin"),
        ]
        for line, reason in cases:
            code, err, took = tool(line)
            check(code == 2, f"{line}: exit status 2 ({code})")
            check(err == f"zanto-kermit: {line}: {reason}\n", f"{line}: says why: {err!r}")
            check(took < 5, f"{line}: at once ({took:.1f} s)")
        held.close()


def test_tool_names_who_holds_the_device():
    """A device another zanto-kermit holds: its PID, and the lock file where one is kept."""
    master, slave = pty.openpty()
    device = os.ttyname(slave)
    os.close(slave)
    first = subprocess.Popen([TOOL, "--line=" + device, "--wait=NEVER", "finish"],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        lock = "/var/lock/LCK.." + device[len("/dev/"):].replace("/", "_")

        def opened():
            fds = f"/proc/{first.pid}/fd"
            return any(os.path.realpath(os.path.join(fds, fd)) == device for fd in os.listdir(fds))

        wait_true(opened, "the first zanto-kermit to open the device")
        code, err, took = tool(device)
        with_file = f"zanto-kermit: {device}: varattu (prosessi {first.pid}, {lock})\n"
        without = f"zanto-kermit: {device}: varattu (prosessi {first.pid})\n"
        check(code == 2 and err in (with_file, without), f"a held device names its holder: {err!r}")
    finally:
        first.kill()
        first.wait()
        os.close(master)


def test_tool_names_the_group_to_join():
    """A device the user may not open, though its group may: the group is named."""
    master, slave = pty.openpty()
    device = os.ttyname(slave)
    os.close(slave)
    try:
        if os.geteuid() == 0:
            # Root opens anything: nobody tries it. The group tty may read and write.
            os.chown(device, 0, grp.getgrnam("tty").gr_gid)
            os.chmod(device, 0o660)
            code, err, took = tool(device, user="nobody")
        else:
            # The owner's own bits come first: none, while the group has both.
            os.chmod(device, 0o060)
            code, err, took = tool(device)
        group = grp.getgrgid(os.stat(device).st_gid).gr_name
        check(code == 2 and err == f"zanto-kermit: {device}: ei käyttöoikeutta (liity ryhmään {group})\n",
              f"permission denied names the group: {err!r}")
    finally:
        os.close(master)


def test_program_shows_the_reason_on_row_25():
    for line, reason in [("/dev/does-not-exist", "ei löydy"), ("/tmp", "ei ole merkkilaite")]:
        with Run(BUILD, line=line) as z:
            rows = z.pane.wait_row(25, lambda row: row.startswith(" Linja COM1 poikki:"), "tells of the line")
            check(rows[24] == f" Linja COM1 poikki: {line}: {reason}, yritetään uudelleen",
                  f"{line}: row 25 says why: {rows[24]!r}")
            z.quit()


def main():
    run_tests([
        ("why", test_tool_says_why),
        ("held", test_tool_names_who_holds_the_device),
        ("group", test_tool_names_the_group_to_join),
        ("program", test_program_shows_the_reason_on_row_25),
    ], "all line opening checks passed")


if __name__ == "__main__":
    main()
