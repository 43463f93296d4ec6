"""zanto-vmshost's Kermit server (Debian's C-Kermit behind the relay) asked for files by VMS
names with wildcards, as a user types them for a receive: each request brings the files it
matches (the newest version of each name unless versions are named), no directory and
nothing outside the volume. And files sent to it stay within the disk quota: one that does
not fit fails with VMS's reason in the error packet and leaves nothing, SHOW QUOTA adds up
after it."""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "lib"))
from vmshostlib import Checks, Host, PROMPT, make_volume, remove_volume  # noqa: E402
from vmshost_client import client_name, run_client, start_server  # noqa: E402

BUILD = sys.argv[1]

FILES = {"SECRET.TXT": b"outside the volume\n",
         "VOL/C.DAT;1": b"c\n",
         "VOL/SUB/A.TXT;1": b"a, version 1\n",
         "VOL/SUB/A.TXT;2": b"a, version 2\n",
         "VOL/SUB/B.TXT": b"b, written by C-Kermit without a version\n",
         "VOL/SUB/OLD.DAT;1": b"old\n",
         "VOL/SUB/lower.txt": b"a name in lower case\n",
         "VOL/SUB/NOTE#1.TXT": b"sent under a name VMS has not\n",
         "VOL/SUB/INNER/D.TXT;1": b"deeper\n"}
# (request, the files it brings, as C-Kermit names them)
A2, B, LOWER, NOTE = ({"A.TXT;2": b"a, version 2\n"}, {"B.TXT": b"b, written by C-Kermit without a version\n"},
                      {"lower.txt": b"a name in lower case\n"}, {"NOTE#1.TXT": b"sent under a name VMS has not\n"})
# A file C-Kermit wrote under a name VMS has not ("#") is reached by wildcards, as C-Kermit's
# own matching reaches it, but not by a version.
REQUESTS = [
    ("[.SUB]*.TXT", {**A2, **B, **LOWER, **NOTE}),
    ("DUA0:[USER.SUB]A.TXT;*", {"A.TXT;1": b"a, version 1\n", **A2}),
    ("%.DAT", {"C.DAT;1": b"c\n"}),
    ("<.SUB>*.*", {**A2, **B, **LOWER, **NOTE, "OLD.DAT;1": b"old\n"}),
    ("[.SUB]*.TXT;1", {"A.TXT;1": b"a, version 1\n", **B, **LOWER}),
    ("[.SUB]O*.DAT;1", {"OLD.DAT;1": b"old\n"}),
]
REFUSED = ["[-]*.*", "*.XYZ"]


def wildcard_requests(checks):
    outer = make_volume(FILES)
    root = os.path.join(outer, "VOL")
    try:
        with Host(BUILD, root) as host:
            host.login()
            start_server(host, checks)
            work = tempfile.mkdtemp(prefix="vmshost-client-")
            script = ""
            for i, (remote, _) in enumerate(REQUESTS + [(r, {}) for r in REFUSED]):
                os.mkdir(os.path.join(work, f"R{i}"))
                expect = "fail" if remote in REFUSED else "success"
                script += f"cd R{i}\nget {client_name(remote)}\nif not {expect} exit {10 + i}\ncd ..\n"
            client = run_client(host, work, script)
            checks.equal("wildcard requests: client exit status", client.returncode, 0)
            for i, (remote, files) in enumerate(REQUESTS + [(r, {}) for r in REFUSED]):
                folder = os.path.join(work, f"R{i}")
                got = {name: open(os.path.join(folder, name), "rb").read() for name in os.listdir(folder)}
                checks.equal(f"GET {remote}", got, files)
            remove_volume(work)
    finally:
        remove_volume(outer)


def quota(checks):
    # 3 blocks taken of 8: a file of 6 blocks does not fit, one of 5 does, and then no more.
    root = make_volume({"A.TXT;1": b"a" * 1536})
    work = tempfile.mkdtemp(prefix="vmshost-client-")
    try:
        for name, blocks in (("BIG.BIN", 6), ("FITS.BIN", 5), ("MORE.BIN", 1)):
            with open(os.path.join(work, name), "wb") as f:
                f.write(b"q" * (512 * blocks))
        with Host(BUILD, root, ["--quota", "8"]) as host:
            host.login()
            start_server(host, checks)
            client = run_client(host, work, "log packets packets.log\n"
                                            "send BIG.BIN\nif success exit 1\nsend FITS.BIN\nif fail exit 2\n"
                                            "send MORE.BIN\nif success exit 3\nclose packets\n")
            checks.equal("quota: client exit status", client.returncode, 0)
            with open(os.path.join(work, "packets.log"), "rb") as f:
                log = f.read()
            checks.equal("quota: the host's error packets say why, as VMS does",
                         log.count(b" E%SYSTEM-F-EXDISKQUOTA, disk quota exceeded"), 2)
            host.send(b"\x19")
            host.read_until(PROMPT)
            checks.equal("quota: only what fitted is kept, whole", sorted(os.listdir(root)), ["A.TXT;1", "FITS.BIN"])
            checks.equal("quota: the file that fitted", os.path.getsize(os.path.join(root, "FITS.BIN")), 5 * 512)
            checks.equal("quota: SHOW QUOTA", host.command("SHOW QUOTA").split(b"\r\n")[2:4],
                         [b"  User [USER] has 8 blocks used, 0 available,",
                          b"  of 8 authorized and permitted overdraft of 100 blocks on DUA0"])
    finally:
        remove_volume(work)
        remove_volume(root)


def main():
    checks = Checks()
    wildcard_requests(checks)
    quota(checks)
    checks.done()


main()
