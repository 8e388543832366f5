#!/usr/bin/env python3
"""Writes Pakbench's icons and toolbar strip from the character pictures below (run here)."""
import struct

COLORS = {
    'k': (0, 0, 0), 'y': (240, 200, 64), 'Y': (255, 232, 128), 'b': (48, 96, 200),
    'B': (128, 168, 240), 'g': (40, 150, 60), 'G': (120, 210, 120), 'w': (255, 255, 255),
    's': (128, 128, 128), 'r': (200, 40, 40), 'o': (150, 100, 40),
}

FOLDER = [
    "................",
    "................",
    ".kkkkk..........",
    "kYYYYYk.........",
    "kYYYYYYkkkkkkk..",
    "kyyyyyyyyyyyyyk.",
    "kyyyyyyyyyyyyyk.",
    "kyyyyyyyyyyyyyk.",
    "kyyyyyyyyyyyyyk.",
    "kyyyyyyyyyyyyyk.",
    "kyyyyyyyyyyyyyk.",
    "kyyyyyyyyyyyyyk.",
    "kyyyyyyyyyyyyyk.",
    "kkkkkkkkkkkkkkk.",
    "................",
    "................",
]
OPEN_FOLDER = [
    "................",
    "................",
    ".kkkkk..........",
    "kYYYYYk.........",
    "kYYYYYYkkkkkkk..",
    "kYkkkkkkkkkkkkkk",
    "kYkyyyyyyyyyyyyk",
    "kkyyyyyyyyyyyyk.",
    "kkyyyyyyyyyyyyk.",
    "kyyyyyyyyyyyyk..",
    "kyyyyyyyyyyyyk..",
    "kyyyyyyyyyyyk...",
    "kyyyyyyyyyyyk...",
    "kkkkkkkkkkkkk...",
    "................",
    "................",
]
PAGE = [
    "................",
    "..kkkkkkkk......",
    "..kwwwwwwkk.....",
    "..kwwwwwwkwk....",
    "..kwwwwwwkkkk...",
    "..kwsssswwwwk...",
    "..kwwwwwwwwwk...",
    "..kwsssssswwk...",
    "..kwwwwwwwwwk...",
    "..kwsssssswwk...",
    "..kwwwwwwwwwk...",
    "..kwsssssswwk...",
    "..kwwwwwwwwwk...",
    "..kkkkkkkkkkk...",
    "................",
    "................",
]
PROGRAM = [
    "................",
    ".kkkkkkkkkkkkkk.",
    ".kooooooooooook.",
    ".koBBBBBBBBBBok.",
    ".koBkkkkkkBBBok.",
    ".koBkBBBBBkBBok.",
    ".koBkBBBBBkBBok.",
    ".koBkkkkkkBBBok.",
    ".koBkBBBBBBBBok.",
    ".koBkBBBBBBBBok.",
    ".koBkBBBBBBBBok.",
    ".koBBBBBBBBBBok.",
    ".kooooooooooook.",
    ".kkkkkkkkkkkkkk.",
    "................",
    "................",
]


def recolor(picture, mapping):
    return [''.join(mapping.get(c, c) for c in row) for row in picture]


def icon_dib(picture):
    size = 16
    info = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 24, 0, 0, 0, 0, 0, 0)
    xor = b''
    andmask = b''
    for row in reversed(picture):
        xor += b''.join(bytes(reversed(COLORS.get(c, (0, 0, 0)))) for c in row)
        bits = 0
        for x, c in enumerate(row):
            if c == '.':
                bits |= 0x80000000 >> x
        andmask += struct.pack('>I', bits)
    return info + xor + andmask


def write_icon(name, picture):
    dib = icon_dib(picture)
    head = struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', 16, 16, 0, 0, 1, 24, len(dib), 22)
    open(name, 'wb').write(head + dib)


def write_strip(name, pictures, height=15):
    width = 16 * len(pictures)
    stride = (width * 3 + 3) & ~3
    rows = b''
    for y in reversed(range(height)):
        row = b''
        for p in pictures:
            row += b''.join(bytes(reversed(COLORS.get(c, (192, 192, 192)))) for c in p[y])
        rows += row + bytes(stride - len(row))
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    data = info + rows
    open(name, 'wb').write(b'BM' + struct.pack('<IHHI', 14 + len(data), 0, 0, 54) + data)


write_icon('program.ico', PROGRAM)
write_icon('folder.ico', FOLDER)
write_icon('folder_open.ico', OPEN_FOLDER)
write_icon('projects.ico', recolor(FOLDER, {'y': 'b', 'Y': 'B'}))
write_icon('projects_open.ico', recolor(OPEN_FOLDER, {'y': 'b', 'Y': 'B'}))
write_icon('configs.ico', recolor(FOLDER, {'y': 'g', 'Y': 'G'}))
write_icon('configs_open.ico', recolor(OPEN_FOLDER, {'y': 'g', 'Y': 'G'}))
write_icon('item.ico', PAGE)

CUT = [
    "................", ".k.......k......", ".k.......k......", "..k.....k.......",
    "..k.....k.......", "...k...k........", "....k.k.........", ".....k..........",
    "....k.k.........", "..rrr...rrr.....", ".r...r.r...r....", ".r...r.r...r....",
    "..rrr...rrr.....", "................", "................",
]
COPY = [
    "kkkkkk..........", "kwwwwk..........", "kwsswk..........", "kwwkkkkkk.......",
    "kwskwwwwwk......", "kwwkwsssswk.....", "kkkkwwwwwwk.....", "...kwsssswk.....",
    "...kwwwwwwk.....", "...kwsssswk.....", "...kwwwwwwk.....", "...kkkkkkkk.....",
    "................", "................", "................",
]
PASTE = [
    "....kkkk........", ".oookssk ooo....", ".ooookkkoooo....", ".oooooooooooo...",
    ".ooookkkkkkk....", ".ooookwwwwwk....", ".ooookwsssswk...", ".ooookwwwwwwk...",
    ".ooookwsssswk...", ".ooookwwwwwwk...", ".ooookwsssswk...", ".ooookwwwwwwk...",
    ".....kkkkkkkk...", "................", "................",
]
ABOUT = [
    "................", "......kkkk......", ".....kBBBBk.....", "....kBBkkBBk....",
    "....kBBkkBBk....", ".........kBBk...", "........kBBk....", ".......kBBk.....",
    ".......kBBk.....", "................", ".......kBBk.....", ".......kBBk.....",
    "................", "................", "................",
]
write_strip('toolbar.bmp', [OPEN_FOLDER[1:], CUT, COPY, PASTE, ABOUT])
