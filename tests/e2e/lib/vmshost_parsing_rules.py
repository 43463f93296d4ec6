"""How the terminal program reads the host, step by step as it does it: SerialFlushInput,
ReadHostLine, SendHostCommand, RunHostCommand, SendAndWait, the listing and the quota
parsers. Tests apply them to what zanto-vmshost really sends.
"""

HOST_LINE = set(b"$-.0123456789:;<>[]_" + bytes(range(ord("A"), ord("Z") + 1)) + bytes(range(ord("a"), ord("z") + 1)))
SIZE_LINE = set(range(32, 256))


def flush_input(host):
    host.ready()
    host.pending = b""


def read_host_line(host, allowed):
    line = b""
    while True:
        b = host.read_byte()
        if b in (0, 13):
            return line, b
        if b in allowed and len(line) < 255:
            line += bytes([b])


def send_host_command(host, command):
    flush_input(host)
    host.send(command)
    while host.read_byte() != 10:  # the echo of the command line
        pass
    if host.peek_byte() == 13:
        host.read_byte()


def run_host_command(host, command):
    send_host_command(host, command)
    while host.read_byte() != 0:
        pass


def send_and_wait(host, command, awaited, prompt_char, mode, keep=False):
    """Types the command, then reads until `awaited` has come and the ring is empty.
    Returns whether the prompt character (or the match) was seen, and with `keep` also
    every byte taken."""
    flush_input(host)
    seen = False
    taken = b""
    for byte in command:
        host.send(bytes([byte]))
        if mode & 1:
            while True:
                b = host.read_byte()
                taken += bytes([b])
                seen = seen or b == prompt_char
                if b == byte:
                    break
    buffer = b""
    matched = False
    while True:
        if not host.pending and not host.ready() and matched:
            break  # matched, and the ring is empty
        b = host.read_byte()  # waits while nothing has come
        taken += bytes([b])
        seen = seen or b == prompt_char
        buffer += bytes([b])
        if not awaited.startswith(buffer):
            buffer = b""  # the byte that broke the match is not tried again
        if buffer == awaited:
            seen = True
            matched = True
    return (seen, taken) if keep else seen


def list_directory(host, mask, details):
    """Steps 2 to 4 of the listing; returns (directory name, files, subdirectories)."""
    qualifiers = "/size/date " if details else " "
    send_host_command(host, b"DIRECTORY/columns=1/width=filename=1" + qualifiers.encode() + mask + b"\r")
    line, last = read_host_line(host, HOST_LINE)
    directory = None
    files, subdirs = [], []
    if b"Directory" in line:
        directory = line[line.index(b"Directory") + len(b"Directory"):]
    while last != 0:
        line, last = read_host_line(host, HOST_LINE)
        if not line:
            continue
        entry = {"name": line[:80], "sizeBytes": 0, "date": b"", "time": b""}
        if details and last != 0:  # the NUL may end the size line of the totals
            size_line, last = read_host_line(host, SIZE_LINE)
            words = size_line.split()
            if len(words) == 3:
                if words[0].isdigit():
                    entry["sizeBytes"] = int(words[0]) * 512
                entry["date"], entry["time"] = words[1][:20], words[2][:20]
        if b".DIR;" in line:
            entry["name"] = line[:line.index(b".DIR;")]
            subdirs.append(entry)
        elif b";" in line:
            files.append(entry)
    if directory is None:
        send_and_wait(host, b"SHOW DEFAULT\r", b"\n\r", 0xFF, 1)
        directory, _ = read_host_line(host, HOST_LINE)
    return directory, files, subdirs


def read_quota(host):
    """Step 7: the two SHOW QUOTA lines with blanks and commas dropped, in kB."""
    send_and_wait(host, b"SHOW QUOTA\r", b"\n\r", 0xFF, 1)
    line1, _ = read_host_line(host, HOST_LINE)
    line2, _ = read_host_line(host, HOST_LINE)
    line1 = line1[:-9]
    line1 = line1[line1.index(b"has") + 3:]
    used = line1[:line1.index(b"block")]
    free = line1[line1.index(b"block") + 10:]
    authorized = line2[:line2.index(b"authorized")][2:]
    kb = lambda count: ((int(count) & 0xFFFF) + 1) // 2  # a 16-bit count of blocks, halved
    return kb(authorized), kb(used), kb(free)


