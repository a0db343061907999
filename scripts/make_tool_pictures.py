#!/usr/bin/env python3
"""Draws the tool pictures of the tool screen (one side view per picture name) and the drawings of
the tool-detail dialog (the side view enlarged, with a leader from each value box's place on the
drawing to the tool), on a white background (the screens take the bottom-left pixel's colour as
transparent), written as PNG into data/images/; and the maintenance screen's vacuum-bag picture,
"Vacuum.bmp" (a 24-bit BMP, the name the screen reads). Plain Python, no imaging package: a few
filled polygons on a raster. The boxes' places are the dialog's (UI/Tools/ToolDetailKinds.cpp).

    python3 scripts/make_tool_pictures.py [folder]   (default: data/images beside this script)
"""
import os
import struct
import sys
import zlib

WIDTH, HEIGHT = 120, 180
WHITE = (255, 255, 255)
STEEL = (150, 156, 166)
DARK = (70, 74, 82)
GOLD = (196, 160, 60)
WHEEL = (96, 128, 176)
GREEN = (80, 150, 90)


class Canvas:
    def __init__(self, width=WIDTH, height=HEIGHT):
        self.width, self.height = width, height
        self.pixels = [[WHITE] * width for _ in range(height)]

    def polygon(self, points, colour):
        """Fills the polygon (even-odd rule, pixel centres)."""
        for y in range(self.height):
            yc = y + 0.5
            crossings = []
            for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
                if (y0 <= yc < y1) or (y1 <= yc < y0):
                    crossings.append(x0 + (yc - y0) * (x1 - x0) / (y1 - y0))
            crossings.sort()
            for a, b in zip(crossings[::2], crossings[1::2]):
                for x in range(max(0, int(a + 0.5)), min(self.width, int(b + 0.5))):
                    self.pixels[y][x] = colour

    def rect(self, x, y, w, h, colour):
        self.polygon([(x, y), (x + w, y), (x + w, y + h), (x, y + h)], colour)

    def outline(self, points, colour):
        for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
            steps = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
            for i in range(steps + 1):
                x = int(x0 + (x1 - x0) * i / steps)
                y = int(y0 + (y1 - y0) * i / steps)
                if 0 <= x < self.width and 0 <= y < self.height:
                    self.pixels[y][x] = colour

    def png(self):
        raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in self.pixels)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))

    def bmp(self):
        """An uncompressed 24-bit BMP: rows bottom up, blue-green-red, each padded to 4 bytes."""
        pad = b"\x00" * ((4 - self.width * 3 % 4) % 4)
        rows = b"".join(bytes(c for r, g, b in row for c in (b, g, r)) + pad
                        for row in reversed(self.pixels))
        info = struct.pack("<IiiHHIIiiII", 40, self.width, self.height, 1, 24, 0, len(rows),
                           2835, 2835, 0, 0)
        header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(rows), 0, 0, 14 + len(info))
        return header + info + rows


CX = WIDTH / 2


def shaft(c, half=9, top=6, bottom=70):
    c.rect(CX - half, top, 2 * half, bottom - top, STEEL)
    c.outline([(CX - half, top), (CX + half, top), (CX + half, bottom), (CX - half, bottom)], DARK)


def wheel(c, top, height, half, colour, chamfer=0, notch=0):
    """A disc seen from the side, with chamfered corners and a V notch in its rim."""
    pts = [(CX - half + chamfer, top), (CX + half - chamfer, top), (CX + half, top + chamfer)]
    if notch:
        mid = top + height / 2
        pts += [(CX + half, mid - notch), (CX + half - notch, mid), (CX + half, mid + notch)]
    pts += [(CX + half, top + height - chamfer), (CX + half - chamfer, top + height),
            (CX - half + chamfer, top + height), (CX - half, top + height - chamfer)]
    if notch:
        mid = top + height / 2
        pts += [(CX - half, mid + notch), (CX - half + notch, mid), (CX - half, mid - notch)]
    pts += [(CX - half, top + chamfer)]
    c.polygon(pts, colour)
    c.outline(pts, DARK)


def fluted(c, top, bottom, half, point=False):
    c.rect(CX - half, top, 2 * half, bottom - top, STEEL)
    for y in range(int(top), int(bottom), 10):
        c.polygon([(CX - half, y), (CX - half, y + 4), (CX + half, y + 9), (CX + half, y + 5)], DARK)
    if point:
        c.polygon([(CX - half, bottom), (CX + half, bottom), (CX, bottom + half * 1.2)], STEEL)
        c.outline([(CX - half, bottom), (CX + half, bottom), (CX, bottom + half * 1.2)], DARK)


def standard_bevel(c):
    shaft(c)
    wheel(c, 70, 60, 50, GOLD, chamfer=6, notch=9)


def long_bevel(c):
    shaft(c)
    wheel(c, 62, 90, 50, GOLD, chamfer=6, notch=11)


def polish_chamfer(c):
    shaft(c)
    wheel(c, 70, 60, 50, WHEEL, chamfer=14, notch=7)


def polish_plain(c):
    shaft(c)
    wheel(c, 70, 60, 50, WHEEL)


def polish_steep(c):
    shaft(c)
    pts = [(CX - 50, 70), (CX + 50, 70), (CX + 50, 110), (CX + 30, 130), (CX - 30, 130),
           (CX - 50, 110)]
    c.polygon(pts, WHEEL)
    c.outline(pts, DARK)


def groover(c):
    shaft(c, bottom=100)
    wheel(c, 100, 10, 52, GOLD)
    c.rect(CX - 9, 110, 18, 20, STEEL)


def mill_drill(c):
    shaft(c, bottom=60)
    c.polygon([(CX - 9, 60), (CX + 9, 60), (CX + 4, 75), (CX - 4, 75)], STEEL)
    fluted(c, 75, 160, 4, point=True)


def mill(half):
    def draw(c):
        shaft(c, bottom=80)
        c.polygon([(CX - 9, 80), (CX + 9, 80), (CX + half, 95), (CX - half, 95)], STEEL)
        fluted(c, 95, 170, half)
    return draw


def corvan_drill(c):
    shaft(c, bottom=70)
    fluted(c, 70, 150, 9, point=True)


def safety_bevel(c):
    shaft(c, bottom=80)
    pts = [(CX - 9, 80), (CX + 9, 80), (CX + 45, 130), (CX - 45, 130)]
    c.polygon(pts, GREEN)
    c.outline(pts, DARK)
    c.rect(CX - 45, 130, 90, 12, GREEN)


def vacuum_bag(c):
    """The vacuum's filter bag: its collar and hose stub on top, the bag hanging below, folded."""
    c.rect(CX - 12, 8, 24, 22, STEEL)
    c.outline([(CX - 12, 8), (CX + 12, 8), (CX + 12, 30), (CX - 12, 30)], DARK)
    c.rect(CX - 30, 30, 60, 10, DARK)
    bag = [(CX - 28, 40), (CX + 28, 40), (CX + 44, 70), (CX + 48, 140), (CX + 40, 162),
           (CX + 20, 172), (CX - 20, 172), (CX - 40, 162), (CX - 48, 140), (CX - 44, 70)]
    c.polygon(bag, WHEEL)
    c.outline(bag, DARK)
    for x in (-24, 0, 24):
        c.outline([(CX + x * 0.6, 44), (CX + x, 168)], DARK)


PICTURES = {
    "Tool Image 9001 - Standard Bevel.png": standard_bevel,
    "Tool Image 9015 - 11mm Long Bevel.png": long_bevel,
    "Tool Image 3001 - polish chamfer wheel, 20mm.png": polish_chamfer,
    "Tool Image P3003 - polish non-chamfer wheel, 20mm.png": polish_plain,
    "Tool Image 3103 - polish wheel, 20mm, Steep-bend2, SB.M.png": polish_steep,
    "Tool Image 5002 - 8.0 groover.png": groover,
    "Tool Image 6001 - mill-drill assembly.png": mill_drill,
    "Tool Image 8002 - mill, 1_4in, 2 Flute.png": mill(12),
    "Tool Image 8008 - mill, 1_8in, 2 Flute.png": mill(7),
    "Tool Image 12001 - 0.375in 4 Flute Drill.png": corvan_drill,
    "Tool Image - safety bevel assembly.png": safety_bevel,
}


def detail(name, area, boxes, draw):
    """The enlarged side view in the middle of the area, a leader from each box to the tool."""
    left, top, width, height = area
    small = Canvas()
    draw(small)
    big = Canvas(width, height)
    scale = min(width / WIDTH, height / HEIGHT) * 0.9
    x0 = (width - WIDTH * scale) / 2
    y0 = (height - HEIGHT * scale) / 2
    for y in range(height):
        for x in range(width):
            sx, sy = int((x - x0) / scale), int((y - y0) / scale)
            if 0 <= sx < WIDTH and 0 <= sy < HEIGHT and small.pixels[sy][sx] != WHITE:
                big.pixels[y][x] = small.pixels[sy][sx]
    for bx, by in boxes:
        cx, cy = bx - left + 25, by - top + 13
        tx = width / 2 + (12 if cx > width / 2 else -12)
        big.outline([(cx, cy), (tx, cy)], (200, 0, 0))
        big.rect(tx - 2, cy - 2, 4, 4, (200, 0, 0))
    return name, big


CUTTER = (118, 6, 536, 294)
POLISH = (152, 6, 504, 294)


DETAILS = [
    ("Tool Detail 09001 - Replaceable Cutter Assembly, 20mm.png", CUTTER,
     [(449, 175), (150, 15), (142, 116), (237, 116), (303, 116), (136, 44), (248, 44), (312, 14)],
     standard_bevel),
    ("Tool Detail 09015 - 11mm Long Cutter.png", CUTTER,
     [(528, 183), (192, 8), (168, 126), (318, 126), (383, 126), (205, 41), (318, 41), (388, 8)],
     long_bevel),
    ("Tool Detail 09002 - Steep-Bend 1.png", CUTTER,
     [(473, 175), (147, 11), (144, 118), (242, 118), (328, 118), (139, 42), (245, 30), (312, 11)],
     standard_bevel),
    ("Tool Detail 09003 - Steep-Bend 2.png", CUTTER,
     [(467, 182), (157, 11), (149, 126), (239, 126), (314, 126), (149, 44), (261, 35), (324, 11)],
     standard_bevel),
    ("Tool Detail 09004 - Shallow Bevel.png", CUTTER,
     [(505, 175), (163, 8), (158, 111), (252, 111), (344, 111), (165, 36), (262, 36), (346, 8)],
     standard_bevel),
    ("Tool Detail 09013 - T-Bevel.png", CUTTER,
     [(466, 172), (149, 8), (134, 110), (228, 110), (307, 110), (134, 36), (252, 30), (316, 8)],
     standard_bevel),
    ("Tool Detail 03001 - polish chamfer wheel, 20mm.png", POLISH,
     [(419, 157), (204, 10), (223, 112), (285, 112), (366, 112), (204, 270), (306, 270),
      (310, 10), (172, 39), (152, 96)], polish_chamfer),
    ("Tool Detail 03103 - polish wheel, 20mm, Steep-bend2, SB.M.png", POLISH,
     [(371, 149), (180, 10), (208, 112), (264, 112), (332, 96), (180, 254), (290, 273),
      (276, 8), (216, 43), (136, 96)], polish_steep),
    ("Tool Detail 03104 - polish wheel, 20mm, Shallow.png", POLISH,
     [(410, 147), (222, 6), (238, 114), (288, 114), (372, 114), (208, 246), (314, 273),
      (304, 20), (152, 30), (168, 100)], polish_chamfer),
    ("Tool Detail 12001 - 0.375in 4 flute drill.png", (133, 6, 524, 294),
     [(596, 138), (165, 54), (112, 116), (228, 121), (299, 116), (142, 212), (259, 198),
      (399, 64), (114, 80), (109, 163)], corvan_drill),
    ("Tool Detail - safety bevel assembly.png", POLISH,
     [(439, 179), (396, 222), (191, 139), (203, 53), (184, 222)], safety_bevel),
    ("Tool Detail 05002 - 8.0 groover.png", (136, 6, 520, 294),
     [(369, 140), (172, 70), (172, 209), (96, 140)], groover),
    ("Tool Detail 08002 - mill, 1_4in, 2 Flute.png", (112, 6, 542, 294),
     [(454, 168), (92, 168), (248, 88)], mill(12)),
    ("Tool Detail 08008 - mill, 1_8in, 2 Flute.png", (112, 6, 542, 294),
     [(448, 159), (92, 159), (234, 79)], mill(7)),
    ("Tool Detail 06001 - mill-drill assembly.png", (112, 8, 542, 292),
     [(454, 141), (94, 92), (176, 186)], mill_drill),
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data", "images")
    os.makedirs(folder, exist_ok=True)
    for name, draw in PICTURES.items():
        canvas = Canvas()
        draw(canvas)
        with open(os.path.join(folder, name), "wb") as out:
            out.write(canvas.png())
    for name, area, boxes, draw in DETAILS:
        _, canvas = detail(name, area, boxes, draw)
        with open(os.path.join(folder, name), "wb") as out:
            out.write(canvas.png())
    canvas = Canvas()
    vacuum_bag(canvas)
    with open(os.path.join(folder, "Vacuum.bmp"), "wb") as out:
        out.write(canvas.bmp())
    print(f"{len(PICTURES) + len(DETAILS) + 1} pictures in {folder}")


if __name__ == "__main__":
    main()
