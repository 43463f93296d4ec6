"""`make run`'s script: tools/run-demo.sh starts the real zanto in tmux with COM1 on
zanto-vmshost over a fresh copy of the demo tree, and takes the copy away afterwards;
without a built zanto it says so in one line and fails.
"""
import glob
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "lib"))
from tmuxlib import Pane  # noqa: E402
from vmshostlib import Checks  # noqa: E402
from zantolib import DCL_PROMPT, main_menu_shown, wait_true  # noqa: E402

BUILD = os.path.abspath(sys.argv[1])
SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "run-demo.sh")


def hosts_under(tmp):
    """The zanto-vmshost processes whose volume is a demo copy in `tmp`."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                argv = f.read().split(b"\0")
        except OSError:
            continue
        if argv and argv[0].endswith(b"zanto-vmshost") and b"--root" in argv:
            root = argv[argv.index(b"--root") + 1].decode()
            if root.startswith(os.path.join(tmp, "zanto-demo.")):
                found.append(root)
    return found


def main():
    checks = Checks()
    empty = tempfile.mkdtemp(prefix="vmshost-nobuild-")
    missing = subprocess.run(["sh", SCRIPT, empty], capture_output=True, text=True)
    checks.equal("without zanto: exit status", missing.returncode, 1)
    checks.true("without zanto: one line saying so",
                missing.stdout.count("\n") == 1 and "not built yet" in missing.stdout)
    os.rmdir(empty)

    if not os.path.exists(os.path.join(BUILD, "zanto")):
        print("zanto is not built; only the message was checked")
        return checks.done()

    work = tempfile.mkdtemp(prefix="vmshost-demo-")
    env = {"TMPDIR": work, "HOME": work, "ZANTO_DEMO_DIR": os.path.join(work, "session")}
    with Pane(["sh", SCRIPT, BUILD], cwd=work, env=env) as pane:
        # A first run has no state file yet: its notice waits for a key, then terminal mode.
        pane.wait_for("Talletus ei onnistunut")
        pane.keys("Space")
        roots = wait_true(lambda: hosts_under(work), "zanto-vmshost on a demo copy")
        checks.equal("one host on a demo copy", len(roots), 1)
        if roots:
            names = sorted(os.listdir(roots[0]))
            checks.true("the copy is the demo tree", "README.TXT;3" in names and "DOCS" in names and "SOURCES" in names)
            # The banner says where the volume is on the disk; the brackets show as the
            # Finnish 7-bit set shows them.
            pane.wait_for(r"Welcome to the ZANTO demo host.*\n.*DUA0:.USER. is the directory "
                          + re.escape(os.path.realpath(roots[0])) + r"\n", regex=True)
        pane.wait_for(DCL_PROMPT, regex=True)
        pane.type("SHOW DEFAULT")
        pane.keys("Enter")
        pane.wait_for(r"DUA0:.USER.\n", regex=True)
        pane.keys("M-x")
        pane.wait_until(main_menu_shown, "the main menu")
        # A file fetched again keeps the one it replaces under the backup mask.
        pane.type("2")
        pane.wait_for("E = korvaustarkennin       (*.BAK)")
        pane.type("0")
        pane.wait_until(main_menu_shown, "the main menu again")
        pane.type("0")
        checks.equal("zanto ends normally", pane.exit_status(), 0)
    checks.true("the session's state file is written", os.path.exists(os.path.join(work, "session", "ZANTO.TIL")))
    checks.equal("the demo copy is taken away", glob.glob(os.path.join(work, "zanto-demo.*")), [])
    checks.equal("and its host has ended", hosts_under(work), [])
    subprocess.run(["rm", "-rf", work])
    checks.done()


main()
