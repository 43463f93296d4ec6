"""A line that loses, repeats, reorders and damages Kermit packets, between the program on
our side (this process's standard input and output: the pty of an exec: line) and a Kermit
run on a pty of its own.

    kermit_fault_relay.py SEED LOG -- COMMAND...

Only the data phase is touched: D packets and the acknowledgements and NAKs that answer
them, in both directions, from the first D packet of a file to its Z. Of those, about one
in 25 is dropped, one in 25 sent twice, one in 25 held back behind the next (but never
behind one of its own number), and one in a hundred has a data byte damaged. Everything else passes as it came, but for the peer's
Send-Init and its acknowledgement, which ask for a time-out of 2 seconds when there are
faults. LOG gets a line for each packet (only the head of those in the data phase) and
each fault. SEED 0 makes no faults and logs every packet whole: a relay that only shows
what the two sides sent.
"""
import os
import pty
import random
import select
import signal
import sys
import termios
import time
import tty

SOH, LF, CR = 0x01, 0x0A, 0x0D


class Direction:
    """Packets of one direction, cut at SOH ... CR, with the bytes between them kept."""

    def __init__(self, name, out_fd, rng, log, state):
        self.name, self.out, self.rng, self.log, self.state = name, out_fd, rng, log, state
        self.buffer = bytearray()
        self.held = None
        self.faults = state["seed"] != 0

    def feed(self, data):
        self.buffer += data
        while True:
            start = self.buffer.find(SOH)
            if start < 0:
                self.write(bytes(self.buffer))
                self.buffer.clear()
                return
            if start > 0:
                self.write(bytes(self.buffer[:start]))
                del self.buffer[:start]
            # A packet that came before the line was set raw ends in LF (ICRNL).
            ends = [e for e in (self.buffer.find(CR, 1), self.buffer.find(LF, 1)) if e > 0]
            if not ends:
                return
            end = min(ends)
            packet = bytes(self.buffer[:end + 1])
            del self.buffer[:end + 1]
            self.packet(packet)

    def write(self, data):
        if data:
            os.write(self.out, data)

    def packet(self, packet):
        if self.name == "to-us" and self.faults:
            packet = asking_time(packet, 2)
        kind = chr(packet[3]) if len(packet) > 4 else "?"
        if kind == "D":
            self.state["data"] = True
        touchable = self.state["data"] and kind in "DYN"
        if not touchable or not self.faults:
            self.log.write(f"{time.monotonic():.2f} {self.name} pass {packet!r}\n")
        if kind == "Z":
            self.state["data"] = False
        if touchable and self.faults:
            self.log.write(f"{time.monotonic():.2f} {self.name} data {packet[:8]!r}\n")
            r = self.rng.random()
            if r < 0.04:
                self.log.write(f"{time.monotonic():.2f} {self.name} drop {packet[:8]!r}\n")
                return
            if r < 0.08:
                self.log.write(f"{time.monotonic():.2f} {self.name} twice {packet[:8]!r}\n")
                self.send(packet)
            elif r < 0.12 and self.held is None:
                self.log.write(f"{time.monotonic():.2f} {self.name} hold {packet[:8]!r}\n")
                self.held = packet
                return
            elif r < 0.13 and len(packet) > 10:
                damaged = bytearray(packet)
                i = len(packet) // 2
                damaged[i] = damaged[i] ^ 0x01 if damaged[i] ^ 0x01 not in (SOH, LF, CR) else damaged[i] ^ 0x02
                self.log.write(f"{time.monotonic():.2f} {self.name} damage {packet[:8]!r}\n")
                packet = bytes(damaged)
        self.send(packet)

    def send(self, packet):
        # Packets of different numbers may change places; an answer never overtakes an
        # earlier one for the same packet. No line turns our NAK and the acknowledgement
        # that follows it into the other order, and a sender that gets them so rightly
        # takes the NAK as out of its window and gives the transfer up.
        if self.held is not None and self.held[2] == packet[2]:
            self.release()
        self.write(packet)
        self.release()

    def release(self):
        """The packet held back goes after the next one, or when the line falls quiet."""
        if self.held is not None:
            held, self.held = self.held, None
            self.log.write(f"{time.monotonic():.2f} {self.name} release {held[:8]!r}\n")
            self.write(held)


def asking_time(packet, seconds):
    """A Send-Init or its acknowledgement (single-character check) that asks for a time-out
    of seconds: a peer on a lossy line wants to be asked again soon."""
    if len(packet) < 9 or chr(packet[3]) not in "SY" or packet[2] != 32 or packet[1] == 32:
        return packet
    body = bytearray(packet[1:-2])
    body[4] = 32 + seconds  # TIME, the second character of the data
    s = sum(body)
    return b"\x01" + bytes(body) + bytes([32 + ((s + ((s & 0xC0) >> 6)) & 0x3F)]) + b"\r"


def main():
    seed, log_path = int(sys.argv[1]), sys.argv[2]
    command = sys.argv[sys.argv.index("--") + 1:]
    if os.isatty(0):
        # Not TCSAFLUSH: what our side sent already (its first packet) is kept.
        tty.setraw(0, termios.TCSANOW)
    pid, peer = pty.fork()
    if pid == 0:
        os.execvp(command[0], command)
    rng = random.Random(seed)
    state = {"data": False, "seed": seed}
    with open(log_path, "a", buffering=1) as log:
        ours = Direction("to-peer", peer, rng, log, state)
        theirs = Direction("to-us", 1, rng, log, state)
        try:
            while True:
                ready, _, _ = select.select([0, peer], [], [], 0.05)
                if not ready:
                    ours.release()
                    theirs.release()
                    continue
                if 0 in ready:
                    data = os.read(0, 65536)
                    if not data:
                        break
                    ours.feed(data)
                if peer in ready:
                    try:
                        data = os.read(peer, 65536)
                    except OSError:
                        break
                    if not data:
                        break
                    theirs.feed(data)
        finally:
            os.kill(pid, signal.SIGTERM)


if __name__ == "__main__":
    main()
