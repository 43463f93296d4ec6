"""Reads the screen of an Xvfb server started with -fbdir (an XWD image it keeps current)."""
import struct


def bright_pixels(path):
    """The (x, y) of the screen's bright pixels (any of red, green, blue above half)."""
    with open(path, "rb") as f:
        blob = f.read()
    fields = struct.unpack(">25I", blob[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    bits_per_pixel, bytes_per_line, colours = fields[11], fields[12], fields[19]
    if bits_per_pixel != 32:
        raise ValueError(f"{bits_per_pixel} bits a pixel")
    start = header_size + colours * 12
    lit = set()
    for y in range(height):
        row = blob[start + y * bytes_per_line:start + y * bytes_per_line + width * 4]
        for x in range(width):
            p = row[4 * x:4 * x + 3]
            if p[0] > 128 or p[1] > 128 or p[2] > 128:
                lit.add((x, y))
    return lit
