"""Reads PNG files into rows of grey levels (0..255), with nothing but the standard library.

Enough of PNG for pictures that programs write: bit depths 1 to 8, grey, grey+alpha, RGB,
RGBA and palette images, no interlace. Colour becomes its luma; alpha is laid over white.
"""
import struct
import zlib


class PngError(ValueError):
    pass


def _unfilter(data, width, height, bpp, row_bytes):
    rows = []
    prev = bytearray(row_bytes)
    pos = 0
    for _ in range(height):
        kind = data[pos]
        line = bytearray(data[pos + 1:pos + 1 + row_bytes])
        pos += 1 + row_bytes
        for i in range(row_bytes):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + ((a + b) >> 1)) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 0xFF
            elif kind != 0:
                raise PngError(f"filter type {kind}")
        rows.append(line)
        prev = line
    return rows


def read_grey(path):
    """Returns (width, height, rows), each row a list of grey levels."""
    with open(path, "rb") as f:
        blob = f.read()
    if blob[:8] != b"\x89PNG\r\n\x1a\n":
        raise PngError(f"{path}: not a PNG file")
    pos, idat, palette, trns = 8, [], None, None
    width = height = depth = colour = None
    while pos < len(blob):
        length, kind = struct.unpack(">I4s", blob[pos:pos + 8])
        body = blob[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if interlace:
                raise PngError("interlaced PNG")
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"tRNS":
            trns = body
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    if depth > 8:
        raise PngError("16-bit PNG")
    bits = channels * depth
    row_bytes = (width * bits + 7) // 8
    rows = _unfilter(zlib.decompress(b"".join(idat)), width, height, max(1, bits // 8), row_bytes)

    def luma(r, g, b):
        return (299 * r + 587 * g + 114 * b) // 1000

    def over_white(v, alpha):
        return (v * alpha + 255 * (255 - alpha)) // 255

    out = []
    for line in rows:
        if depth < 8:
            per = 8 // depth
            mask = (1 << depth) - 1
            samples = [(line[i // per] >> (8 - depth * (i % per + 1))) & mask for i in range(width)]
        else:
            samples = line
        grey = []
        for x in range(width):
            if colour == 3:
                idx = samples[x]
                r, g, b = palette[idx]
                alpha = trns[idx] if trns and idx < len(trns) else 255
                grey.append(over_white(luma(r, g, b), alpha))
            elif colour == 0:
                v = samples[x]
                grey.append(v * 255 // ((1 << depth) - 1))
            elif colour == 4:
                grey.append(over_white(samples[2 * x], samples[2 * x + 1]))
            elif colour == 2:
                grey.append(luma(*samples[3 * x:3 * x + 3]))
            else:
                r, g, b, a = samples[4 * x:4 * x + 4]
                grey.append(over_white(luma(r, g, b), a))
        out.append(grey)
    return width, height, out
