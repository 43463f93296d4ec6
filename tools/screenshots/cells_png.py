"""A text screen as a PNG: the cells that tmux shows for a pane (capture-pane -e, with its
SGR colours) drawn in the PC's 16 text colours with a VGA console font (PSF) in 9 x 16
cells, as a PC's text mode shows them. Nothing but the standard library."""
import gzip
import re
import struct
import zlib

# The PC's text colours, and which of them an ANSI colour number stands for.
PC_COLOURS = [(0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
              (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
              (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
              (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF)]
ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]

FONTS = ["/usr/share/consolefonts/Uni2-VGA16.psf.gz", "/usr/share/consolefonts/Lat15-VGA16.psf.gz"]
CELL_W, CELL_H = 9, 16


class Font:
    """A PSF 1 or 2 font with its Unicode table: glyph rows by character."""

    def __init__(self, path):
        data = open(path, "rb").read()
        if path.endswith(".gz"):
            data = gzip.decompress(data)
        self.glyphs = {}
        if data[:2] == b"\x36\x04":
            mode, height = data[2], data[3]
            count = 512 if mode & 1 else 256
            width, size, start = 8, height, 4
            table = start + count * size if mode & 6 else None
            unicode16 = True
        elif data[:4] == b"\x72\xb5\x4a\x86":
            _, start, flags, count, size, height, width = struct.unpack("<7I", data[4:32])
            table = start + count * size if flags & 1 else None
            unicode16 = False
        else:
            raise ValueError(path + ": not a PSF font")
        self.width, self.height = width, height
        row_bytes = (width + 7) // 8
        bitmaps = []
        for i in range(count):
            g = data[start + i * size:start + (i + 1) * size]
            bitmaps.append([int.from_bytes(g[r * row_bytes:(r + 1) * row_bytes], "big")
                            for r in range(height)])
        if table is None:
            for i in range(min(count, 256)):
                self.glyphs[chr(i)] = bitmaps[i]
            return
        at = table
        if unicode16:
            for i in range(count):
                in_sequence = False
                while at + 1 < len(data):
                    (u,) = struct.unpack("<H", data[at:at + 2])
                    at += 2
                    if u == 0xFFFF:
                        break
                    if u == 0xFFFE:
                        in_sequence = True
                    elif not in_sequence:
                        self.glyphs.setdefault(chr(u), bitmaps[i])
        else:
            for i in range(count):
                end = data.index(b"\xff", at)
                for piece in data[at:end].split(b"\xfe")[:1]:
                    for ch in piece.decode("utf-8", "replace"):
                        self.glyphs.setdefault(ch, bitmaps[i])
                at = end + 1
        self.row_bytes = row_bytes

    def rows(self, ch):
        return self.glyphs.get(ch) or self.glyphs.get("?")


def load_font():
    for path in FONTS:
        try:
            return Font(path)
        except OSError:
            continue
    raise SystemExit("no VGA console font found (" + ", ".join(FONTS) + "); make deps installs it")


SGR = re.compile(r"\x1b\[([0-9;:]*)m")


def parse_capture(text, width=80, height=25):
    """capture-pane -e -p -N output as rows of (char, fg, bg) in PC colour numbers."""
    screen = []
    fg, bg, bold, reverse = 7, 0, False, False
    for line in text.split("\n")[:height]:
        row = []
        at = 0
        while at < len(line):
            m = SGR.match(line, at)
            if m:
                params = [int(p) if p else 0 for p in re.split("[;:]", m.group(1))] or [0]
                i = 0
                while i < len(params):
                    p = params[i]
                    if p == 0:
                        fg, bg, bold, reverse = 7, 0, False, False
                    elif p == 1:
                        bold = True
                    elif p == 22:
                        bold = False
                    elif p == 7:
                        reverse = True
                    elif p == 27:
                        reverse = False
                    elif 30 <= p <= 37:
                        fg = ANSI_TO_PC[p - 30]
                    elif p == 39:
                        fg = 7
                    elif 40 <= p <= 47:
                        bg = ANSI_TO_PC[p - 40]
                    elif p == 49:
                        bg = 0
                    elif 90 <= p <= 97:
                        fg = ANSI_TO_PC[p - 90] + 8
                    elif 100 <= p <= 107:
                        bg = ANSI_TO_PC[p - 100] + 8
                    elif p in (38, 48) and i + 2 < len(params) and params[i + 1] == 5:
                        n = params[i + 2]
                        colour = (ANSI_TO_PC[n] if n < 8 else ANSI_TO_PC[n - 8] + 8) if n < 16 else 7
                        if p == 38:
                            fg = colour
                        else:
                            bg = colour
                        i += 2
                    i += 1
                at = m.end()
                continue
            ch = line[at]
            at += 1
            f = fg | (8 if bold and fg < 8 else 0)
            b = bg
            if reverse:
                f, b = b, f
            row.append((ch, f, b))
        row = row[:width]
        row += [(" ", 7, 0)] * (width - len(row))
        screen.append(row)
    while len(screen) < height:
        screen.append([(" ", 7, 0)] * width)
    return screen


def render(screen, font, path):
    """Writes the cells as an RGB PNG of 9 x 16 pixels a cell."""
    height = len(screen) * CELL_H
    width = len(screen[0]) * CELL_W
    lines = []
    for row in screen:
        pixel_rows = [bytearray() for _ in range(CELL_H)]
        for ch, fg, bg in row:
            glyph = font.rows(ch)
            ink, paper = PC_COLOURS[fg], PC_COLOURS[bg]
            # The VGA's ninth column repeats the eighth for the line-drawing characters.
            wide = "\u2500" <= ch <= "\u259f"
            for y in range(CELL_H):
                bits = glyph[y * font.height // CELL_H] if glyph else 0
                out = pixel_rows[y]
                for x in range(8):
                    out += bytes(ink if bits & (0x80 >> x) else paper)
                out += bytes(ink if wide and bits & 1 else paper)
        lines += pixel_rows
    raw = b"".join(b"\x00" + bytes(r) for r in lines)

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))
