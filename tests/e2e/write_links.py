"""What a peer sends never writes outside its place through a symbolic link.

- zanto-kermit receiving into a directory whose links (to a file outside, to a directory
  outside, to nothing) carry the received names: each name becomes a plain file with
  what came, and nothing the links point at changes or appears.
- zanto-vmshost's KERMIT with a link planted in the volume, and each of the three writes
  that went through one: a client's send /as-name:LDIR/K1.TXT through a directory link,
  a send /as-name:DANGLE.TXT onto a dangling link, COPY typed at the host's Kermit prompt
  onto a link to a file outside. KERMIT does not start while the volume holds a link
  (DCL's error names it), so none of them can happen; without the link it starts.
"""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from checklist import check, run_tests  # noqa: E402
from vmshostlib import Host, PROMPT, make_volume, remove_volume  # noqa: E402
from vmshost_client import run_client  # noqa: E402
from zantolib import read, write  # noqa: E402

BUILD = os.path.abspath(sys.argv[1])
TOOL = os.path.join(BUILD, "zanto-kermit")

def test_receive_replaces_links():
    with tempfile.TemporaryDirectory() as top:
        host, pc, outside = (os.path.join(top, d) for d in ("host", "pc", "outside"))
        for d in (host, pc, outside, os.path.join(outside, "dir")):
            os.makedirs(d)
        write(os.path.join(outside, "victim.txt"), b"outside\n")
        links = {"TOFILE.BIN": os.path.join(outside, "victim.txt"),
                 "TODIR.BIN": os.path.join(outside, "dir"),
                 "DANGLE.BIN": os.path.join(outside, "made.txt")}
        for name, target in links.items():
            os.symlink(target, os.path.join(pc, name))
            # Not text, or C-Kermit would send it as such, with CR LF.
            write(os.path.join(host, name), bytes(range(256)) + name.encode())
        line = ["--line=exec:cd '%s' && exec kermit -Y -x" % host, "--host=muut"]
        p = subprocess.run([TOOL, *line, "get", "*.BIN"], cwd=pc, capture_output=True, timeout=120)
        check(p.returncode == 0, f"the get succeeds ({p.returncode}, {p.stdout!r}, {p.stderr!r})")
        for name in links:
            path = os.path.join(pc, name)
            check(not os.path.islink(path) and os.path.isfile(path) and
                  read(path) == bytes(range(256)) + name.encode(), f"{name}: a plain file with what came")
        check(read(os.path.join(outside, "victim.txt")) == b"outside\n", "the file outside is untouched")
        check(os.listdir(os.path.join(outside, "dir")) == [], "nothing made in the directory outside")
        check(not os.path.lexists(os.path.join(outside, "made.txt")), "nothing made where the dangling link points")


def kermit_at_dcl(host):
    """KERMIT typed at DCL: (True, what came) once C-Kermit prompts, (False, what came)
    once DCL prompts again instead."""
    host.send(b"KERMIT\r")
    deadline = time.monotonic() + 20
    while b"C-Kermit>" not in host.pending and PROMPT not in host.pending:
        if not host._fill(deadline):
            break
    got, host.pending = host.pending, b""
    return b"C-Kermit>" in got, got


def test_host_kermit_refuses_a_volume_with_links():
    cases = [
        # (the link planted, where it points, the write, what must stay as it is outside)
        ("LDIR", "dir", "send", "send /as-name:LDIR/K1.TXT K1.TXT\n", "dir/K1.TXT"),
        ("DANGLE.TXT", "made.txt", "send", "send /as-name:DANGLE.TXT K1.TXT\n", "made.txt"),
        ("LCOPY.TXT", "victim.txt", "copy", "copy K1SRC.TXT LCOPY.TXT\r", "victim.txt"),
    ]
    for link, target, how, write_it, watched in cases:
        outer = make_volume({"VOL/K1SRC.TXT": b"inside the volume\n", "outside/victim.txt": b"outside\n"},
                            dirs=("outside/dir",))
        root, outside = os.path.join(outer, "VOL"), os.path.join(outer, "outside")
        work = tempfile.mkdtemp(prefix="vmshost-client-")
        write(os.path.join(work, "K1.TXT"), b"sent by the client\n")
        before = read(os.path.join(outside, "victim.txt"))
        try:
            os.symlink(os.path.join(outside, target), os.path.join(root, link))
            with Host(BUILD, root) as host:
                host.login()
                started, answer = kermit_at_dcl(host)
                check(not started, f"{link}: KERMIT does not start while the volume holds a link")
                check(b"%DCL-W-ACTIMAGE, error activating image KERMIT\r\n" in answer and
                      f"-VMSHOST-E-SYMLINK, symbolic link in the volume: {link}".encode() in answer,
                      f"{link}: DCL says why: {answer!r}")
                if started:  # the fault itself: the write goes through the link
                    if how == "copy":
                        host.send(write_it.encode())
                        host.read_until(b"C-Kermit>", timeout=20)
                    else:
                        host.send(b"SERVER\r")
                        host.read_until(b".\r", timeout=20)
                        run_client(host, work, write_it)
            watched_path = os.path.join(outside, watched)
            if watched == "victim.txt":
                check(read(watched_path) == before, f"{link}: the file outside is unchanged")
            else:
                check(not os.path.lexists(watched_path), f"{link}: nothing made outside the volume")
            # The same volume without the link: KERMIT starts.
            os.unlink(os.path.join(root, link))
            with Host(BUILD, root) as host:
                host.login()
                started, answer = kermit_at_dcl(host)
                check(started, f"{link}: without the link KERMIT starts ({answer[-200:]!r})")
        finally:
            remove_volume(outer)
            remove_volume(work)


def main():
    run_tests([("receive", test_receive_replaces_links),
               ("vmshost", test_host_kermit_refuses_a_volume_with_links)], "all link checks passed")


if __name__ == "__main__":
    main()
