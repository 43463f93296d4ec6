"""The fast Kermit against real peers, through zanto-kermit: C-Kermit as a server with
windows of 1, 4 and 31, receive lengths of 94, 500, 4096 and 9024, block checks 1, 2 and 3,
repeat counts on and off; C-Kermit as a client sending to our receive and receiving what we
send; G-Kermit both ways; a line that loses, repeats, reorders and damages packets inside a
window; and the classic mode against the same peers. Every file is compared byte for byte.

Where a case says what went over the line, a relay between the two sides logs every packet
(tests/e2e/lib/kermit_fault_relay.py with seed 0), and the log shows it: extended packets,
the block check, the window, or the classic Send-Init.

The cases run in parallel, each in a directory of its own.
"""
import os
import random
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from kermit_cases import Tool, case_directories, compare, exec_line, run_cases, server_script  # noqa: E402
from zantolib import write  # noqa: E402

BUILD = os.path.abspath(sys.argv[1])
TOOL = Tool(BUILD)
RELAY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib", "kermit_fault_relay.py")


def runs_file(seed, size):
    """Bytes in runs of every length, for the repeat counts."""
    rng = random.Random(seed)
    data = bytearray()
    while len(data) < size:
        data += bytes([rng.randrange(256)]) * rng.choice([1, 1, 2, 3, 4, 7, 94, 95, 300])
    return bytes(data[:size])


FILES = {
    "EMPTY.BIN": b"",
    "ALL.BIN": bytes(range(256)) * 4,
    "RUNS.BIN": runs_file(3, 150000),
    "RAND.BIN": random.Random(4).randbytes(300000),
}
SMALL = {"RUNS.BIN": runs_file(5, 60000), "RAND.BIN": random.Random(6).randbytes(150000)}


def line(directory, command, relay_seed=None, log=None):
    """The exec: line to command, through the relay when a seed is given."""
    if relay_seed is not None:
        command = f"python3 '{RELAY}' {relay_seed} '{log}' -- {command}"
    return exec_line(directory, command)


def round_trip(problems, line_to_server, flags, pc, host, back, files, what):
    """Our send of every file to the server, then our get of them back."""
    TOOL.expect(problems, "send", [line_to_server, *flags, "send", "*.BIN"], pc)
    compare(problems, host, files, f"stored on the host{what}")
    TOOL.expect(problems, "get", [line_to_server, *flags, "get", "*.bin"], back)
    compare(problems, back, files, f"fetched{what}")


def packets(log, direction):
    """The packets one direction of a logged relay carried, as bytes."""
    found = []
    for row in open(log, encoding="latin-1"):
        parts = row.split(" ", 3)
        if len(parts) == 4 and parts[1] == direction and parts[2] == "pass":
            found.append(eval(parts[3]))  # the relay writes repr() of the bytes
    return found


def server_case(settings, mode="fast", files=FILES, evidence=None):
    """Our send to a C-Kermit server with settings, then our get of the files back."""
    problems = []
    with case_directories(files) as (top, pc, host, back):
        command = server_script(top, settings) + " -B"
        log = os.path.join(top, "relay.log")
        seed = 0 if evidence else None
        flags = ["--host=muut", "--binary", f"--kermit={mode}"]
        round_trip(problems, line(host, command, seed, log), flags, pc, host, back, files, "")
        if evidence:
            problems += evidence(log)
    return problems


def client_case(settings, mode="fast", evidence=None):
    """C-Kermit as a client: it sends to our receive, then receives what we send."""
    problems = []
    with case_directories() as (top, pc, host, back):
        for name, data in FILES.items():
            write(os.path.join(host, name), data)
        log = os.path.join(top, "relay.log")
        seed = 0 if evidence else None
        # A script, not -C: C-Kermit's -s and -r act before -C's commands are taken.
        options = "".join(f"{s}\n" for s in ["set file type binary"] + settings)
        sender, receiver = os.path.join(top, "send.ksc"), os.path.join(top, "receive.ksc")
        write(sender, (options + "msend " + " ".join(sorted(FILES)) + "\nexit\n").encode())
        write(receiver, (options + "receive\nexit\n").encode())
        flags = ["--host=muut", "--binary", f"--kermit={mode}"]
        TOOL.expect(problems, "receive from C-Kermit's send",
                    [line(host, f"kermit '{sender}' -Y", seed, log), *flags, "receive"], back)
        compare(problems, back, FILES, "received from C-Kermit's send")
        # C-Kermit's receive ends with the transaction, and each file we send is one.
        write(os.path.join(pc, "RAND.BIN"), FILES["RAND.BIN"])
        recv = os.path.join(top, "recv")
        os.makedirs(recv)
        TOOL.expect(problems, "send to C-Kermit's receive",
                    [line(recv, f"kermit '{receiver}' -Y"), *flags, "send", "RAND.BIN"], pc)
        compare(problems, recv, {"RAND.BIN": FILES["RAND.BIN"]}, "received by C-Kermit")
        if evidence:
            problems += evidence(log)
    return problems


def gkermit_case(mode="fast"):
    problems = []
    with case_directories(FILES) as (top, pc, host, back):
        flags = ["--host=muut", "--binary", f"--kermit={mode}"]
        sent = {k: FILES[k] for k in ("RUNS.BIN", "RAND.BIN")}
        for name in sent:
            TOOL.expect(problems, f"send of {name} to gkermit -r",
                        [line(host, "gkermit -r"), *flags, "send", name], pc)
        compare(problems, host, sent, "stored by gkermit -r")
        TOOL.expect(problems, "receive from gkermit -s",
                    [line(pc, "gkermit -s " + " ".join(sorted(FILES))), *flags, "receive"], back)
        compare(problems, back, FILES, "received from gkermit -s")
    return problems


def fault_case(seed):
    """Through a relay that drops, repeats, reorders and damages packets of the data phase.
    A case that fails keeps its evidence beside the build: the relay's log of every packet
    and fault, C-Kermit's packet log, and what our side printed."""
    problems = []
    with case_directories(SMALL) as (top, pc, host, back):
        log = os.path.join(top, "relay.log")
        packet_log = os.path.join(top, "ckermit-packets.log")
        command = server_script(top, [f"log packets {packet_log}"]) + " -B"
        # The screen (printed when the tool fails) shows the error packet that ended it.
        round_trip(problems, line(host, command, seed, log), ["--host=muut", "--binary", "--screen"],
                   pc, host, back, SMALL, " through the faults")
        faults = sum(1 for row in open(log) if re.search(r" (drop|twice|hold|damage) ", row))
        if faults < 5:
            problems.append(f"only {faults} faults made: the case proves little")
        if problems:
            problems.append("evidence kept in " + keep_evidence(f"faults-{seed}", top, problems))
    return problems


def keep_evidence(name, top, problems):
    """The logs of a failed case copied to a directory of its own beside the build."""
    evidence_dir = os.path.join(BUILD, "kermit-evidence")
    os.makedirs(evidence_dir, exist_ok=True)
    kept = tempfile.mkdtemp(prefix=name + "-", dir=evidence_dir)
    for entry in os.listdir(top):
        if entry.endswith(".log"):
            shutil.copy(os.path.join(top, entry), kept)
    write(os.path.join(kept, "problems.txt"), "\n".join(problems).encode("latin-1") + b"\n")
    return kept


# --- What the logged line shows ---

def evidence(direction, check_length=None, extended=False, windowed=False):
    """What the logged line must show: data packets going (direction) extended (LEN blank),
    more than one of them in flight before an acknowledgement came back, and our empty
    acknowledgements with check_length check characters (LEN = 2 + check length)."""
    def check(log):
        problems = []
        sent = packets(log, direction)
        data = [p for p in sent if len(p) > 4 and p[3:4] == b"D"]
        if extended and not any(p[1] == 32 for p in data):
            problems.append(f"no extended data packet went {direction}")
        if check_length:
            ours = [p for p in packets(log, "to-peer") if len(p) > 3 and p[3:4] == b"Y"]
            if not any(p[1] - 32 == 2 + check_length for p in ours):
                problems.append(f"no acknowledgement of ours with a {check_length}-character check")
        if windowed:
            order = []
            for row in open(log, encoding="latin-1"):
                parts = row.split(" ", 3)
                if len(parts) == 4 and parts[2] == "pass":
                    p = eval(parts[3])
                    if len(p) > 3 and p[3:4] in (b"D", b"Y"):
                        order.append((parts[1], p[3:4]))
            run = best = 0
            for way, kind in order:
                if way == direction and kind == b"D":
                    run += 1
                    best = max(best, run)
                elif way != direction:
                    run = 0
            if best < 2:
                problems.append(f"no two data packets in flight at once {direction}")
        return problems
    return check


def classic_init(log):
    """Our Send-Init is the classic 7 characters and every packet has the 1-character check."""
    problems = []
    ours = packets(log, "to-peer")
    # Our Send-Init, our Initialize, or our answer to the peer's Send-Init.
    inits = [p for p in ours if len(p) > 4 and (p[3:4] in (b"S", b"I") or (p[2:4] == b" Y" and p[1] > 35))]
    if not inits or any(p[1] - 32 != 3 + 7 for p in inits):
        problems.append(f"our Send-Init is not the classic one: {inits[:1]}")
    if any(len(p) > 1 and (p[1] == 32 or p[1] - 32 > 94) for p in ours):
        problems.append("an extended packet in the classic mode")
    return problems


def main():
    cases = {
        # C-Kermit's receiver takes the CRC we ask for whatever its own block check, and a
        # server's Send-Init after our Initialize keeps it.
        "server defaults": lambda: server_case(
            [], evidence=evidence("to-peer", check_length=3, extended=True, windowed=True)),
        "server w1 94 chk1 norepeat": lambda: server_case(
            ["set window 1", "set receive packet-length 94", "set block-check 1", "set repeat counts off"]),
        "server w4 500 chk2": lambda: server_case(
            ["set window 4", "set receive packet-length 500", "set block-check 2"],
            evidence=evidence("to-peer", extended=True, windowed=True)),
        "server w31 4096 chk3 norepeat": lambda: server_case(
            ["set window 31", "set receive packet-length 4096", "set block-check 3", "set repeat counts off"]),
        "server w31 9024 chk3": lambda: server_case(
            ["set window 31", "set receive packet-length 9024", "set block-check 3"],
            evidence=evidence("to-us", extended=True, windowed=True)),
        "server w4 9024 chk1": lambda: server_case(
            ["set window 4", "set receive packet-length 9024", "set block-check 1"]),
        "client defaults": lambda: client_case([], evidence=evidence("to-us", check_length=3, extended=True)),
        "client w31 9024 chk1": lambda: client_case(
            ["set window 31", "set receive packet-length 9024", "set block-check 1"],
            evidence=evidence("to-us", check_length=1, windowed=True)),
        "client w4 chk2 norepeat": lambda: client_case(
            ["set window 4", "set block-check 2", "set repeat counts off"],
            evidence=evidence("to-us", check_length=2)),
        "gkermit": gkermit_case,
        "faults 1": lambda: fault_case(1),
        "faults 2": lambda: fault_case(2),
        "classic server": lambda: server_case([], mode="classic", evidence=classic_init),
        "classic client": lambda: client_case([], mode="classic", evidence=classic_init),
        "classic gkermit": lambda: gkermit_case("classic"),
    }
    run_cases(cases)


if __name__ == "__main__":
    main()
