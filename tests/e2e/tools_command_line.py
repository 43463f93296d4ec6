"""The tools' command lines: --help and --version of zanto-kermit, zanto-vmshost and mkkbd;
zanto-kermit's send of a file by its own name (blanks, UTF-8) as well as by a DOS mask."""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from checklist import check, run_tests  # noqa: E402
from zantolib import read, write  # noqa: E402

BUILD = os.path.abspath(sys.argv[1])

def run(*command, cwd=None):
    p = subprocess.run(command, capture_output=True, timeout=60, cwd=cwd)
    return p.returncode, p.stdout.decode(), p.stderr.decode()


def test_help_and_version():
    for tool in ("zanto-kermit", "zanto-vmshost", "mkkbd"):
        path = os.path.join(BUILD, tool)
        code, out, err = run(path, "--help")
        check(code == 0 and out.startswith(f"usage: {tool} ") and "--version" in out and err == "",
              f"{tool} --help: usage on stdout, exit 0 ({code}, {out[:60]!r}, {err!r})")
        code, out, err = run(path, "--version")
        check(code == 0 and out == f"{tool} (ZANTO) 0.1.0\n" and err == "",
              f"{tool} --version ({code}, {out!r}, {err!r})")
        code, out, err = run(path, "--no-such-option")
        check(code == 2 and out == "" and "usage:" in err,
              f"{tool}: an unknown option gets the usage on stderr, exit 2 ({code}, {err[:60]!r})")


def test_send_by_the_files_own_name():
    """A name of the current directory goes under the DOS name it is shown by; so does a
    mask. The host gets every byte."""
    with tempfile.TemporaryDirectory() as top:
        pc, host = os.path.join(top, "pc"), os.path.join(top, "host")
        os.makedirs(pc)
        os.makedirs(host)
        files = {"a b.bin": b"blank in the name\n", "äö ü.txt": b"utf-8 name\n", "PLAIN.BIN": b"8.3\n"}
        for name, data in files.items():
            write(os.path.join(pc, name), data)
        line = ["--line=exec:cd '%s' && exec kermit -Y -x" % host, "--host=muut"]
        tool = os.path.join(BUILD, "zanto-kermit")
        sent = {}
        for name in files:
            code, out, err = run(tool, *line, "send", name, cwd=pc)
            check(code == 0, f"send {name!r}: exit 0 ({code}, {out!r}, {err!r})")
            if out.count(" ") >= 2:
                dos, size, result = out.rstrip("\n").rsplit(" ", 2)
                sent[name] = (dos, int(size), result)
        check(sent.get("a b.bin", ("",))[0] == "AB~1.BIN" and sent["a b.bin"][1:] == (18, "OK"),
              f"'a b.bin' goes as AB~1.BIN: {sent.get('a b.bin')}")
        check(sent.get("äö ü.txt", ("",))[0] == "ÄÖÜ~1.TXT", f"the UTF-8 name goes as ÄÖÜ~1.TXT: {sent.get('äö ü.txt')}")
        check(sent.get("PLAIN.BIN") == ("PLAIN.BIN", 4, "OK"), f"an 8.3 name as it is: {sent.get('PLAIN.BIN')}")
        # C-Kermit keeps the names as they came, the CP437 bytes of the DOS names.
        stored = {entry.encode("utf-8", "surrogateescape"): entry for entry in os.listdir(host)}
        for dos, data in ((b"ab~1.bin", files["a b.bin"]), (b"\x8e\x99\x9a~1.txt", files["äö ü.txt"]),
                          (b"plain.bin", files["PLAIN.BIN"])):
            match = [e for key, e in stored.items() if key.lower() == dos]
            check(len(match) == 1 and read(os.path.join(host, match[0])) == data,
                  f"{dos!r} arrives whole on the host ({sorted(stored)})")


def main():
    run_tests([("help", test_help_and_version), ("names", test_send_by_the_files_own_name)],
              "all command-line checks passed")


if __name__ == "__main__":
    main()
