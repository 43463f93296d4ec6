"""Compares pictures: which drawn pixels of one have a drawn pixel of the other nearby."""
from pngread import read_grey


def drawn_pixels(path, lit):
    """The (x, y) of the pixels for which lit(grey) holds, and the picture's size."""
    width, height, rows = read_grey(path)
    return {(x, y) for y, row in enumerate(rows) for x, v in enumerate(row) if lit(v)}, (width, height)


def near_fraction(points, others, radius, inside=None):
    """The share of points (those inside the box x1, y1, x2, y2 when given) that have a point
    of others within radius in x and in y; with the number of points counted."""
    if inside:
        x1, y1, x2, y2 = inside
        points = [p for p in points if x1 <= p[0] <= x2 and y1 <= p[1] <= y2]
    if not points:
        return 0.0, 0
    span = range(-radius, radius + 1)
    hits = sum(1 for (x, y) in points if any((x + dx, y + dy) in others for dx in span for dy in span))
    return hits / len(points), len(points)
