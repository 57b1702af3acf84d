#!/usr/bin/env python3
"""Draw the library's own bitmap resources into resources/BITMAP/.

DOGGIE.bmp     the alert picture: a dog's face, 32 x 32, in the left half of
               a one-bit image and its mask (black where the face is) in the
               right half.
PLAYEREND.bmp  the end splash: a framed panel with "STACKWRIGHT PLAYER" and
               "THANK YOU" in a small block font, 8 bits with four colours.
#32753.bmp ... the text fields' scroll arrows, 16 x 16, 8 bits: up (32753),
               down (32752), pressed up (32743) and pressed down (32742).
The tools' pictures, fill patterns and hands: tools/draw_tool_pictures.py.
DIB/TITLE.bmp  the about box's title picture, 400 x 240, 8 bits: a sky
               from deep blue to teal, "STACKWRIGHT PLAYER" in the block font
               and a fanned stack of cards; the right half below the middle
               is left plain for the credits the box draws there.

Run it from the top of the tree; it writes every file again.
"""
import math
import os
import struct
import sys

import draw_tool_pictures


def bmp_bytes(width, height, bpp, table, rows):
    """A bitmap file image; rows are lists of pixel values, top row first."""
    row_bytes = (bpp * width + 31) // 32 * 4
    pixels = bytearray()
    for row in reversed(rows):  # bottom row first
        packed = bytearray(row_bytes)
        for x, v in enumerate(row):
            if bpp == 8:
                packed[x] = v
            else:  # one bit, highest bit first
                if v:
                    packed[x // 8] |= 0x80 >> (x % 8)
        pixels += packed
    colours = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in table)
    offset = 14 + 40 + len(colours)
    header = struct.pack('<2sIHHI', b'BM', offset + len(pixels), 0, 0, offset)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, bpp, 0, len(pixels),
                       2835, 2835, len(table), len(table))
    return header + info + colours + bytes(pixels)


def doggie():
    size = 32
    ink = [[False] * size for _ in range(size)]   # black in the picture
    solid = [[False] * size for _ in range(size)]  # black in the mask

    def inside_ellipse(x, y, cx, cy, rx, ry):
        return ((x + 0.5 - cx) / rx) ** 2 + ((y + 0.5 - cy) / ry) ** 2 <= 1.0

    for y in range(size):
        for x in range(size):
            face = inside_ellipse(x, y, 16, 17, 10.5, 12)
            face_inner = inside_ellipse(x, y, 16, 17, 9.3, 10.8)
            ear = (inside_ellipse(x, y, 6, 12, 4.5, 9) or
                   inside_ellipse(x, y, 26, 12, 4.5, 9))
            eye = (inside_ellipse(x, y, 12, 14, 1.6, 1.9) or
                   inside_ellipse(x, y, 20, 14, 1.6, 1.9))
            nose = inside_ellipse(x, y, 16, 21, 3, 2)
            # The mouth: a small arc under the nose.
            d = math.hypot(x + 0.5 - 16, y + 0.5 - 22)
            mouth = y >= 24 and 3.6 <= d <= 4.8 and abs(x + 0.5 - 16) <= 4
            solid[y][x] = face or ear
            if ear and not face_inner:
                ink[y][x] = True
            elif face and not face_inner:
                ink[y][x] = True
            elif eye or nose or mouth:
                ink[y][x] = True
    # One-bit table: 0 black, 1 white; picture then mask on each row.
    rows = []
    for y in range(size):
        picture = [0 if ink[y][x] else 1 for x in range(size)]
        mask = [0 if solid[y][x] else 1 for x in range(size)]
        rows.append(picture + mask)
    return bmp_bytes(2 * size, size, 1, [(0, 0, 0), (255, 255, 255)], rows)


GLYPHS = {
    'A': [" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    'C': [" ####", "#    ", "#    ", "#    ", "#    ", "#    ", " ####"],
    'G': [" ####", "#    ", "#    ", "# ###", "#   #", "#   #", " ####"],
    'H': ["#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    'I': ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "#####"],
    'K': ["#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"],
    'E': ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"],
    'L': ["#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"],
    'N': ["#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"],
    'O': [" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    'P': ["#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "],
    'R': ["#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"],
    'S': [" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "],
    'T': ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "],
    'U': ["#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    'W': ["#   #", "#   #", "#   #", "# # #", "# # #", "## ##", "#   #"],
    'Y': ["#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "],
    ' ': ["     "] * 7,
}


def player_end():
    width, height = 240, 90
    background, frame, text, shadow = 0, 1, 2, 3
    table = [(0, 0, 96), (192, 192, 192), (255, 255, 255), (0, 0, 32)]
    rows = [[background] * width for _ in range(height)]
    for y in range(height):
        for x in range(width):
            if x < 3 or y < 3 or x >= width - 3 or y >= height - 3:
                rows[y][x] = frame

    def write(line, top, scale):
        advance = (5 + 1) * scale
        left = (width - (len(line) * advance - scale)) // 2
        for colour, dx in ((shadow, 1), (text, 0)):
            for i, ch in enumerate(line):
                glyph = GLYPHS[ch]
                for gy, bits in enumerate(glyph):
                    for gx, b in enumerate(bits):
                        if b != '#':
                            continue
                        for sy in range(scale):
                            for sx in range(scale):
                                x = left + i * advance + gx * scale + sx + dx
                                y = top + gy * scale + sy + dx
                                rows[y][x] = colour

    write("STACKWRIGHT PLAYER", 20, 2)
    write("THANK YOU", 52, 2)
    return bmp_bytes(width, height, 8, table, rows)


def scroll_arrow(down, pressed):
    """A raised grey button with a black triangle; pressed, it is flat and the
    triangle moves one pixel down and right."""
    size = 16
    face, black, white, shadow = 0, 1, 2, 3
    table = [(192, 192, 192), (0, 0, 0), (255, 255, 255), (128, 128, 128)]
    rows = [[face] * size for _ in range(size)]
    for i in range(size):
        if pressed:
            rows[0][i] = rows[size - 1][i] = rows[i][0] = rows[i][size - 1] = shadow
        else:
            rows[size - 1][i] = rows[i][size - 1] = black
            rows[0][i] = rows[i][0] = white
            if 0 < i < size - 1:
                rows[size - 2][i] = rows[i][size - 2] = shadow
    shift = 1 if pressed else 0
    # A triangle four rows high, seven pixels wide at its base.
    for k in range(4):
        y = (6 + k if not down else 9 - k) + shift
        for x in range(7 - k + shift, 8 + k + shift):
            rows[y][x] = black
    return bmp_bytes(size, size, 8, table, rows)


def title():
    width, height = 400, 240
    shades = 48
    # 0..47 the sky, then the cards' colours and the letters'.
    table = []
    for i in range(shades):
        t = i / (shades - 1)
        table.append((int(10 + 20 * t), int(20 + 110 * t), int(90 + 70 * t)))
    white, edge, shadow, ink, gold = range(shades, shades + 5)
    table += [(255, 255, 255), (40, 40, 40), (8, 16, 48), (250, 250, 250), (250, 200, 60)]
    rows = [[(y * shades) // height for _ in range(width)] for y in range(height)]

    def box(left, top, right, bottom, fill, frame):
        for y in range(top, bottom):
            for x in range(left, right):
                on_edge = x in (left, right - 1) or y in (top, bottom - 1)
                rows[y][x] = frame if on_edge else fill

    # Three cards fanned to the right, each with a picture band.
    for k, (x, y) in enumerate(((30, 110), (48, 122), (66, 134))):
        box(x + 4, y + 4, x + 124, y + 84, shadow, shadow)
        box(x, y, x + 120, y + 80, white, edge)
        band = gold if k == 2 else (k * 11 + 20)
        for yy in range(y + 10, y + 40):
            for xx in range(x + 10, x + 110):
                rows[yy][xx] = band

    def write(line, left, top, scale, colour):
        advance = (5 + 1) * scale
        for i, ch in enumerate(line):
            for gy, bits in enumerate(GLYPHS[ch]):
                for gx, b in enumerate(bits):
                    if b != '#':
                        continue
                    for sy in range(scale):
                        for sx in range(scale):
                            for c, d in ((shadow, 1), (colour, 0)):
                                x = left + i * advance + gx * scale + sx + d
                                y = top + gy * scale + sy + d
                                if 0 <= x < width and 0 <= y < height:
                                    rows[y][x] = c

    write("STACKWRIGHT", 20, 20, 4, ink)
    write("PLAYER", 20, 60, 3, gold)
    return bmp_bytes(width, height, 8, table, rows)


def main():
    out = os.path.join('resources', 'BITMAP')
    if not os.path.isdir('resources'):
        sys.exit("run from the top of the tree")
    os.makedirs(out, exist_ok=True)
    arrows = [('#32753.bmp', scroll_arrow(False, False)), ('#32752.bmp', scroll_arrow(True, False)),
              ('#32743.bmp', scroll_arrow(False, True)), ('#32742.bmp', scroll_arrow(True, True))]
    for name, data in [('DOGGIE.bmp', doggie()), ('PLAYEREND.bmp', player_end())] + arrows:
        with open(os.path.join(out, name), 'wb') as f:
            f.write(data)
    draw_tool_pictures.write_all(bmp_bytes)
    dibs = os.path.join('resources', 'DIB')
    os.makedirs(dibs, exist_ok=True)
    with open(os.path.join(dibs, 'TITLE.bmp'), 'wb') as f:
        f.write(title())


if __name__ == '__main__':
    main()
