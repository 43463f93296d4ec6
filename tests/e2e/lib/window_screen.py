"""The sdl frontend's window under Xvfb: the server, its screen read back from the XWD file
it keeps (-fbdir), the window's 80 x 25 cells of 9 x 16 pixels, and the window manager's
close request, sent as a window manager would (WM_DELETE_WINDOW)."""
import array
import ctypes
import os
import struct
import subprocess
import sys

from tmuxlib import wait_true

CELL_W, CELL_H = 9, 16

# The PC's text colours as the window shows them.
PC_COLOURS = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
              0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]


def wait(condition, what, timeout=15):
    """wait_true with the window tests' longer default."""
    return wait_true(condition, what, timeout)


class Xvfb:
    def __init__(self, tmp, size="1280x1024x24"):
        read_fd, write_fd = os.pipe()
        # -noreset: the server would reset itself when its last client leaves, and a program
        # started just after the one before it ended could meet the server in its reset.
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", size, "-fbdir", tmp,
             "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_fd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as ready:
            self.display = ":" + ready.readline().strip()
        assert self.display != ":", "Xvfb did not start"
        self.screen_file = os.path.join(tmp, "Xvfb_screen0")

    def env(self, **more):
        env = dict(os.environ, DISPLAY=self.display)
        env.pop("WAYLAND_DISPLAY", None)
        env.update(more)
        return env

    def xdotool(self, *args):
        run = subprocess.run(["xdotool", *args], env=self.env(), capture_output=True, text=True)
        assert run.returncode == 0, f"xdotool {' '.join(args)}: {run.stderr.strip()}"
        return run.stdout

    def keyboard_layout(self, layout):
        """The keyboard of a country, so that xdotool types its letters with their own keys:
        a character the keyboard lacks it types by binding it to a spare key for a moment,
        and a busy program may look the key up after the binding is gone."""
        run = subprocess.run(["setxkbmap", "-display", self.display, layout], capture_output=True, text=True)
        assert run.returncode == 0, f"setxkbmap {layout}: {run.stderr.strip()}"

    def last_key(self, window, key):
        """A key that ends the program: its window may be gone before the key's release is
        sent, which xdotool reports as an error."""
        subprocess.run(["xdotool", "key", "--window", window, key], env=self.env(), capture_output=True)

    def close(self):
        self.server.terminate()
        self.server.wait(timeout=10)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Shot:
    """One look at the screen: pixel colours 0xRRGGBB by (x, y)."""

    def __init__(self, path):
        with open(path, "rb") as f:
            blob = f.read()
        fields = struct.unpack(">25I", blob[:100])
        header, self.width, self.height = fields[0], fields[4], fields[5]
        byte_order, bpp, self.stride = fields[7], fields[11], fields[12]
        masks = fields[14:17]
        assert bpp == 32, f"{bpp} bits a pixel"
        start = header + fields[19] * 12
        words = array.array("I", blob[start:start + self.stride * self.height])
        if (byte_order == 0) != (sys.byteorder == "little"):
            words.byteswap()
        self.words = words
        self.shifts = [(m & -m).bit_length() - 1 for m in masks]
        self.masks = masks

    def pixel(self, x, y):
        v = self.words[y * (self.stride // 4) + x]
        r, g, b = ((v & m) >> s for m, s in zip(self.masks, self.shifts))
        return (r << 16) | (g << 8) | b


class Window:
    """The ZANTO window: where it is, and its cells."""

    def __init__(self, x11, name="ZANTO"):
        self.x11 = x11
        self.id = wait(lambda: self._find(name), "the ZANTO window")
        geometry = x11.xdotool("getwindowgeometry", self.id)
        pos = geometry.split("Position: ")[1].split()[0].split(",")
        size = geometry.split("Geometry: ")[1].split()[0].split("x")
        self.x, self.y = int(pos[0]), int(pos[1])
        self.w, self.h = int(size[0]), int(size[1])
        # The cells are centred in the window at a whole scale.
        self.scale = max(1, min(self.w // (80 * CELL_W), self.h // (25 * CELL_H)))
        self.left = self.x + (self.w - 80 * CELL_W * self.scale) // 2
        self.top = self.y + (self.h - 25 * CELL_H * self.scale) // 2

    def _find(self, name):
        run = subprocess.run(["xdotool", "search", "--name", "^" + name + "$"], env=self.x11.env(),
                             capture_output=True, text=True)
        ids = run.stdout.split()
        return ids[0] if ids else None

    def shot(self):
        return Shot(self.x11.screen_file)

    def cell(self, shot, col, row):
        """Cell (col, row), both from 1: its pixels row by row."""
        s = self.scale
        x0 = self.left + (col - 1) * CELL_W * s
        y0 = self.top + (row - 1) * CELL_H * s
        return tuple(shot.pixel(x0 + x, y0 + y) for y in range(CELL_H * s) for x in range(CELL_W * s))

    def centre(self, col, row):
        s = self.scale
        return (self.left + ((col - 1) * CELL_W + CELL_W // 2) * s,
                self.top + ((row - 1) * CELL_H + CELL_H // 2) * s)

    def close_request(self):
        """WM_DELETE_WINDOW, as a window manager's close button sends it."""
        x = ctypes.CDLL("libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                 ctypes.c_void_p]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]

        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                        ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                        ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                        ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]

        class Event(ctypes.Union):
            _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

        d = x.XOpenDisplay(self.x11.display.encode())
        assert d, "no X display"
        e = Event()
        e.xclient.type = 33  # ClientMessage
        e.xclient.window = int(self.id)
        e.xclient.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
        e.xclient.format = 32
        e.xclient.l[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
        x.XSendEvent(d, int(self.id), 0, 0, ctypes.byref(e))
        x.XFlush(d)
        x.XCloseDisplay(d)


def colours(cell):
    """(background, ink colours) of a cell: the commonest colour is the background."""
    counts = {}
    for p in cell:
        counts[p] = counts.get(p, 0) + 1
    bg = max(counts, key=counts.get)
    return bg, {p for p in counts if p != bg}


def ink_mask(cell):
    bg, _ = colours(cell)
    return tuple(p != bg for p in cell)


def blank(cell):
    return len(set(cell)) == 1
