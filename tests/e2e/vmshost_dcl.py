"""zanto-vmshost on a kernel pty: every command's answer byte for byte, in the line framing
the terminal program relies on (echo, CR LF line ends, one NUL after every command, the
prompt "$ "), the escape attempts from the volume, and what the file commands leave on disk.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "lib"))
from vmshostlib import Checks, Host, PROMPT, make_volume, remove_volume  # noqa: E402

BUILD = sys.argv[1]
FIXTURES = os.path.join(os.path.dirname(__file__), "..", "fixtures", "vmshost")
WHEN = 977395931.25  # 21-DEC-2000 10:52:11.25 UTC

FILES = {
    "A.TXT;1": b"first\n",
    "A.TXT;2": b"second version\nwith two lines\n" + b"x" * 600,
    "B.DAT;1": b"",
    "SUB/C.TXT;1": b"c" * 513,
    "DOS.TXT;1": b"dos line\r\nlast line without end",
}
DIRS = ["EMPTY"]

# (typed, answer after the echo and before the NUL and prompt), run in this order.
TRANSCRIPT = [
    ("", b""),
    ("SHOW DEFAULT", b"\r\n  DUA0:[USER]\r\n"),
    ("sho def", b"\r\n  DUA0:[USER]\r\n"),
    ("SHOW QUOTA", b"\r\n  User [USER] has 8 blocks used, 9992 available,\r\n"
                   b"  of 10000 authorized and permitted overdraft of 100 blocks on DUA0\r\n"),
    ("SHO QUO", b"\r\n  User [USER] has 8 blocks used, 9992 available,\r\n"
                b"  of 10000 authorized and permitted overdraft of 100 blocks on DUA0\r\n"),
    ("DIRECTORY/columns=1/width=filename=1 *.*;*",
     b"\r\nDirectory DUA0:[USER]\r\n\r\n"
     b"A.TXT;2\r\nA.TXT;1\r\nB.DAT;1\r\nDOS.TXT;1\r\nEMPTY.DIR;1\r\nSUB.DIR;1\r\n"
     b"\r\nTotal of 6 files.\r\n"),
    ("DIRECTORY/columns=1/width=filename=1/size/date *.*;*",
     b"\r\nDirectory DUA0:[USER]\r\n\r\n"
     b"A.TXT;2\r\n       2  21-DEC-2000 10:52:11.25\r\n"
     b"A.TXT;1\r\n       1  21-DEC-2000 10:52:11.25\r\n"
     b"B.DAT;1\r\n       0  21-DEC-2000 10:52:11.25\r\n"
     b"DOS.TXT;1\r\n       1  21-DEC-2000 10:52:11.25\r\n"
     b"EMPTY.DIR;1\r\n       1  21-DEC-2000 10:52:11.25\r\n"
     b"SUB.DIR;1\r\n       1  21-DEC-2000 10:52:11.25\r\n"
     b"\r\nTotal of 6 files, 6 blocks.\r\n"),
    ("dir/col=1/wid=fil=1 a.txt;1", b"\r\nDirectory DUA0:[USER]\r\n\r\nA.TXT;1\r\n\r\nTotal of 1 file.\r\n"),
    ("DIR/COLUMNS=1/WIDTH=FILENAME=1 %.TXT", b"\r\nDirectory DUA0:[USER]\r\n\r\nA.TXT;2\r\nA.TXT;1\r\n\r\nTotal of 2 files.\r\n"),
    ("DIR/COLUMNS=1/WIDTH=FILENAME=1 *.TXT;-1", b"\r\nDirectory DUA0:[USER]\r\n\r\nA.TXT;1\r\n\r\nTotal of 1 file.\r\n"),
    ("DIRECTORY/columns=1/width=filename=1 *.XYZ", b"\r\n%DIRECT-W-NOFILES, no files found\r\n"),
    ("DIR", b"\r\nDirectory DUA0:[USER]\r\n\r\n"
            b"A.TXT;2             A.TXT;1             B.DAT;1             DOS.TXT;1\r\n"
            b"EMPTY.DIR;1         SUB.DIR;1\r\n\r\nTotal of 6 files.\r\n"),
    ("DIR/SIZE A.TXT", b"\r\nDirectory DUA0:[USER]\r\n\r\nA.TXT;2                  2\r\nA.TXT;1                  1\r\n"
                       b"\r\nTotal of 2 files, 3 blocks.\r\n"),
    ("Type/nopage A.TXT;1", b"first\r\n"),
    ("Type/nopage DOS.TXT;1", b"dos line\r\nlast line without end\r\n"),
    ("TYPE B.DAT;1", b""),
    ("FOO", b"%DCL-W-IVVERB, unrecognized command verb - check validity and spelling\r\n \\FOO\\\r\n"),
    ("DIR/BOGUS", b"%DCL-W-IVQUAL, unrecognized qualifier - check validity, spelling, and placement\r\n \\BOGUS\\\r\n"),
    ("TYPE NOPE.TXT", b"%TYPE-W-SEARCHFAIL, error searching for DUA0:[USER]NOPE.TXT;\r\n-RMS-E-FNF, file not found\r\n"),
    ("TYPE", b"%DCL-W-INSFPRM, missing command parameters - supply all required parameters\r\n"),
    ("SET DEFAULT [.SUB]", b""),
    ("SHOW DEFAULT", b"\r\n  DUA0:[USER.SUB]\r\n"),
    ("DIRECTORY/columns=1/width=filename=1 *.*;*", b"\r\nDirectory DUA0:[USER.SUB]\r\n\r\nC.TXT;1\r\n\r\nTotal of 1 file.\r\n"),
    ("SET DEFAULT [-]", b""),
    ("SHOW DEFAULT", b"\r\n  DUA0:[USER]\r\n"),
    ("SET DEF DUA0:<USER.SUB>", b""),
    ("SHOW DEFAULT", b"\r\n  DUA0:[USER.SUB]\r\n"),
    ("SET DEF [USER]", b""),
    ("SET DEF <.SUB>", b""),
    ("SET DEF [USER]", b""),
]

ESCAPES = [
    ("SET DEFAULT [-]", b"%RMS-F-DIR, error in directory name\r\n"),
    ("SET DEFAULT [--.SUB]", b"%RMS-F-DIR, error in directory name\r\n"),
    ("SET DEFAULT [000000]", b"%RMS-F-DIR, error in directory name\r\n-RMS-E-DNF, directory not found\r\n"),
    ("SET DEFAULT [ROOT]", b"%RMS-F-DIR, error in directory name\r\n-RMS-E-DNF, directory not found\r\n"),
    ("SET DEFAULT [.SUB.-.-]", b"%RMS-F-DIR, error in directory name\r\n"),
    ("SET DEFAULT [.NOPE]", b"%RMS-F-DIR, error in directory name\r\n-RMS-E-DNF, directory not found\r\n"),
    ("SET DEFAULT [.LINK]", b"%RMS-F-DIR, error in directory name\r\n-RMS-E-DNF, directory not found\r\n"),
    ("SET DEFAULT [...]", b"%RMS-F-DIR, error in directory name\r\n"),
    ("SET DEFAULT SYS$LOGIN:[USER]", b"%RMS-F-DEV, error in device name or inappropriate device type for operation\r\n"),
    ("DIR DUA1:", b"\r\n%RMS-F-DEV, error in device name or inappropriate device type for operation\r\n"),
    ("TYPE NODE::A.TXT", b"%RMS-F-DEV, error in device name or inappropriate device type for operation\r\n"),
    ("TYPE [-]A.TXT", b"%RMS-F-DIR, error in directory name\r\n"),
    ("TYPE ../A.TXT", b"%DCL-W-IVQUAL, unrecognized qualifier - check validity, spelling, and placement\r\n \\A.TXT\\\r\n"),
    ("TYPE /etc/passwd", b"%DCL-W-IVQUAL, unrecognized qualifier - check validity, spelling, and placement\r\n \\ETC\\\r\n"),
    ("TYPE ..", b"%RMS-F-SYN, file specification syntax error\r\n"),
    ("TYPE A..TXT", b"%RMS-F-SYN, file specification syntax error\r\n"),
    ("TYPE PASSWD.TXT", b"%TYPE-W-SEARCHFAIL, error searching for DUA0:[USER]PASSWD.TXT;\r\n-RMS-E-FNF, file not found\r\n"),
    ("COPY/NoConfirm A.TXT;1 [-]*.*", b"%RMS-F-DIR, error in directory name\r\n"),
    ("RENAME/NoConfirm A.TXT;1 [-]B.TXT", b"%RMS-F-DIR, error in directory name\r\n"),
    ("CREATE/DIRECTORY/NoConfirm [-.OUT]", b"%RMS-F-DIR, error in directory name\r\n"),
    ("Delete/NoConfirm [-]*.*;*", b"%RMS-F-DIR, error in directory name\r\n"),
]


def answer_of(host, typed):
    echo = typed.encode() + b"\r\n"
    got = host.command(typed)
    if not got.startswith(echo) or not got.endswith(PROMPT):
        return b"<framing broken: " + got + b">"
    return got[len(echo):-len(PROMPT)]


def listing(host):
    got = answer_of(host, "DIRECTORY/columns=1/width=filename=1 *.*;*")
    return [line for line in got.split(b"\r\n") if b";" in line]


# RENAME with wildcards, as VMS does it: each file the source matches (the newest version of
# each name unless versions are named), "*" fields of the destination from the source, one
# failure reported and the rest renamed.
RENAME_FILES = {"W1.TXT;1": b"1", "W1.TXT;2": b"2", "W2.TXT;1": b"3", "X.A;1": b"x", "Y.A;1": b"y", "Y.B;1": b"old"}
RENAMES = [
    ("RENAME/NoConfirm W%.TXT *.OLD", b"", ["W1.OLD;2", "W2.OLD;1", "W1.TXT;1"]),
    ("RENAME/NoConfirm W1.TXT;* [.SUB]*.*", b"", ["SUB/W1.TXT;1"]),
    ("RENAME/NoConfirm *.OLD;* NEW.*;*", b"", ["NEW.OLD;2", "NEW.OLD;1"]),
    ("RENAME/NoConfirm %.A *.B;1",
     b"%RENAME-E-NOTRENAMED, DUA0:[USER]Y.A;1 not renamed\r\n-RMS-E-FEX, file already exists, not superseded\r\n",
     ["X.B;1", "Y.A;1", "Y.B;1"]),
    ("RENAME/NoConfirm *.B X*.C", b"%RMS-F-WLD, invalid wildcard operation\r\n", ["X.B;1", "Y.B;1"]),
    ("RENAME/NoConfirm *.XYZ *.C",
     b"%RENAME-W-SEARCHFAIL, error searching for DUA0:[USER]*.XYZ;\r\n-RMS-E-FNF, file not found\r\n", []),
]


def renames(checks):
    root = make_volume(RENAME_FILES, ["SUB"], WHEN)
    try:
        with Host(BUILD, root) as host:
            host.login()
            for typed, expected, there in RENAMES:
                checks.equal(typed, answer_of(host, typed), expected)
                for name in there:
                    checks.true(f"{typed}: {name} there", os.path.exists(os.path.join(root, name)))
            names = sorted(os.listdir(root)) + ["SUB/" + n for n in sorted(os.listdir(os.path.join(root, "SUB")))]
            checks.equal("the volume after the renames", names,
                         ["NEW.OLD;1", "NEW.OLD;2", "SUB", "X.B;1", "Y.A;1", "Y.B;1", "SUB/W1.TXT;1"])
    finally:
        remove_volume(root)


# The disk quota: a write that goes beyond it fails as VMS says it, leaves nothing half
# written, and SHOW QUOTA's figures add up to it all the way. FILES take 8 blocks.
EXDISKQUOTA = b"-SYSTEM-F-EXDISKQUOTA, disk quota exceeded\r\n"


def quota_lines(used, quota):
    return (b"\r\n  User [USER] has %d blocks used, %d available,\r\n"
            b"  of %d authorized and permitted overdraft of 100 blocks on DUA0\r\n" % (used, quota - used, quota))


QUOTA = [
    ("COPY/NoConfirm A.TXT;2 *.*", b""),
    ("SHOW QUOTA", quota_lines(10, 12)),
    ("COPY/NoConfirm DUA0:[USER.SUB]C.TXT;1 *.*", b""),  # to the last block
    ("SHOW QUOTA", quota_lines(12, 12)),
    ("COPY/NoConfirm A.TXT;1 *.*",
     b"%COPY-E-OPENOUT, error opening DUA0:[USER]A.TXT;4 as output\r\n-RMS-E-CRE, ACP file create failed\r\n"
     + EXDISKQUOTA),
    ("COPY/NoConfirm B.DAT;1 E.DAT", b""),  # an empty file takes no block
    ("CREATE/DIRECTORY/NoConfirm [.FULL]",
     b"%CREATE-E-DIRNOTCRE, DUA0:[USER.FULL] directory file not created\r\n" + EXDISKQUOTA),
    ("RENAME/NoConfirm E.DAT F.DAT", b""),  # takes nothing more
    ("SHOW QUOTA", quota_lines(12, 12)),
]


def quota(checks):
    root = make_volume(FILES, DIRS, WHEN)
    try:
        with Host(BUILD, root, ["--quota", "12"]) as host:
            host.login()
            for typed, expected in QUOTA:
                checks.equal(f"quota: {typed}", answer_of(host, typed), expected)
            checks.true("no half copy", not os.path.exists(os.path.join(root, "A.TXT;4")))
            checks.true("no directory", not os.path.exists(os.path.join(root, "FULL")))
            # Typed lines: the first that needs a block beyond the quota ends the file.
            host.send("CREATE NEW.TXT\r")
            host.read_until(b"CREATE NEW.TXT\r\n")
            host.send("no room\r")
            got = host.read_until(PROMPT)
            checks.equal("quota: CREATE", got, b"no room\r\n%CREATE-E-WRITEERR, error writing DUA0:[USER]NEW.TXT;1\r\n"
                         b"-RMS-F-EXT, ACP file extend failed\r\n" + EXDISKQUOTA + PROMPT)
            with open(os.path.join(root, "NEW.TXT;1"), "rb") as f:
                checks.equal("quota: CREATE wrote nothing beyond it", f.read(), b"")
            checks.equal("quota: the host goes on", answer_of(host, "SHOW QUOTA"), quota_lines(12, 12))
    finally:
        remove_volume(root)


def main():
    checks = Checks()
    renames(checks)
    quota(checks)
    root = make_volume(FILES, DIRS, WHEN)
    os.symlink("/etc", os.path.join(root, "LINK"))
    os.symlink("/etc/passwd", os.path.join(root, "PASSWD.TXT;1"))
    try:
        with Host(BUILD, root, ["--quota", "10000"]) as host:
            banner = host.login()
            checks.true("banner is CR LF lines ending in NUL and the prompt", banner.endswith(b"\r\n" + PROMPT))
            checks.true("banner names the volume's directory on the disk",
                        b"\r\n  DUA0:[USER] is the directory " + os.path.realpath(root).encode() + b"\r\n" in banner)
            for typed, expected in TRANSCRIPT:
                checks.equal(typed or "(empty line)", answer_of(host, typed), expected)
            for typed, expected in ESCAPES:
                checks.equal(typed, answer_of(host, typed), expected)
            help_text = answer_of(host, "HELP")
            checks.true("HELP lists the commands in CR LF lines",
                        b"DIRECTORY" in help_text and b"KERMIT" in help_text and help_text.endswith(b"\r\n")
                        and b"\n" not in help_text.replace(b"\r\n", b""))
            checks.equal("HELP fits 80 columns", [l for l in help_text.split(b"\r\n") if len(l) > 80], [])
            checks.equal("still at the top after the escapes", answer_of(host, "SHOW DEFAULT"), b"\r\n  DUA0:[USER]\r\n")

            # Fixtures for the host file manager's parser tests, kept true here.
            for name, typed in [("directory_size_date.bin", "DIRECTORY/columns=1/width=filename=1/size/date *.*;*"),
                                ("directory.bin", "DIRECTORY/columns=1/width=filename=1 *.*;*"),
                                ("directory_nofiles.bin", "DIRECTORY/columns=1/width=filename=1 *.XYZ"),
                                ("show_default.bin", "SHOW DEFAULT"),
                                ("show_quota.bin", "SHOW QUOTA")]:
                host.send(typed + "\r")
                got = host.read_until(PROMPT)
                path = os.path.join(FIXTURES, name)
                if os.environ.get("VMSHOST_RECORD"):
                    with open(path, "wb") as f:
                        f.write(got)
                with open(path, "rb") as f:
                    checks.equal(f"fixture {name}", got, f.read())

            # The file commands, each seen in the next listing.
            ops = [
                ("COPY/NoConfirm A.TXT;1 *.*", lambda names: checks.true("COPY made A.TXT;3", b"A.TXT;3" in names)),
                ("COPY/NoConfirm DUA0:[USER.SUB]C.TXT;1 *.*", lambda names: checks.true("COPY from SUB", b"C.TXT;1" in names)),
                ("RENAME/NoConfirm B.DAT;1 D.DAT;1", lambda names: checks.true("RENAME file", b"D.DAT;1" in names and b"B.DAT;1" not in names)),
                ("RENAME/NoConfirm DUA0:[USER.SUB]C.TXT;1 E.TXT",
                 lambda names: checks.true("RENAME keeps the file's directory",
                                           os.path.exists(os.path.join(root, "SUB", "E.TXT;1")))),
                ("RENAME/NoConfirm SUB.DIR  NEWSUB.DIR", lambda names: checks.true("RENAME dir", b"NEWSUB.DIR;1" in names and b"SUB.DIR;1" not in names)),
                ("Set protection=(owner=rwed) A.TXT;1", lambda names: checks.true("SET PROTECTION keeps the file", b"A.TXT;1" in names)),
                ("Delete/NoConfirm A.TXT;1", lambda names: checks.true("DELETE version", b"A.TXT;1" not in names and b"A.TXT;2" in names)),
                ("Delete/NoConfirm EMPTY.DIR;*", lambda names: checks.true("DELETE empty dir", b"EMPTY.DIR;1" not in names)),
                ("Purge/NoConfirm *.*", lambda names: checks.true("PURGE keeps the newest", b"A.TXT;3" in names and b"A.TXT;2" not in names)),
                ("CREATE/DIRECTORY/NoConfirm <.NEWDIR>", lambda names: checks.true("CREATE/DIRECTORY", b"NEWDIR.DIR;1" in names)),
            ]
            for typed, check in ops:
                answer = answer_of(host, typed)
                checks.equal(f"{typed}: no output", answer, b"")
                check(listing(host))
            with open(os.path.join(root, "A.TXT;3"), "rb") as f:
                checks.equal("COPY copies the bytes", f.read(), FILES["A.TXT;1"])
            checks.equal("DELETE needs a version", answer_of(host, "Delete/NoConfirm A.TXT"),
                         b"%DELETE-E-DELVER, explicit version number or wild card required\r\n")
            checks.equal("DELETE of a directory with files",
                         answer_of(host, "Delete/NoConfirm NEWSUB.DIR;*"),
                         b"%DELETE-W-FILNOTDEL, error deleting DUA0:[USER]NEWSUB.DIR;1\r\n"
                         b"-RMS-E-MKD, ACP could not mark file for deletion\r\n"
                         b"-SYSTEM-F-DIRNOTEMPTY, directory file is not empty\r\n")
            checks.equal("CREATE/DIRECTORY of one there",
                         answer_of(host, "CREATE/DIRECTORY <.NEWDIR>"),
                         b"%CREATE-I-EXISTS, DUA0:[USER.NEWDIR] already exists\r\n")
            checks.equal("RENAME onto a version there", answer_of(host, "RENAME/NoConfirm A.TXT;3 D.DAT;1"),
                         b"%RENAME-E-NOTRENAMED, DUA0:[USER]A.TXT;3 not renamed\r\n"
                         b"-RMS-E-FEX, file already exists, not superseded\r\n")

            # A file written without a version, as C-Kermit writes it, is the next version;
            # a COPY after it gives it its number first.
            with open(os.path.join(root, "A.TXT"), "wb") as f:
                f.write(b"from kermit\n")
            names = listing(host)
            checks.true("unversioned file is the next version", b"A.TXT;4" in names and b"A.TXT;3" in names)
            checks.equal("TYPE of it", answer_of(host, "TYPE A.TXT"), b"from kermit\r\n")
            answer_of(host, "COPY/NoConfirm D.DAT;1 A.TXT")
            checks.true("it was numbered before the copy", os.path.exists(os.path.join(root, "A.TXT;4")))
            checks.true("the copy is the newest", b"A.TXT;5" in listing(host))

            # CREATE from typed lines, ended by CTRL-Z.
            host.send("CREATE NEW.TXT\r")
            host.read_until(b"CREATE NEW.TXT\r\n")
            host.send("line one\rline two\r\x1a")
            got = host.read_until(PROMPT)
            checks.equal("CREATE echo", got, b"line one\r\nline two\r\n*EXIT*\r\n" + PROMPT)
            with open(os.path.join(root, "NEW.TXT;1"), "rb") as f:
                checks.equal("CREATE wrote the lines", f.read(), b"line one\nline two\n")

            checks.equal("nothing outside was touched", os.path.exists("/etc/passwd"), True)
            host.send("LOGOUT\r")
            got = host.read_until(b"logged out at ")
            host.process.wait(timeout=10)
            checks.equal("LOGOUT ends the host", host.process.returncode, 0)
        # Without C-Kermit on the PATH, KERMIT says so as DCL would.
        with Host(BUILD, root, env={"PATH": "/nonexistent"}) as host:
            host.login()
            checks.equal("KERMIT without C-Kermit", answer_of(host, "KERMIT"),
                         b"%DCL-W-ACTIMAGE, error activating image KERMIT\r\n"
                         b"-CLI-E-IMGNAME, image file KERMIT.EXE\r\n-RMS-E-FNF, file not found\r\n")
    finally:
        remove_volume(root)
    checks.done()


main()
