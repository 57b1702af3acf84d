"""The tools' pictures, drawn for tools/draw_bitmaps.py.

BITMAP/TOOL*.bmp   the tools palette's 20 cell pictures and the 5 other
                   pictures of the palette-image flag, 24 x 22, 8 bits
                   (white, black, grey).
DIB/FILLPAT1..16   the colour window's fill patterns, 8 x 8, 8 bits
                   (white, black).
CURSOR/, ICON/     "HAND" (the browse tool), "FLATHAND" (the open hand of
                   the zoom grab) and "GRABHAND" (the closed hand), 32 x 32,
                   one bit with a mask, as cursors and as icons.
"""
import math
import os
import struct

W, H = 24, 22
WHITE, BLACK, GREY = 0, 1, 2
TABLE = [(255, 255, 255), (0, 0, 0), (128, 128, 128)]


class Canvas:
    def __init__(self, w=W, h=H, fill=WHITE):
        self.w, self.h = w, h
        self.rows = [[fill] * w for _ in range(h)]

    def set(self, x, y, c=BLACK):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.rows[y][x] = c

    def line(self, x0, y0, x1, y1, c=BLACK, dash=0):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err, n = dx + dy, 0
        while True:
            if not dash or (n // dash) % 2 == 0:
                self.set(x0, y0, c)
            n += 1
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def rect(self, l, t, r, b, c=BLACK, fill=None, dash=0):
        if fill is not None:
            for y in range(t, b + 1):
                for x in range(l, r + 1):
                    self.set(x, y, fill)
        self.line(l, t, r, t, c, dash)
        self.line(r, t, r, b, c, dash)
        self.line(r, b, l, b, c, dash)
        self.line(l, b, l, t, c, dash)

    def oval(self, l, t, r, b, c=BLACK, fill=None, dash=0):
        cx, cy = (l + r) / 2, (t + b) / 2
        rx, ry = (r - l) / 2, (b - t) / 2
        for y in range(t, b + 1):
            for x in range(l, r + 1):
                d = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2
                inner = ((x - cx) / max(rx - 1, 0.5)) ** 2 + ((y - cy) / max(ry - 1, 0.5)) ** 2
                if d <= 1.0 and inner > 1.0:
                    angle = math.atan2(y - cy, x - cx)
                    if not dash or int((angle + math.pi) / (2 * math.pi) * 16) % 2 == 0:
                        self.set(x, y, c)
                elif d <= 1.0 and fill is not None:
                    self.set(x, y, fill)

    def round_rect(self, l, t, r, b, k, c=BLACK, fill=None):
        for y in range(t, b + 1):
            for x in range(l, r + 1):
                qx = l + k if x < l + k else r - k if x > r - k else x
                qy = t + k if y < t + k else b - k if y > b - k else y
                d = math.hypot(x - qx, y - qy)
                if k - 1 < d <= k or (d == 0 and (x in (l, r) or y in (t, b))):
                    self.set(x, y, c)
                elif d <= k and fill is not None:
                    self.set(x, y, fill)

    def art(self, left, top, lines):
        for y, row in enumerate(lines):
            for x, ch in enumerate(row):
                if ch == '#':
                    self.set(left + x, top + y, BLACK)
                elif ch == '+':
                    self.set(left + x, top + y, GREY)


# 16 x 16 hands: '#' black, '.' white, ' ' see-through.
POINTING_HAND = [
    "     ##         ",
    "    #..#        ",
    "    #..#        ",
    "    #..#        ",
    "    #..###      ",
    "    #..#..###   ",
    "    #..#..#..## ",
    " ## #..#..#..#.#",
    "#..##........#.#",
    "#...#..........#",
    " #.............#",
    "  #............#",
    "  #...........# ",
    "   #..........# ",
    "    #........#  ",
    "    #........#  ",
]
OPEN_HAND = [
    "       ##       ",
    "   ## #..###    ",
    "  #..##..#..#   ",
    "  #..##..#..# # ",
    "   #..#..#..##.#",
    "   #..#..#..#..#",
    " ## #.......#..#",
    "#..##..........#",
    "#...#.........# ",
    " #............# ",
    "  #...........# ",
    "  #..........#  ",
    "   #.........#  ",
    "    #.......#   ",
    "     #......#   ",
    "     #......#   ",
]
CLOSED_HAND = [
    "                ",
    "                ",
    "                ",
    "    ## ## ##    ",
    "   #..#..#..##  ",
    "   #........#.# ",
    "    #..........#",
    "   ##..........#",
    "  #.#..........#",
    "  #............#",
    "   #...........#",
    "    #.........# ",
    "    #.........# ",
    "     #.......#  ",
    "     #.......#  ",
    "                ",
]


def hand_picture(lines):
    c = Canvas()
    for y, row in enumerate(lines):
        for x, ch in enumerate(row):
            if ch == '#':
                c.set(4 + x, 3 + y, BLACK)
    return c


def tool_pictures():
    p = {}
    p["TOOLHAND"] = hand_picture(POINTING_HAND)
    c = Canvas()
    c.art(8, 2, ["#", "##", "#.#", "#..#", "#...#", "#....#", "#.....#", "#......#", "#.......#", "#.....###",
                 "#..#..#", "#.# #..#", "##  #..#", "#    #..#", "     #..#", "      ##"])
    p["TOOLARROW"] = c
    c = Canvas()
    c.round_rect(3, 5, 20, 16, 4)
    c.rect(8, 9, 15, 12, BLACK, fill=BLACK)
    p["TOOLBBUTTON"] = c
    c = Canvas()
    c.rect(3, 4, 13, 14, BLACK, fill=GREY)
    c.oval(9, 8, 20, 19, BLACK, fill=WHITE)
    p["TOOLGBUTTON"] = c
    c = Canvas()
    c.rect(3, 3, 20, 18)
    for y in (6, 9, 12, 15):
        c.line(6, y, 17 if y != 15 else 12, y)
    p["TOOLTEXTBLK"] = c
    c = Canvas()
    c.rect(3, 4, 20, 17, dash=2)
    p["TOOLSELECTOR"] = c
    c = Canvas()
    c.oval(2, 3, 21, 18, dash=1)
    p["TOOLCIRCSEL"] = c
    c = Canvas()
    c.oval(3, 2, 20, 13)
    c.line(8, 13, 6, 16)
    c.line(6, 16, 9, 19)
    p["TOOLLASSO"] = c
    c = Canvas()
    c.line(20, 2, 11, 11)
    c.line(19, 2, 10, 11)
    c.oval(4, 10, 12, 18, BLACK, fill=BLACK)
    c.line(4, 18, 2, 20)
    p["TOOLBRUSH"] = c
    c = Canvas()
    c.rect(12, 8, 18, 19, BLACK, fill=GREY)
    c.rect(13, 5, 17, 8)
    for x, y in ((3, 3), (6, 5), (2, 7), (8, 2), (5, 9), (9, 7), (3, 12), (7, 11)):
        c.set(x, y)
    p["TOOLSPRAY"] = c
    c = Canvas()
    c.line(4, 9, 13, 3)
    c.line(13, 3, 19, 11)
    c.line(19, 11, 10, 18)
    c.line(10, 18, 4, 9)
    for y in range(10, 18):
        for x in range(5, 19):
            if c.rows[y][x] == WHITE and (x + y) % 2 == 0 and 4 + (y - 9) * 6 // 9 <= x <= 19 - (y - 11):
                c.set(x, y, GREY)
    c.line(19, 11, 21, 17)
    p["TOOLPCAN"] = c
    c = Canvas()
    c.line(3, 14, 12, 5)
    c.line(12, 5, 20, 5)
    c.line(20, 5, 11, 14)
    c.line(11, 14, 3, 14)
    c.line(3, 14, 3, 17)
    c.line(3, 17, 11, 17)
    c.line(11, 17, 20, 8)
    c.line(20, 8, 20, 5)
    c.line(11, 14, 11, 17)
    p["TOOLERASER"] = c
    c = Canvas()
    c.line(3, 18, 20, 3)
    p["TOOLLINE"] = c
    c = Canvas()
    c.line(5, 16, 17, 4)
    c.line(7, 18, 19, 6)
    c.line(17, 4, 19, 6)
    c.line(5, 16, 4, 19)
    c.line(4, 19, 7, 18)
    c.line(15, 6, 17, 8)
    p["TOOLPEN"] = c
    c = Canvas()
    c.rect(3, 4, 20, 17)
    p["TOOLRECT"] = c
    c = Canvas()
    c.oval(2, 3, 21, 18)
    p["TOOLCIRCLE"] = c
    c = Canvas()
    c.round_rect(3, 4, 20, 17, 4)
    p["TOOLRNDRECT"] = c
    c = Canvas()
    c.art(7, 4, ["   ##   ", "   ##   ", "  #  #  ", "  #  #  ", " #    # ", " ###### ", "#      #", "#      #",
                 "#      #", "##    ##"])
    c.line(4, 17, 19, 17)
    p["TOOLTEXT"] = c
    c = Canvas()
    c.oval(3, 2, 14, 13)
    c.oval(4, 3, 13, 12)
    for k in range(3):
        c.line(12 + k, 12, 19 + k, 19)
    p["TOOLMGLASS"] = c
    c = Canvas()
    c.oval(14, 2, 21, 9, BLACK, fill=BLACK)
    c.line(15, 8, 5, 18)
    c.line(16, 9, 6, 19)
    c.line(5, 18, 3, 20)
    c.line(12, 9, 16, 13)
    p["TOOLEYEDROP"] = c
    # The other pictures: the shapes filled.
    c = Canvas()
    c.rect(3, 4, 20, 17, BLACK, fill=BLACK)
    p["TOOLRECTALT"] = c
    c = Canvas()
    c.oval(2, 3, 21, 18, BLACK, fill=BLACK)
    p["TOOLCIRCLEALT"] = c
    c = Canvas()
    c.round_rect(3, 4, 20, 17, 4, BLACK, fill=BLACK)
    p["TOOLRNDRECTALT"] = c
    c = Canvas()
    c.rect(3, 4, 20, 17, BLACK, fill=GREY)
    p["TOOLFRECT"] = c
    c = Canvas()
    c.oval(2, 3, 21, 18, BLACK, fill=GREY)
    p["TOOLFOVAL"] = c
    return p


# Sixteen 8 x 8 patterns, from white to black; a row is a byte, its high bit
# the left pixel.
PATTERNS = [
    [0x00] * 8,
    [0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00],
    [0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00],
    [0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22],
    [0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55],
    [0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77],
    [0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00],
    [0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA],
    [0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80],
    [0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01],
    [0xFF, 0x80, 0x80, 0x80, 0xFF, 0x08, 0x08, 0x08],
    [0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88],
    [0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81],
    [0x18, 0x3C, 0x7E, 0xFF, 0x7E, 0x3C, 0x18, 0x00],
    [0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD],
    [0xFF] * 8,
]


def pattern_rows(bits):
    return [[BLACK if row & (0x80 >> x) else WHITE for x in range(8)] for row in bits]


def pointer_bytes(lines, hot, kind):
    """A cursor (kind 2) or icon (kind 1) file: 32 x 32, one bit, the
    picture's rows then the mask's, both bottom row first."""
    size = 32
    xor = bytearray()
    mask = bytearray()
    grid = [row.ljust(size) for row in lines] + [" " * size] * (size - len(lines))
    for row in reversed(grid[:size]):
        x_bits = 0
        m_bits = 0
        for x in range(size):
            ch = row[x] if x < len(row) else ' '
            if ch == ' ':
                m_bits |= 1 << (size - 1 - x)  # see-through
            elif ch == '.':
                x_bits |= 1 << (size - 1 - x)  # white
        xor += struct.pack('>I', x_bits)
        mask += struct.pack('>I', m_bits)
    info = struct.pack('<IiiHHIIiiII', 40, size, 2 * size, 1, 1, 0, len(xor) + len(mask), 0, 0, 2, 0)
    colours = struct.pack('<BBBBBBBB', 0, 0, 0, 0, 255, 255, 255, 0)
    image = info + colours + bytes(xor) + bytes(mask)
    a, b = (hot if kind == 2 else (1, 1))
    head = struct.pack('<HHH', 0, kind, 1)
    entry = struct.pack('<BBBBHHII', size, size, 0 if kind == 2 else 2, 0, a, b, len(image), 6 + 16)
    return head + entry + image


def place(lines, left, top):
    return [""] * top + [" " * left + row for row in lines]


def write_all(bmp_bytes):
    written = []
    out = os.path.join('resources', 'BITMAP')
    for name, c in tool_pictures().items():
        written.append((os.path.join(out, name + '.bmp'), bmp_bytes(c.w, c.h, 8, TABLE, c.rows)))
    for k, bits in enumerate(PATTERNS):
        written.append((os.path.join('resources', 'DIB', 'FILLPAT%d.bmp' % (k + 1)),
                        bmp_bytes(8, 8, 8, TABLE[:2], pattern_rows(bits))))
    hands = [("HAND", POINTING_HAND, (5, 0)), ("FLATHAND", OPEN_HAND, (8, 8)), ("GRABHAND", CLOSED_HAND, (8, 8))]
    for name, lines, hot in hands:
        art = place(lines, 8, 8)
        spot = (hot[0] + 8, hot[1] + 8)
        written.append((os.path.join('resources', 'CURSOR', name + '.cur'), pointer_bytes(art, spot, 2)))
        written.append((os.path.join('resources', 'ICON', name + '.ico'), pointer_bytes(art, spot, 1)))
    for path, data in written:
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'wb') as f:
            f.write(data)
