"""The Envelope Information window's toolbar strip, drawn pixel by pixel.

Imported by make_icons.py, which writes and checks the strip along with the
icons. Toolbar buttons are 19x18 and shown unscaled, where any anti-aliased
edge turns to mush, so every image is placed by hand from a few parts. Only
the sixteen classic colours are used: the toolbar loads the strip through a
colour map that turns black, grey, white and the silver background into the
user's 3D colours, and silver marks the transparent background, so it must
not appear inside an image.
"""

import struct

CELL_W = 19
CELL_H = 18
COUNT = 15
BACKGROUND = (192, 192, 192)

COLOURS = {
    'k': (0, 0, 0),
    'w': (255, 255, 255),
    'g': (128, 128, 128),
    'n': (0, 0, 128),
    'b': (0, 0, 255),
    'm': (128, 0, 0),
    'r': (255, 0, 0),
    'o': (128, 128, 0),
    'y': (255, 255, 0),
    'G': (0, 128, 0),
    'l': (0, 255, 0),
    't': (0, 128, 128),
    'c': (0, 255, 255),
}

# ---------------------------------------------------------------- parts
# '.' leaves what is underneath.

LETTER = (
    'kkkkkkk...',
    'kwwwwwkk..',
    'kwggwwkwk.',
    'kwwwwwkkkk',
    'kwggggggwk',
    'kwwwwwwwwk',
    'kwggggggwk',
    'kwwwwwwwwk',
    'kwggggggwk',
    'kwwwwwwwwk',
    'kwggggwwwk',
    'kwwwwwwwwk',
    'kkkkkkkkkk',
)

SHEET = (
    'kkkkkkkkk...',
    'kwwwwwwwkk..',
    'kwwwwwwwkwk.',
    'kwggggwwkkkk',
    'kwwwwwwwwwwk',
    'kwggggggggwk',
    'kwwwwwwwwwwk',
    'kwggggggggwk',
    'kwwwwwwwwwwk',
    'kwggggggggwk',
    'kwwwwwwwwwwk',
    'kwggggggggwk',
    'kwwwwwwwwwwk',
    'kwwwwwwwwwwk',
    'kkkkkkkkkkkk',
)

ENVELOPE = (
    'kkkkkkkkkkkkkkk',
    'kkwwwwwwwwwwwkk',
    'kwkwwwwwwwwwkwk',
    'kwwkwwwwwwwkwwk',
    'kwwwkwwwwwkwwwk',
    'kwwwwkwwwkwwwwk',
    'kwwwwwkwkwwwwwk',
    'kwwwwwwkwwwwwwk',
    'kwwwwwwwwwwwwwk',
    'kwwwwwwwwwwwwwk',
    'kkkkkkkkkkkkkkk',
)

RUN = (
    'k....',
    'kk...',
    'klk..',
    'kllk.',
    'klllk',
    'kllk.',
    'klk..',
    'kk...',
    'k....',
)

PENCIL = (
    '.........kk.',
    '........krrk',
    '.......krmk.',
    '......kkkk..',
    '.....kyok...',
    '....kyok....',
    '...kyok.....',
    '..kyok......',
    '.kwwk.......',
    '.kwk........',
    'kk..........',
)

# A door standing open into the dark, and the way out.
DOOR = (
    'kkkkkkkkkk',
    'kmkkkkkkgk',
    'kmmkkkkkgk',
    'kmmmkkkkgk',
    'kmmmmkkkgk',
    'kmmmmkkkgk',
    'kmmmmkkkgk',
    'kmmmmkkkgk',
    'kmmymkkkgk',
    'kmmmmkkkgk',
    'kmmmmkkkgk',
    'kmmmmkkkgk',
    'kmmmmkkkgk',
    'kmmmmkkkgk',
    'kmmmkkkkgk',
    'kmmkkkkkgk',
    'kkkkkkkkkk',
)

ARROW_RIGHT = (
    '....k...',
    '....kk..',
    'kkkkklk.',
    'klllllk.',
    'kllllllk',
    'klllllk.',
    'kkkkklk.',
    '....kk..',
    '....k...',
)

MAGNIFIER = (
    '..kkkk....',
    '.kwcccck..',
    'kwcccccck.',
    'kccccccck.',
    'kccccccck.',
    'kccccccck.',
    '.kcccccko.',
    '..kkkkkooo',
    '.......ooo',
    '........oo',
)

CROSS = (
    'rr.........rr',
    'rrr.......rrm',
    '.rrr.....rrm.',
    '..rrr...rrm..',
    '...rrr.rrm...',
    '....rrrrm....',
    '.....rrm.....',
    '....rrrrr....',
    '...rrm.rrr...',
    '..rrm...rrr..',
    '.rrm.....rrr.',
    'rrm.......rrr',
    'rm.........rr',
)

REPLY = (
    '...n.......',
    '..nn.......',
    '.nnn.......',
    'nnnnnnnnn..',
    'nnnnnnnnnn.',
    '.nnn....nnn',
    '..nn.....nn',
    '...n.....nn',
    '.........nn',
)

REPLY_ALL = (
    '...n...n......',
    '..nn..nn......',
    '.nnn.nnn......',
    'nnnnnnnnnnnn..',
    'nnnnnnnnnnnnn.',
    '.nnn.nnn...nnn',
    '..nn..nn....nn',
    '...n...n....nn',
    '............nn',
)

FORWARD = (
    '....n...',
    '....nn..',
    'nnnnnnn.',
    'nnnnnnnn',
    'nnnnnnn.',
    '....nn..',
    '....n...',
)

MENU = (
    'kkkkkkkkkkkkkk.',
    'kwwwwwwwwwwwwkg',
    'kwnwggggggwwwkg',
    'kwwwwwwwwwwwwkg',
    'knnnnnnnnnnnnkg',
    'knwnwwwwwwnnnkg',
    'knnnnnnnnnnnnkg',
    'kwwwwwwwwwwwwkg',
    'kwnwggggwwwwwkg',
    'kwwwwwwwwwwwwkg',
    'kwnwgggggggwwkg',
    'kwwwwwwwwwwwwkg',
    'kkkkkkkkkkkkkkg',
    '.gggggggggggggg',
)

QUESTION = (
    '..nnnnn..',
    '.nnnnnnn.',
    'nnn...nnn',
    'nn.....nn',
    '.......nn',
    '......nnn',
    '.....nnn.',
    '....nnn..',
    '....nn...',
    '....nn...',
    '.........',
    '....nn...',
    '....nn...',
)

PRINTER = (
    '....kkkkkkkkk....',
    '....kwwwwwwwk....',
    '....kwggggwwk....',
    '....kwwwwwwwk....',
    '..kkkkkkkkkkkkk..',
    '.kwwwwwwwwwwwwwk.',
    'kkkkkkkkkkkkkkkkk',
    'kwwwwwwwwwwwwGlwk',
    'kwwwwwwwwwwwwwwwk',
    'kgggggggggggggggk',
    'kgkkkkkkkkkkkkkgk',
    'kgkwwwwwwwwwwwkgk',
    'kkkwggggggggwkkkk',
    '...kwwwwwwwwwk...',
    '...kwggggggwwk...',
    '...kkkkkkkkkkk...',
)

# Lashes down: an eye shut, the letters put out of sight.
CLOSED_EYE = (
    'k...........k',
    'kk.........kk',
    '.kkk.....kkk.',
    '...kkkkkkk...',
    '..k..k.k..k..',
    '.k..k...k..k.',
)


def dilate(rows):
    """The part's shape grown by one pixel all round, for a background ring."""
    h, w = len(rows), len(rows[0])
    out = []
    for j in range(-1, h + 1):
        line = ''
        for i in range(-1, w + 1):
            near = any(0 <= j + dj < h and 0 <= i + di < len(rows[j + dj]) and
                       rows[j + dj][i + di] != '.'
                       for dj in (-1, 0, 1) for di in (-1, 0, 1))
            line += 'B' if near else '.'
        out.append(line)
    return out


class Cell:
    def __init__(self):
        self.px = [[BACKGROUND] * CELL_W for _ in range(CELL_H)]

    def paste(self, rows, x0, y0, ring=False):
        # A ring of background keeps a part from merging with the one under it.
        if ring:
            self.paste(dilate(rows), x0 - 1, y0 - 1)
        for j, row in enumerate(rows):
            for i, ch in enumerate(row):
                if ch == '.' or ch == ' ':
                    continue
                x, y = x0 + i, y0 + j
                if 0 <= x < CELL_W and 0 <= y < CELL_H:
                    self.px[y][x] = BACKGROUND if ch == 'B' else COLOURS[ch]
        return self


def run_mail():
    return Cell().paste(ENVELOPE, 0, 2).paste(RUN, 13, 8, ring=True)


def compose():
    return Cell().paste(SHEET, 1, 2).paste(PENCIL, 7, 0, ring=True)


def close():
    return Cell().paste(DOOR, 1, 0).paste(ARROW_RIGHT, 10, 8, ring=True)


def preview():
    return Cell().paste(LETTER, 1, 0).paste(MAGNIFIER, 7, 7, ring=True)


def delete():
    return Cell().paste(CROSS, 3, 2)


def reply():
    return Cell().paste(LETTER, 8, 4).paste(REPLY, 0, 1, ring=True)


def forward():
    return Cell().paste(LETTER, 1, 1).paste(FORWARD, 10, 9, ring=True)


def commands():
    return Cell().paste(MENU, 2, 2)


def help_():
    return Cell().paste(QUESTION, 5, 2)


def unused():
    return Cell()


def send():
    return Cell().paste(ENVELOPE, 0, 2).paste(FORWARD, 11, 10, ring=True)


def print_():
    return Cell().paste(PRINTER, 1, 1)


def reply_all():
    return Cell().paste(LETTER, 8, 4).paste(REPLY_ALL, 0, 1, ring=True)


def hide_all():
    return Cell().paste(LETTER, 1, 0).paste(CLOSED_EYE, 6, 9, ring=True)


# In button order; the window's code picks images by these positions.
IMAGES = (run_mail, compose, close, preview, delete, reply, forward, commands, help_,
          unused, unused, send, print_, reply_all, hide_all)
UNUSED = (9, 10)


def strip():
    """The whole strip as top-down rows of (r, g, b)."""
    cells = [make().px for make in IMAGES]
    return [sum((c[y] for c in cells), []) for y in range(CELL_H)]


def encode_bmp(rows):
    """24-bit, bottom-up, uncompressed: what LoadBitmap and the colour map expect."""
    h, w = len(rows), len(rows[0])
    stride = (w * 3 + 3) & ~3
    data = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        data += line + bytes(stride - len(line))
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    head = struct.pack('<2sIHHI', b'BM', 14 + len(info) + len(data), 0, 0, 14 + len(info))
    return head + info + bytes(data)


def decode_bmp(data):
    """Read the strip back the way the loader would; raises ValueError on anything odd."""
    magic, size, _, _, offset = struct.unpack_from('<2sIHHI', data, 0)
    (hsize, w, h, planes, bpp, comp, isize, _, _, used, _) = struct.unpack_from(
        '<IiiHHIIiiII', data, 14)
    if magic != b'BM' or size != len(data) or hsize != 40 or planes != 1:
        raise ValueError('bad bitmap header')
    if bpp != 24 or comp != 0 or used != 0 or h <= 0:
        raise ValueError('not a bottom-up uncompressed 24-bit bitmap')
    stride = (w * 3 + 3) & ~3
    if offset != 54 or offset + stride * h != len(data) or isize not in (0, stride * h):
        raise ValueError('bitmap size mismatch')
    rows = []
    for y in range(h):
        base = offset + (h - 1 - y) * stride
        rows.append([(data[base + 3 * x + 2], data[base + 3 * x + 1], data[base + 3 * x])
                     for x in range(w)])
    return rows


def verify(data):
    rows = decode_bmp(data)
    problems = []
    if (len(rows[0]), len(rows)) != (CELL_W * COUNT, CELL_H):
        problems.append('strip is %dx%d' % (len(rows[0]), len(rows)))
        return problems
    allowed = set(COLOURS.values())
    if BACKGROUND in allowed:
        problems.append('the background colour is also a drawing colour')
    for i in range(COUNT):
        px = [rows[y][i * CELL_W + x] for y in range(CELL_H) for x in range(CELL_W)]
        drawn = [p for p in px if p != BACKGROUND]
        if i in UNUSED:
            if drawn:
                problems.append('image %d should be empty' % i)
            continue
        if not drawn:
            problems.append('image %d is empty' % i)
        if not set(drawn) <= allowed:
            problems.append('image %d uses colours outside the classic set' % i)
    return problems
