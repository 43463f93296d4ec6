"""The host file manager's and the Kermit start-up's reading rules, applied to what
zanto-vmshost really sends: the byte-level dialogue (SendHostCommand, ReadHostLine,
SendAndWait with its echo wait and its match) and the listing and quota parsers, written
here step by step as the program reads, must give the values the program expects.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "lib"))
from vmshostlib import Checks, Host, make_volume, remove_volume  # noqa: E402
from vmshost_parsing_rules import (HOST_LINE, list_directory, read_host_line, read_quota,  # noqa: E402
                                   run_host_command, send_and_wait)

BUILD = sys.argv[1]

def main():
    checks = Checks()
    files = {
        "A.TXT;1": b"a" * 100,
        "A.TXT;2": b"b" * 200,
        "SUB/X.TXT;1": b"x" * 100,
    }
    root = make_volume(files, when=977395931.25)
    # 7516 blocks more, without the disk space: 7520 used in all with the directory.
    with open(os.path.join(root, "BIG.DAT;1"), "wb") as f:
        f.truncate(7516 * 512)
    os.utime(os.path.join(root, "BIG.DAT;1"), (977395931.25, 977395931.25))
    try:
        with Host(BUILD, root, ["--quota", "10000"]) as host:
            host.login()
            run_host_command(host, b"\x19")  # the manager's first command, CTRL-Y

            for details in (False, True):
                for _ in range(3):
                    directory, found, subdirs = list_directory(host, b"*.*;*", details)
                    checks.equal(f"directory name (details {details})", directory, b"DUA0:[USER]")
                    checks.equal(f"file names with versions (details {details})",
                                 [e["name"] for e in found], [b"A.TXT;2", b"A.TXT;1", b"BIG.DAT;1"])
                    checks.equal(f"SUB.DIR;1 is the subdirectory SUB (details {details})",
                                 [e["name"] for e in subdirs], [b"SUB"])
                    if details:
                        checks.equal("three size words", [(e["sizeBytes"], e["date"], e["time"]) for e in found],
                                     [(512, b"21-DEC-2000", b"10:52:11.25"), (512, b"21-DEC-2000", b"10:52:11.25"),
                                      (7516 * 512, b"21-DEC-2000", b"10:52:11.25")])
                    checks.equal("quota in kB", read_quota(host), (5000, 3760, 1240))

            # A mask that matches nothing: no Directory line, the name from SHOW DEFAULT.
            run_host_command(host, b"SET DEFAULT [.SUB]\r")
            for details in (False, True):
                directory, found, subdirs = list_directory(host, b"*.NONE;*", details)
                checks.equal(f"empty listing takes SHOW DEFAULT (details {details})", directory, b"DUA0:[USER.SUB]")
                checks.equal("and has no entries", (found, subdirs), ([], []))
            run_host_command(host, b"SET DEFAULT [-]\r")
            checks.true("SHOW DEFAULT's awaited LF CR is seen", send_and_wait(host, b"SHOW DEFAULT\r", b"\n\r", 0xFF, 1))
            checks.equal("SHOW DEFAULT's name follows it", read_host_line(host, HOST_LINE), (b"DUA0:[USER]", 13))

            # Every command ends with one NUL, with or without output, error or not.
            for command in [b"SET DEFAULT [.SUB]\r", b"SET DEFAULT [-]\r", b"NOSUCH\r", b"\r",
                            b"Type/nopage A.TXT;1\r", b"Purge/NoConfirm *.*\r", b"\x19"]:
                run_host_command(host, command)
                checks.true(f"{command!r}: the prompt follows the NUL", host.read_until(b"$ ") == b"$ ")
        # A host that writes its directories with angle brackets.
        with Host(BUILD, root, ["--brackets", "angle"]) as host:
            host.login()
            run_host_command(host, b"\x19")
            directory, found, subdirs = list_directory(host, b"*.*;*", True)
            checks.equal("angle-bracket directory name", directory, b"DUA0:<USER>")
            checks.equal("and its subdirectory", [e["name"] for e in subdirs], [b"SUB"])
            run_host_command(host, b"SET DEFAULT <.SUB>\r")
            directory, _, _ = list_directory(host, b"*.*;*", False)
            checks.equal("in the subdirectory", directory, b"DUA0:<USER.SUB>")
            run_host_command(host, b"SET DEFAULT <->\r")
            send_and_wait(host, b"SHOW DEFAULT\r", b"\n\r", 0xFF, 1)
            checks.equal("back at the top", read_host_line(host, HOST_LINE)[0], b"DUA0:<USER>")
    finally:
        remove_volume(root)
    checks.done()


main()
