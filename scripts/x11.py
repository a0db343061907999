#!/usr/bin/env python3
"""Drives an X display as an operator would, for the run command and the end-to-end test.

    x11.py wait NAME [SECONDS]        wait until a mapped window titled NAME shows
    x11.py click NAME X Y             press and release the pointer at X, Y inside that window
    x11.py key NAME KEYSYM            press and release a key (e.g. Return) with that window on top
    x11.py close NAME                 ask the window to close, as a window manager's close button
    x11.py screenshot FILE.png        the whole screen as a PNG
    x11.py list                       the titles of the mapped top-level windows

Uses libX11 and the XTest extension through ctypes; needs DISPLAY. Exit status 1 when the window
does not show or the display cannot be opened.
"""
import ctypes
import ctypes.util
import struct
import sys
import time
import zlib

X = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
XTST = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")

Window = ctypes.c_ulong
X.XOpenDisplay.restype = ctypes.c_void_p
X.XOpenDisplay.argtypes = [ctypes.c_char_p]
X.XDefaultRootWindow.restype = Window
X.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
X.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                         ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
X.XFetchName.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(ctypes.c_char_p)]
X.XFree.argtypes = [ctypes.c_void_p]
X.XInternAtom.restype = ctypes.c_ulong
X.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
X.XSendEvent.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
X.XFlush.argtypes = [ctypes.c_void_p]
X.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
X.XTranslateCoordinates.argtypes = [ctypes.c_void_p, Window, Window, ctypes.c_int, ctypes.c_int,
                                    ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                    ctypes.POINTER(Window)]
X.XStringToKeysym.restype = ctypes.c_ulong
X.XStringToKeysym.argtypes = [ctypes.c_char_p]
X.XKeysymToKeycode.restype = ctypes.c_ubyte
X.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
X.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(Window), ctypes.POINTER(ctypes.c_int)]
X.XRaiseWindow.argtypes = [ctypes.c_void_p, Window]
X.XSetInputFocus.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_ulong]
X.XGetImage.restype = ctypes.c_void_p
X.XGetImage.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                        ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
X.XDestroyImage.argtypes = [ctypes.c_void_p]
X.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
X.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
XTST.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                      ctypes.c_ulong]
XTST.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                      ctypes.c_ulong]
XTST.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
                ("visual", ctypes.c_void_p), ("root", Window), ("c_class", ctypes.c_int),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


X.XGetWindowAttributes.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(XWindowAttributes)]


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", Window), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


# A window can go between the listing of the tree and a question about it (a splash screen, a
# box, a tool tip that closes): Xlib's own handler would end the program on that BadWindow. Ours
# lets the call fail, so the window counts as gone.
XErrorHandler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
X.XSetErrorHandler.argtypes = [XErrorHandler]
X.XSetErrorHandler.restype = ctypes.c_void_p
_IGNORE_ERRORS = XErrorHandler(lambda display, event: 0)


def open_display():
    display = X.XOpenDisplay(None)
    if not display:
        sys.exit("x11.py: cannot open the display")
    X.XSetErrorHandler(_IGNORE_ERRORS)
    return display


def windows(display, parent):
    root, par = Window(), Window()
    children = ctypes.POINTER(Window)()
    count = ctypes.c_uint()
    if not X.XQueryTree(display, parent, ctypes.byref(root), ctypes.byref(par),
                        ctypes.byref(children), ctypes.byref(count)):
        return []
    found = [children[i] for i in range(count.value)]
    if children:
        X.XFree(children)
    return found


def title(display, window):
    name = ctypes.c_char_p()
    if X.XFetchName(display, window, ctypes.byref(name)) and name.value is not None:
        text = name.value.decode("utf-8", "replace")
        return text
    return None


def mapped(display, window):
    attributes = XWindowAttributes()
    return X.XGetWindowAttributes(display, window, ctypes.byref(attributes)) and \
        attributes.map_state == 2


def find(display, name):
    """The mapped window titled name, searched below the root a few levels deep."""
    stack = [(X.XDefaultRootWindow(display), 0)]
    while stack:
        window, depth = stack.pop()
        for child in windows(display, window):
            if title(display, child) == name and mapped(display, child):
                return child
            if depth < 2:
                stack.append((child, depth + 1))
    return None


def find_all(display, name):
    """Every mapped window titled name, searched below the root a few levels deep."""
    found = []
    stack = [(X.XDefaultRootWindow(display), 0)]
    while stack:
        window, depth = stack.pop()
        for child in windows(display, window):
            if title(display, child) == name and mapped(display, child):
                found.append(child)
            if depth < 2:
                stack.append((child, depth + 1))
    return found


def focus(display):
    """The window that holds the keyboard. Qt gives it to a window it activates (a dialog it
    shows) once that window is mapped and exposed, when no window manager does."""
    window, revert = Window(), ctypes.c_int()
    X.XGetInputFocus(display, ctypes.byref(window), ctypes.byref(revert))
    return window.value


def titles(display):
    """The titles of the mapped windows below the root, a few levels deep."""
    found = []
    stack = [(X.XDefaultRootWindow(display), 0)]
    while stack:
        window, depth = stack.pop()
        for child in windows(display, window):
            name = title(display, child)
            if name and mapped(display, child):
                found.append(name)
            if depth < 2:
                stack.append((child, depth + 1))
    return found


def size(display, window):
    """The window's width and height, or None once it is gone."""
    attributes = XWindowAttributes()
    if not X.XGetWindowAttributes(display, window, ctypes.byref(attributes)):
        return None
    return attributes.width, attributes.height


def origin(display, window):
    x, y, child = ctypes.c_int(), ctypes.c_int(), Window()
    X.XTranslateCoordinates(display, window, X.XDefaultRootWindow(display), 0, 0,
                            ctypes.byref(x), ctypes.byref(y), ctypes.byref(child))
    return x.value, y.value


def wait(display, name, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        window = find(display, name)
        if window:
            return window
        time.sleep(0.2)
    return None


def need(display, name):
    window = wait(display, name, 30)
    if not window:
        sys.exit(f"x11.py: no window titled {name!r}")
    return window


def click(display, window, x, y):
    left, top = origin(display, window)
    XTST.XTestFakeMotionEvent(display, -1, left + x, top + y, 0)
    XTST.XTestFakeButtonEvent(display, 1, 1, 0)
    XTST.XTestFakeButtonEvent(display, 1, 0, 0)
    X.XSync(display, 0)


def key(display, window, keysym):
    X.XRaiseWindow(display, window)
    X.XSetInputFocus(display, window, 1, 0)
    code = X.XKeysymToKeycode(display, X.XStringToKeysym(keysym.encode()))
    if code == 0:
        sys.exit(f"x11.py: unknown key {keysym!r}")
    XTST.XTestFakeKeyEvent(display, code, 1, 0)
    XTST.XTestFakeKeyEvent(display, code, 0, 0)
    X.XSync(display, 0)


def close(display, window):
    event = XEvent()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = window
    event.xclient.message_type = X.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.l[0] = X.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    event.xclient.l[1] = 0
    X.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    X.XSync(display, 0)


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def pixels(display, window):
    """The window's content as rows of 8-bit RGB, or None when it cannot be read."""
    area = size(display, window)
    if area is None:
        return None
    width, height = area
    pointer = X.XGetImage(display, window, 0, 0, width, height, 0xFFFFFFFF, 2)
    if not pointer:
        return None
    image = ctypes.cast(pointer, ctypes.POINTER(XImage)).contents
    if image.bits_per_pixel != 32:
        sys.exit(f"x11.py: {image.bits_per_pixel} bits a pixel are not read")
    stride = image.bytes_per_line
    data = ctypes.string_at(image.data, stride * height)
    X.XDestroyImage(pointer)
    rows = []
    for y in range(height):
        line = data[y * stride: y * stride + width * 4]
        rgb = bytearray(width * 3)
        rgb[0::3] = line[2::4]
        rgb[1::3] = line[1::4]
        rgb[2::3] = line[0::4]
        rows.append(bytes(rgb))
    return rows


def root(display):
    return X.XDefaultRootWindow(display)


def write_png(path, rows):
    with open(path, "wb") as out:
        out.write(png(len(rows[0]) // 3, len(rows), rows))


def screenshot(display, path):
    rows = pixels(display, root(display))
    if rows is None:
        sys.exit("x11.py: the screen cannot be read")
    write_png(path, rows)


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    display = open_display()
    command = argv[1]
    if command == "wait":
        seconds = float(argv[3]) if len(argv) > 3 else 60
        return 0 if wait(display, argv[2], seconds) else 1
    if command == "click":
        click(display, need(display, argv[2]), int(argv[3]), int(argv[4]))
    elif command == "key":
        key(display, need(display, argv[2]), argv[3])
    elif command == "close":
        close(display, need(display, argv[2]))
    elif command == "screenshot":
        screenshot(display, argv[2])
    elif command == "list":
        for name in titles(display):
            print(name)
    else:
        sys.exit(__doc__)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
