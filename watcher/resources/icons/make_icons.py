#!/usr/bin/env python3
"""Regenerates Tidewatch's .ico files from the vector drawings below, and the
Envelope Information window's toolbar strip from toolbar_art.py.

Run from anywhere:  python3 watcher/resources/icons/make_icons.py [--preview out.png]

Only the standard library is used so the icons can be rebuilt on any machine
with Python 3, and the output is byte-for-byte reproducible so regenerating
never produces a spurious diff.

The envelope body is painted in exactly RGB(192,192,192). At run time the
watcher recolours an icon by swapping that one colour for the user's choice,
so the drawing code below is careful never to produce that value anywhere
else, and never to shade or blend the body itself.
"""

import argparse
import math
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True  # no __pycache__ left among the resources
import toolbar_art  # noqa: E402  (beside this script, wherever it is run from)

OUT_DIR = os.path.dirname(os.path.abspath(__file__))

SILVER = (192, 192, 192)
SS = 8  # supersamples per axis; 64 per pixel keeps diagonals smooth at 16px

TRUE_COLOUR_SIZES = (16, 24, 32, 48)
# For 256-colour sessions (old remote desktop clients, some VMs) so Windows
# has a hand-made low-colour image to pick instead of reducing the 32-bit one.
PALETTE_SIZES = (16, 32)


def rgb(hex_str, alpha=1.0):
    h = hex_str.lstrip('#')
    return (int(h[0:2], 16), int(h[2:4], 16), int(h[4:6], 16), alpha)


OUTLINE = rgb('#303840')
FLAP = rgb('#56616c')
FLASH_OUTLINE = rgb('#d35400')
ORANGE = rgb('#ff7a00')
ORANGE_DEEP = rgb('#e85d00')
YELLOW = rgb('#ffd21a')
BLUE_DOT = rgb('#1e88ff')
REFRESH_BG = rgb('#1f6fd1')
PAUSE_BG = rgb('#474e57')
ERROR_RED = rgb('#e0262b')
ERROR_RIM = rgb('#a3161a')
WHITE = rgb('#ffffff')

CLEAR = 'clear'
BODY = 'body'


# ---------------------------------------------------------------- shapes
#
# A shape is (bbox, hit) where hit(x, y) says whether a sample point is
# inside. The bounding box lets the rasteriser skip shapes per pixel, which
# matters because everything runs in pure Python.

def rrect(x0, y0, x1, y1, r=0.0):
    def hit(x, y):
        if x < x0 or x > x1 or y < y0 or y > y1:
            return False
        dx = max(x0 + r - x, x - (x1 - r), 0.0)
        dy = max(y0 + r - y, y - (y1 - r), 0.0)
        return dx * dx + dy * dy <= r * r
    return ((x0, y0, x1, y1), hit)


def circle(cx, cy, r):
    rr = r * r

    def hit(x, y):
        dx = x - cx
        dy = y - cy
        return dx * dx + dy * dy <= rr
    return ((cx - r, cy - r, cx + r, cy + r), hit)


def segment(ax, ay, bx, by, w):
    """Stroke with round ends, so polylines join without notches."""
    hw2 = (w / 2.0) ** 2
    vx, vy = bx - ax, by - ay
    ll = vx * vx + vy * vy

    def hit(x, y):
        t = ((x - ax) * vx + (y - ay) * vy) / ll
        t = 0.0 if t < 0.0 else (1.0 if t > 1.0 else t)
        dx = x - (ax + t * vx)
        dy = y - (ay + t * vy)
        return dx * dx + dy * dy <= hw2
    h = w / 2.0
    return ((min(ax, bx) - h, min(ay, by) - h, max(ax, bx) + h, max(ay, by) + h), hit)


def polygon(pts):
    n = len(pts)

    def hit(x, y):
        inside = False
        j = n - 1
        for i in range(n):
            xi, yi = pts[i]
            xj, yj = pts[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                inside = not inside
            j = i
        return inside
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    return ((min(xs), min(ys), max(xs), max(ys)), hit)


def arc(cx, cy, r_in, r_out, a_from, a_to):
    """Annular sector; angles in degrees, clockwise on screen from 3 o'clock."""
    ri2, ro2 = r_in * r_in, r_out * r_out
    span = (a_to - a_from) % 360.0

    def hit(x, y):
        dx = x - cx
        dy = y - cy
        d2 = dx * dx + dy * dy
        if d2 < ri2 or d2 > ro2:
            return False
        a = math.degrees(math.atan2(dy, dx))
        return (a - a_from) % 360.0 <= span
    return ((cx - r_out, cy - r_out, cx + r_out, cy + r_out), hit)


def union(*shapes):
    boxes = [s[0] for s in shapes]
    hits = [s[1] for s in shapes]

    def hit(x, y):
        for h in hits:
            if h(x, y):
                return True
        return False
    return ((min(b[0] for b in boxes), min(b[1] for b in boxes),
             max(b[2] for b in boxes), max(b[3] for b in boxes)), hit)


def intersect(a, b):
    ha, hb = a[1], b[1]
    return (a[0], lambda x, y: ha(x, y) and hb(x, y))


def minus(a, b):
    ha, hb = a[1], b[1]
    return (a[0], lambda x, y: ha(x, y) and not hb(x, y))


# ---------------------------------------------------------------- raster

class Image:
    def __init__(self, size, pixels, body_mask):
        self.size = size
        self.pixels = pixels        # row-major, top-down, (r, g, b, a) bytes
        self.body_mask = body_mask  # True where the pixel is recolourable body


def render(size, layers):
    """Rasterise painter-ordered layers with box-filtered supersampling.

    Body samples are tracked separately from everything else: if body fill
    covers at least half of a pixel's painted area the pixel is written as
    exact silver (only its alpha follows coverage); otherwise it takes the
    blended colour of all its samples, nudged off the key if it happens to
    land on it. This keeps the outline crisp against the body and the body
    perfectly flat, and a recolour never leaves a silver fringe behind.
    """
    n = SS * SS
    offs = [(i + 0.5) / SS for i in range(SS)]
    pixels = []
    mask = []
    for py in range(size):
        row_layers = [l for l in layers if l[0][0][1] < py + 1 and l[0][0][3] > py]
        for px in range(size):
            active = [(l[0][1], l[1]) for l in row_layers
                      if l[0][0][0] < px + 1 and l[0][0][2] > px]
            if not active:
                pixels.append((0, 0, 0, 0))
                mask.append(False)
                continue
            sr = sg = sb = sa = 0.0   # premultiplied sums, non-body samples
            body = 0
            for oy in offs:
                y = py + oy
                for ox in offs:
                    x = px + ox
                    r = g = b = a = 0.0
                    is_body = False
                    for hit, paint in active:
                        if not hit(x, y):
                            continue
                        if paint is CLEAR:
                            r = g = b = a = 0.0
                            is_body = False
                        elif paint is BODY:
                            r, g, b, a = SILVER[0], SILVER[1], SILVER[2], 1.0
                            is_body = True
                        else:
                            pr, pg, pb, pa = paint
                            k = 1.0 - pa
                            r = pr * pa + r * k
                            g = pg * pa + g * k
                            b = pb * pa + b * k
                            a = pa + a * k
                            is_body = False
                    if is_body:
                        body += 1
                    else:
                        sr += r
                        sg += g
                        sb += b
                        sa += a
            cover = body + sa
            alpha = int(round(255.0 * cover / n))
            if cover <= 0.0 or alpha == 0:
                pixels.append((0, 0, 0, 0))
                mask.append(False)
            elif body >= sa:
                pixels.append((SILVER[0], SILVER[1], SILVER[2], alpha))
                mask.append(True)
            else:
                c = (int(round((sr + body * SILVER[0]) / cover)),
                     int(round((sg + body * SILVER[1]) / cover)),
                     int(round((sb + body * SILVER[2]) / cover)))
                pixels.append(avoid_key(c) + (alpha,))
                mask.append(False)
    return Image(size, pixels, mask)


def avoid_key(c):
    # A blend can in principle land exactly on the key; one step darker is
    # invisible but stops the recolour pass from touching it.
    if c == SILVER:
        return (191, 191, 191)
    return c


# ---------------------------------------------------------------- drawings

# Hand-tuned per size so that edges land on pixel boundaries: scaling one
# drawing would put the 16px outline on half pixels and smear it.
#   body:   outer rectangle of the envelope
#   stroke: outline width; radius: outer corner radius
#   flap:   V stroke width and the y of its apex
#   dot:    accent dot (cx, cy, r) for new mail; unread uses a smaller one
#   badge:  status badge disc in the bottom-right corner (cx, cy, r)
#   gap:    transparent ring cut around dots and badges
GEOMETRY = {
    16: dict(body=(0, 2, 16, 14), stroke=1, radius=1.5, flap=1.0, apex=10.0,
             dot=(12.5, 3.5, 3.5), flash=(12, 4, 4), unread=(13.5, 3.5, 2.5),
             badge=(11.5, 11.5, 4.5), gap=1.0),
    24: dict(body=(0, 3, 24, 21), stroke=2, radius=2.5, flap=1.25, apex=13.5,
             dot=(19, 5, 5), flash=(18.5, 5.5, 6.2), unread=(19.5, 4.5, 3.5),
             badge=(17, 17, 7), gap=1.0),
    32: dict(body=(0, 4, 32, 28), stroke=2, radius=3.0, flap=1.5, apex=18.0,
             dot=(25.5, 6.5, 6.5), flash=(24.5, 7.5, 8.2), unread=(26.5, 5.5, 4.5),
             badge=(23, 23, 9), gap=1.5),
    48: dict(body=(1, 7, 47, 41), stroke=3, radius=4.0, flap=2.0, apex=26.5,
             dot=(38.5, 9.5, 9.5), flash=(37, 11, 12), unread=(39.5, 8.5, 6.5),
             badge=(34.5, 34.5, 13.5), gap=2.0),
}


def envelope(g, outline=OUTLINE, fill=BODY):
    x0, y0, x1, y1 = g['body']
    t = g['stroke']
    r = g['radius']
    outer = rrect(x0, y0, x1, y1, r)
    inner = rrect(x0 + t, y0 + t, x1 - t, y1 - t, max(r - t, 0.0))
    cx = (x0 + x1) / 2.0
    # Aiming the V at the middle of the outline's corner makes it read as the
    # fold running into the edge rather than a line floating in the body.
    lx, rx, ty = x0 + t * 0.5, x1 - t * 0.5, y0 + t * 0.5
    fw = g['flap']
    # Clipped so the round ends cannot poke out past the rounded corners.
    v = intersect(union(segment(lx, ty, cx, g['apex'], fw),
                        segment(cx, g['apex'], rx, ty, fw)), inner)
    return [
        (outer, fill),
        (v, FLAP),
        (minus(outer, inner), outline),
    ]


def cutout(cx, cy, r, g):
    return (circle(cx, cy, r + g['gap']), CLEAR)


def dot_layers(g, key, colour):
    cx, cy, r = g[key]
    return [cutout(cx, cy, r, g), (circle(cx, cy, r), colour)]


def star(cx, cy, r_out, r_in, points, rot=-90.0):
    pts = []
    for i in range(points * 2):
        a = math.radians(rot + i * 180.0 / points)
        rr = r_out if i % 2 == 0 else r_in
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    return polygon(pts)


def flash_layers(g, size):
    cx, cy, r = g['flash']
    layers = [(circle(cx, cy, r + g['gap']), CLEAR)]
    if size == 16:
        # Star points turn to noise at this size; a ringed dot stays crisp and
        # the orange outline already carries the flash.
        return layers + [(circle(cx, cy, r), ORANGE_DEEP), (circle(cx, cy, r - 1), YELLOW)]
    return layers + [
        (star(cx, cy, r, r * 0.62, 8, -90.0 + 22.5 / 2), ORANGE_DEEP),
        (circle(cx, cy, r * 0.6), YELLOW),
    ]


def pixel_art(rows, x0, y0):
    squares = []
    for j, row in enumerate(rows):
        for i, ch in enumerate(row):
            if ch == '#':
                squares.append(rrect(x0 + i, y0 + j, x0 + i + 1, y0 + j + 1))
    return union(*squares)


# In a 9px badge any anti-aliased arc dissolves into blur, so the 16px
# arrow is placed pixel by pixel.
REFRESH_16 = (
    '..###..',
    '.#...#.',
    '#...###',
    '#....#.',
    '#......',
    '.#.....',
    '..###..',
)


def refresh_badge(g, size):
    cx, cy, r = g['badge']
    layers = [cutout(cx, cy, r, g), (circle(cx, cy, r), REFRESH_BG)]
    if size == 16:
        return layers + [(pixel_art(REFRESH_16, 8, 8), WHITE)]
    ring_out = r * 0.64
    ring_w = r * 0.27
    ring_in = ring_out - ring_w
    mid = (ring_in + ring_out) / 2.0
    head = ring_w * 1.45
    # Clockwise from just past six o'clock round to three, where the head
    # points down along the direction of travel.
    layers.append((arc(cx, cy, ring_in, ring_out, 110.0, 356.0), WHITE))
    layers.append((polygon([
        (cx + mid + head, cy - 0.3),
        (cx + mid, cy + head * 1.2),
        (cx + mid - head, cy - 0.3),
    ]), WHITE))
    return layers


def pause_badge(g, size):
    cx, cy, r = g['badge']
    bw, gap, h = {16: (1, 1, 5), 24: (2, 2, 6), 32: (2, 2, 8), 48: (3, 3, 12)}[size]
    left = cx - gap / 2.0 - bw
    right = cx + gap / 2.0
    top = cy - h / 2.0
    return [
        cutout(cx, cy, r, g),
        (circle(cx, cy, r), PAUSE_BG),
        (rrect(left, top, left + bw, top + h), WHITE),
        (rrect(right, top, right + bw, top + h), WHITE),
    ]


def error_badge(g, size):
    # The error state is overlaid on whichever envelope is showing, so this
    # is deliberately only the badge; its dark rim separates it from silver.
    cx, cy, r = g['badge']
    bw, bar_top, bar_bot, dot_top, dot_bot = {
        16: (1, 8, 12, 13, 14),
        24: (2, 11, 18, 20, 22),
        32: (2, 15, 24, 26, 28),
        48: (3, 24, 37, 40, 43),
    }[size]
    x = cx - bw / 2.0
    return [
        (circle(cx, cy, r), ERROR_RIM),
        (circle(cx, cy, r - (1.0 if size < 32 else 1.5)), ERROR_RED),
        (rrect(x, bar_top, x + bw, bar_bot), WHITE),
        (rrect(x, dot_top, x + bw, dot_bot), WHITE),
    ]


def error_geometry(size):
    # 55-60% of the icon, tucked into the bottom-right corner.
    d = {16: 9, 24: 14, 32: 18, 48: 27}[size]
    r = d / 2.0
    return dict(badge=(size - r, size - r, r))


def drawing(name, size):
    g = GEOMETRY[size]
    if name == 'error':
        return error_badge(error_geometry(size), size)
    if name == 'new_mail_flash':
        return envelope(g, FLASH_OUTLINE) + flash_layers(g, size)
    layers = envelope(g)
    if name == 'new_mail':
        layers += dot_layers(g, 'dot', ORANGE)
    elif name == 'unread':
        layers += dot_layers(g, 'unread', BLUE_DOT)
    elif name == 'checking':
        layers += refresh_badge(g, size)
    elif name == 'suspended':
        layers += pause_badge(g, size)
    return layers


ICONS = ('normal', 'small', 'new_mail', 'new_mail_flash', 'unread',
         'checking', 'suspended', 'error')


def draw_name(name):
    # The window's small icon is the same artwork; keeping a separate file
    # lets it diverge later without touching the resource script.
    return 'normal' if name == 'small' else name


# ---------------------------------------------------------------- page icons
#
# The settings sheets show these at 16px (tabs and tree) and 32px. They are
# drawn on a 16-unit grid and doubled for 32px, so an edge that sits on a
# pixel boundary at 16px sits on one at 32px as well; the small corner
# figures, which a curve would blur at 16px, are placed pixel by pixel there
# instead. They are never recoloured, but they reuse the silver envelope so
# the account pages look like the tray icon they configure.

PAGE_SIZES = (16, 32)


def scaled_rows(rows, x0, y0, u, ch):
    squares = []
    for j, row in enumerate(rows):
        for i, c in enumerate(row):
            if c == ch:
                squares.append(rrect((x0 + i) * u, (y0 + j) * u,
                                     (x0 + i + 1) * u, (y0 + j + 1) * u))
    return union(*squares)


def pixel_layers(rows, x0, y0, u, colours):
    return [(scaled_rows(rows, x0, y0, u, ch), paint)
            for ch, paint in colours if any(ch in r for r in rows)]


def small_envelope(x0, y0, x1, y1, u, fill=BODY):
    """Envelope in the tray icon's style, any size, on the 16-unit grid."""
    return envelope(dict(body=(x0 * u, y0 * u, x1 * u, y1 * u), stroke=u,
                         radius=1.0 * u, flap=1.0 * u,
                         apex=(y0 + (y1 - y0) * 0.62) * u), fill=fill)


def page_mailboxes(u):
    # Two accounts' envelopes, the front one covering the back one's fold.
    return (small_envelope(4, 1, 16, 10, u) +
            [(rrect(0, 5 * u, 13 * u, 15 * u, 1.0 * u), CLEAR)] +
            small_envelope(0, 6, 12, 15, u))


def page_schedule(u):
    cx, cy, r = 7.5 * u, 8.5 * u, 7.5 * u
    t = u
    layers = [(circle(cx, cy, r), OUTLINE), (circle(cx, cy, r - t), WHITE)]
    # Ticks at twelve, three, six and nine, one pixel in from the rim.
    for x0, y0, x1, y1 in ((7, 2, 8, 3), (7, 14, 8, 15), (2, 8, 3, 9), (12, 8, 13, 9)):
        layers.append((rrect(x0 * u, y0 * u, x1 * u, y1 * u), FLAP))
    layers.append((rrect(7 * u, 4 * u, 8 * u, 9 * u), OUTLINE))
    layers.append((rrect(7 * u, 8 * u, 11 * u, 9 * u), OUTLINE))
    return layers


BELL_HEIGHT = 11.0


def bell_profile(cx, top, bottom, u, inset):
    """Bell outline as a half-width per height: dome, waist, flared lip."""
    k = (bottom - top) / BELL_HEIGHT

    def half(f):
        # f is the height from the crown as a fraction of the whole bell.
        if f < 0.45:
            # Dome: a quarter ellipse from the crown down to the shoulders.
            d = f / 0.45
            return 2.0 + 2.6 * math.sqrt(max(0.0, 1.0 - (1.0 - d) ** 2))
        if f < 0.82:
            return 4.6 + (f - 0.45) / 0.37 * 0.9
        return 6.5
    y0 = (top + inset) * u
    y1 = (bottom - inset) * u

    def hit(x, y):
        if y < y0 or y > y1:
            return False
        w = (half((y / u - top) / (bottom - top)) * k - inset) * u
        return abs(x - cx * u) <= w
    w = 6.5 * k * u
    return ((cx * u - w, y0, cx * u + w, y1), hit)


def bell(cx, top, bottom, u, t=1.0):
    # Knob, body and clapper, each framed in the outline colour.
    k = (bottom - top) / BELL_HEIGHT
    knob = 1.0 * k
    clapper = 1.5 * k
    return [
        (rrect((cx - knob) * u, (top - knob) * u, (cx + knob) * u, (top + knob) * u,
               0.5 * knob * u), OUTLINE),
        (rrect((cx - clapper) * u, (bottom - knob) * u, (cx + clapper) * u,
               (bottom + 2 * knob) * u, clapper * u), OUTLINE),
        (bell_profile(cx, top, bottom, u, 0.0), OUTLINE),
        (bell_profile(cx, top, bottom, u, t), YELLOW),
    ]


def bell_gap(cx, top, bottom, u, g):
    """A transparent margin of g around bell(), so it stands clear of what is under it."""
    k = (bottom - top) / BELL_HEIGHT
    knob = 1.0 * k + g
    clapper = 1.5 * k + g
    return [(union(bell_profile(cx, top, bottom, u, -g),
                   rrect((cx - knob) * u, (top - knob) * u, (cx + knob) * u, (top + knob) * u),
                   rrect((cx - clapper) * u, (bottom - 1.0 * k) * u, (cx + clapper) * u,
                         (bottom + 2.0 * k + g) * u, clapper * u)), CLEAR)]


def page_notification(u):
    return bell(8, 2, 13, u)


# A 16px bell small enough to sit in a corner; a scaled curve would blur.
SMALL_BELL = (
    '...##...',
    '..#yy#..',
    '.#yyyy#.',
    '.#yyyy#.',
    '#yyyyyy#',
    '########',
    '...##...',
)


def page_custom_notifications(u):
    layers = [(rrect(0, 0, 12 * u, 15 * u, 0.5 * u), OUTLINE),
              (rrect(u, u, 11 * u, 14 * u), WHITE)]
    # One rule per line: a bullet and its text.
    for y in (3, 6, 9):
        layers.append((rrect(2 * u, y * u, 4 * u, (y + 1) * u), REFRESH_BG))
        layers.append((rrect(5 * u, y * u, 10 * u, (y + 1) * u), FLAP))
    if u == 1:
        return (layers + pixel_layers(dilate(SMALL_BELL), 7, 8, u, (('c', CLEAR),)) +
                pixel_layers(SMALL_BELL, 8, 9, u, (('#', OUTLINE), ('y', YELLOW))))
    return layers + bell_gap(12, 9.5, 15.0, u, 0.75) + bell(12, 9.5, 15.0, u, 0.5)


def gear(cx, cy, r_teeth, r_body, r_hole, tooth_w, teeth, inset):
    r_t = r_teeth - inset
    r_b = r_body - inset
    hw = tooth_w / 2.0 - inset
    parts = [circle(cx, cy, r_b)]
    for i in range(teeth):
        a = math.radians(i * 360.0 / teeth)
        ca, sa = math.cos(a), math.sin(a)
        # Tooth: a rectangle from the centre out to the tip, rotated.
        pts = [(0.0, -hw), (r_t, -hw), (r_t, hw), (0.0, hw)]
        parts.append(polygon([(cx + px * ca - py * sa, cy + px * sa + py * ca)
                              for px, py in pts]))
    shape = union(*parts)
    return minus(shape, circle(cx, cy, r_hole + inset))


def page_general(u):
    cx = cy = 8.0 * u
    args = (7.5 * u, 5.6 * u, 2.0 * u, 3.0 * u, 8)
    return [(gear(cx, cy, *args, inset=0.0), OUTLINE),
            (gear(cx, cy, *args, inset=1.0 * u), BODY)]


def screen(x0, y0, x1, y1, u):
    return [(rrect(x0 * u, y0 * u, x1 * u, y1 * u, 0.5 * u), OUTLINE),
            (rrect((x0 + 1) * u, (y0 + 1) * u, (x1 - 1) * u, (y1 - 1) * u), REFRESH_BG)]


def page_connection(u):
    # Three machines joined by a line: the path a check takes to a server.
    wires = [(rrect(7 * u, 5 * u, 9 * u, 9 * u), FLAP),
             (rrect(3 * u, 8 * u, 13 * u, 9 * u), FLAP),
             (rrect(3 * u, 8 * u, 4 * u, 10 * u), FLAP),
             (rrect(12 * u, 8 * u, 13 * u, 10 * u), FLAP)]
    return (wires + screen(4, 0, 12, 6, u) + screen(0, 10, 7, 16, u) +
            screen(9, 10, 16, 16, u))


def page_security(u):
    # Shackle two pixels thick so it survives at 16px.
    shackle = union(arc(8 * u, 6 * u, 2.0 * u, 4.0 * u, 180.0, 360.0),
                    rrect(4 * u, 6 * u, 6 * u, 8 * u),
                    rrect(10 * u, 6 * u, 12 * u, 8 * u))
    return [
        (shackle, FLAP),
        (rrect(2 * u, 7 * u, 14 * u, 16 * u, 1.0 * u), OUTLINE),
        (rrect(3 * u, 8 * u, 13 * u, 15 * u), YELLOW),
        (rrect(7 * u, 10 * u, 9 * u, 13 * u, 0.5 * u), OUTLINE),
    ]


def page_mouse_actions(u):
    x0, y0, x1, y1 = 3 * u, 1 * u, 14 * u, 16 * u
    r = 5.0 * u
    t = u
    inner = rrect(x0 + t, y0 + t, x1 - t, y1 - t, r - t)
    # The left button lit: a click is what these settings bind.
    left = intersect(inner, rrect(x0, y0, 8 * u, 7 * u))
    return [
        (rrect(x0, y0, x1, y1, r), OUTLINE),
        (inner, BODY),
        (left, REFRESH_BG),
        (rrect(8 * u, y0, 9 * u, 7 * u), OUTLINE),
        (rrect(x0, 7 * u, x1, 8 * u), OUTLINE),
    ]


PERSON_16 = (
    '..bbb..',
    '.bbbbb.',
    '..bbb..',
    '.......',
    '.bbbbb.',
    'bbbbbbb',
)


def dilate(rows):
    """The same pixel art grown by one pixel all round, for a clear ring."""
    h, w = len(rows), len(rows[0])
    out = []
    for j in range(-1, h + 1):
        line = ''
        for i in range(-1, w + 1):
            near = any(0 <= j + dj < h and 0 <= i + di < w and rows[j + dj][i + di] != '.'
                       for dj in (-1, 0, 1) for di in (-1, 0, 1))
            line += 'c' if near else '.'
        out.append(line)
    return out


def person(cx, head_cy, u, grow):
    head = circle(cx * u, head_cy * u, (1.9 + grow) * u)
    shoulders = intersect(circle(cx * u, (head_cy + 6.6) * u, (3.9 + grow) * u),
                          rrect((cx - 5) * u, (head_cy + 2.6 - grow) * u,
                                (cx + 5) * u, (head_cy + 5.5 + grow) * u))
    return union(head, shoulders)


def account_item(u):
    layers = small_envelope(0, 2, 16, 14, u)
    if u == 1:
        return (layers + pixel_layers(dilate(PERSON_16), 8, 9, u, (('c', CLEAR),)) +
                pixel_layers(PERSON_16, 9, 10, u, (('b', REFRESH_BG),)))
    return layers + [(person(12.5, 10.4, u, 0.75), CLEAR), (person(12.5, 10.4, u, 0.0), REFRESH_BG)]


def toward_centre(pts, k):
    """The polygon shrunk about its vertex mean, for a fill inside an outline."""
    mx = sum(x for x, _ in pts) / len(pts)
    my = sum(y for _, y in pts) / len(pts)
    return [(mx + (x - mx) * k, my + (y - my) * k) for x, y in pts]


def page_condition(u):
    # A funnel: only the messages that meet the conditions pass.
    outer = [(0.5, 1.5), (15.5, 1.5), (10, 8), (10, 15.5), (6, 13.5), (6, 8)]
    inner = [(3, 3), (13, 3), (8.7, 7.6), (8.7, 13.2), (7.3, 12.5), (7.3, 7.6)]
    return [(polygon([(x * u, y * u) for x, y in outer]), OUTLINE),
            (polygon([(x * u, y * u) for x, y in inner]), REFRESH_BG)]


def page_action(u):
    # A lightning bolt: what the rule does by itself.
    bolt = [(10, 0.5), (2, 9.5), (7.5, 9.5), (5.5, 15.5), (14, 6), (8.5, 6), (11.5, 0.5)]
    return [(polygon([(x * u, y * u) for x, y in bolt]), OUTLINE),
            (polygon([(x * u, y * u) for x, y in toward_centre(bolt, 0.72)]), YELLOW)]


PAGE_ICONS = {
    'page_mailboxes': page_mailboxes,
    'page_schedule': page_schedule,
    'page_notification': page_notification,
    'page_custom_notifications': page_custom_notifications,
    'page_general': page_general,
    'page_connection': page_connection,
    'page_security': page_security,
    'page_mouse_actions': page_mouse_actions,
    'page_condition': page_condition,
    'page_action': page_action,
    'account_item': account_item,
}


def page_drawing(name, size):
    return PAGE_ICONS[name](size // 16)


# ---------------------------------------------------------------- message icons
#
# One per row of the Envelope Information window's list, at 16px on a white
# list and 32px. They sit in a column with the Security page's padlock (a
# locked message), so they share its outline and 16-unit grid. The envelope
# is tinted rather than white so a previewed message's white letter stands
# out of it, and each state changes the silhouette, not just a detail, so
# the three tell apart at a glance.

PAPER = rgb('#f6e3a8')
PAPER_INSIDE = rgb('#d9bd6a')
LETTER_LINE = rgb('#5b86c4')
CLIP = rgb('#1f6fd1')


def message(u):
    return small_envelope(0, 3, 16, 14, u, fill=PAPER)


# A clip of one wire: the outer loop closed at the bottom, the inner one at
# the top, each end left open, as a real one looks from the front.
CLIP_16 = (
    '...#.',
    '..#.#',
    '#.#.#',
    '#.#.#',
    '#.#.#',
    '#.#.#',
    '#.#.#',
    '#...#',
    '#...#',
    '.###.',
)


def clip(u, grow):
    # Wire centre lines on the 16-unit grid: left, middle and right legs.
    w = 0.9 + 2.0 * grow
    lx, mx, rx = 9.75, 11.25, 12.75
    top, bottom, left_top, mid_bottom = 1.5, 8.5, 3.0, 7.0
    outer_r = (rx - lx) / 2.0
    inner_r = (rx - mx) / 2.0
    parts = [
        segment(lx * u, left_top * u, lx * u, bottom * u, w * u),
        segment(rx * u, top * u, rx * u, bottom * u, w * u),
        segment(mx * u, top * u, mx * u, mid_bottom * u, w * u),
        arc((lx + rx) / 2.0 * u, bottom * u, (outer_r - w / 2.0) * u,
            (outer_r + w / 2.0) * u, 0.0, 180.0),
        arc((mx + rx) / 2.0 * u, top * u, (inner_r - w / 2.0) * u,
            (inner_r + w / 2.0) * u, 180.0, 360.0),
    ]
    return union(*parts)


def message_attachments(u):
    layers = message(u)
    if u == 1:
        return (layers + pixel_layers(dilate(CLIP_16), 8, -1, u, (('c', CLEAR),)) +
                pixel_layers(CLIP_16, 9, 0, u, (('#', CLIP),)))
    return layers + [(clip(u, 0.6), CLEAR), (clip(u, 0.0), CLIP)]


def message_previewed(u):
    # Opened: the flap folded back, the letter drawn half out, and the front
    # pocket, whose V now shows the darker inside above it.
    x0, y0, x1, y1 = 0, 6, 16, 15
    flap = polygon([(x0 * u, y0 * u), (8 * u, 2.0 * u), (x1 * u, y0 * u)])
    flap_in = polygon([(2.2 * u, (y0 - 0.1) * u), (8 * u, 3.4 * u), (13.8 * u, (y0 - 0.1) * u)])
    back = rrect(x0 * u, y0 * u, x1 * u, y1 * u, 1.0 * u)
    back_in = rrect((x0 + 1) * u, (y0 + 1) * u, (x1 - 1) * u, (y1 - 1) * u)
    apex = 11.5
    pocket = polygon([(x0 * u, y0 * u), (8 * u, apex * u), (x1 * u, y0 * u),
                      (x1 * u, y1 * u), (x0 * u, y1 * u)])
    layers = [
        (flap, OUTLINE),
        (flap_in, PAPER_INSIDE),
        (back, OUTLINE),
        (back_in, PAPER_INSIDE),
        (rrect(3 * u, 1 * u, 13 * u, 12 * u), OUTLINE),
        (rrect(4 * u, 2 * u, 12 * u, 12 * u), WHITE),
    ]
    for y, x_end in ((3, 11), (5, 11), (7, 9)):
        layers.append((rrect(5 * u, y * u, x_end * u, (y + 1) * u), LETTER_LINE))
    layers += [
        (intersect(pocket, back_in), PAPER),
        (intersect(union(segment(0.5 * u, (y0 + 0.5) * u, 8 * u, apex * u, 1.0 * u),
                         segment(8 * u, apex * u, 15.5 * u, (y0 + 0.5) * u, 1.0 * u)),
                   back_in), OUTLINE),
        # Sides and bottom only: the top edge lies behind the letter.
        (minus(back, rrect((x0 + 1) * u, (y0 - 1) * u, (x1 - 1) * u, (y1 - 1) * u)), OUTLINE),
    ]
    return layers


MESSAGE_ICONS = {
    'message': message,
    'message_attachments': message_attachments,
    'message_previewed': message_previewed,
}


def message_drawing(name, size):
    return MESSAGE_ICONS[name](size // 16)


# ---------------------------------------------------------------- palette

def build_palette(pixels):
    """Pick <=255 colours for the opaque pixels of a palettised entry.

    Index 0 is kept black: masked-out pixels point at it so the XOR pass of a
    mask-based blit leaves the screen untouched. Silver is never merged with
    anything, otherwise the recolour key could spread or vanish.
    """
    # The drawings use far fewer colours than this, but if an edit ever
    # pushes past the limit, coarsen everything except the key until it fits.
    distinct = sorted(set(pixels))
    groups = {}
    for shift in range(0, 8):
        groups = {}
        for c in distinct:
            k = c if c == SILVER else (c[0] >> shift, c[1] >> shift, c[2] >> shift, shift)
            groups.setdefault(k, []).append(c)
        if len(groups) <= 255:
            break
    palette = [(0, 0, 0)]
    lookup = {}
    for key in sorted(groups):
        members = groups[key]
        c = tuple(int(round(sum(m[k] for m in members) / float(len(members))))
                  for k in range(3))
        if key != SILVER:
            c = avoid_key(c)
        if c == (0, 0, 0):
            idx = 0
        else:
            idx = len(palette)
            palette.append(c)
        for m in members:
            lookup[m] = idx
    while len(palette) < 256:
        palette.append((0, 0, 0))
    return palette, lookup


# ---------------------------------------------------------------- ICO

def row_bytes(width, bpp):
    return ((width * bpp + 31) // 32) * 4


def and_mask(size, transparent):
    out = bytearray()
    stride = row_bytes(size, 1)
    for y in range(size - 1, -1, -1):
        row = bytearray(stride)
        for x in range(size):
            if transparent[y * size + x]:
                row[x >> 3] |= 0x80 >> (x & 7)
        out += row
    return bytes(out)


def bitmap_header(size, bpp, image_bytes):
    return struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, bpp, 0,
                       image_bytes, 0, 0, 0, 0)


def encode_32(img):
    s = img.size
    xor = bytearray()
    for y in range(s - 1, -1, -1):
        for x in range(s):
            r, g, b, a = img.pixels[y * s + x]
            xor += bytes((b, g, r, a))
    mask = and_mask(s, [p[3] == 0 for p in img.pixels])
    return bitmap_header(s, 32, len(xor) + len(mask)) + bytes(xor) + mask


def to_palettised(img):
    """Threshold alpha at 50% and map to a palette: (palette, indices, opaque)."""
    opaque = [p[3] >= 128 for p in img.pixels]
    colours = [p[:3] for p, o in zip(img.pixels, opaque) if o]
    palette, lookup = build_palette(colours)
    idx = [lookup[p[:3]] if o else 0 for p, o in zip(img.pixels, opaque)]
    return palette, idx, opaque


def encode_8(img):
    s = img.size
    palette, idx, opaque = to_palettised(img)
    pal = b''.join(bytes((b, g, r, 0)) for r, g, b in palette)
    xor = bytearray()
    stride = row_bytes(s, 8)
    for y in range(s - 1, -1, -1):
        row = bytearray(stride)
        row[:s] = bytes(idx[y * s:(y + 1) * s])
        xor += row
    mask = and_mask(s, [not o for o in opaque])
    return bitmap_header(s, 8, len(xor) + len(mask)) + pal + bytes(xor) + mask


def entries_for(images):
    """(size, bpp, payload) in the order they are stored in the file."""
    out = []
    for s in TRUE_COLOUR_SIZES:
        if s not in images:
            continue
        out.append((s, 32, encode_32(images[s])))
        if s in PALETTE_SIZES:
            out.append((s, 8, encode_8(images[s])))
    return out


def build_ico(entries):
    head = struct.pack('<HHH', 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    dirents = b''
    blobs = b''
    for size, bpp, data in entries:
        dirents += struct.pack('<BBBBHHII', size % 256, size % 256, 0, 0, 1, bpp,
                               len(data), offset)
        offset += len(data)
        blobs += data
    return head + dirents + blobs


# ---------------------------------------------------------------- reading back

class BadIcon(Exception):
    pass


def check(ok, message):
    # Not assert: the checks must still run under python -O.
    if not ok:
        raise BadIcon(message)


def read_ico(data):
    """Parse an .ico the way the loader would; raises on any inconsistency."""
    reserved, kind, count = struct.unpack_from('<HHH', data, 0)
    check(reserved == 0 and kind == 1 and count > 0, 'bad ICONDIR')
    end_of_dir = 6 + 16 * count
    result = []
    spans = []
    for i in range(count):
        w, h, colours, res, planes, bpp, nbytes, offset = struct.unpack_from(
            '<BBBBHHII', data, 6 + 16 * i)
        w = w or 256
        h = h or 256
        check(res == 0 and planes == 1, 'bad ICONDIRENTRY %d' % i)
        check(colours == 0, 'colour count must be 0 for >=8bpp')
        check(offset >= end_of_dir and offset + nbytes <= len(data), 'entry outside file')
        spans.append((offset, offset + nbytes))
        blob = data[offset:offset + nbytes]
        check(blob[:8] != b'\x89PNG\r\n\x1a\n', 'unexpected PNG entry')
        (hsize, bw, bh, bplanes, bbpp, comp, isize, _, _, used, _) = struct.unpack_from(
            '<IiiHHIIiiII', blob, 0)
        check(hsize == 40 and bw == w and bh == 2 * h and bplanes == 1, 'bad header')
        check(bbpp == bpp and comp == 0, 'bit depth/compression mismatch')
        ncol = (used or 256) if bpp == 8 else 0
        pal_off = 40
        xor_off = pal_off + 4 * ncol
        xor_len = row_bytes(w, bpp) * h
        and_off = xor_off + xor_len
        and_len = row_bytes(w, 1) * h
        check(and_off + and_len == nbytes, 'size mismatch')
        check(isize in (0, xor_len + and_len), 'biSizeImage mismatch')
        pal = [tuple(blob[pal_off + 4 * k + c] for c in (2, 1, 0)) for k in range(ncol)]
        pixels = [None] * (w * h)
        masked = [False] * (w * h)
        for row in range(h):
            y = h - 1 - row
            xb = xor_off + row * row_bytes(w, bpp)
            ab = and_off + row * row_bytes(w, 1)
            for x in range(w):
                masked[y * w + x] = bool(blob[ab + (x >> 3)] & (0x80 >> (x & 7)))
                if bpp == 32:
                    b, g, r, a = blob[xb + 4 * x:xb + 4 * x + 4]
                    pixels[y * w + x] = (r, g, b, a)
                else:
                    pixels[y * w + x] = pal[blob[xb + x]] + (255,)
        result.append(dict(size=w, bpp=bpp, pixels=pixels, masked=masked, palette=pal))
    spans.sort()
    for (a0, a1), (b0, _) in zip(spans, spans[1:]):
        check(a1 <= b0, 'overlapping entries')
    return result


def verify(path, name, images):
    with open(path, 'rb') as f:
        entries = read_ico(f.read())
    got = sorted((e['size'], e['bpp']) for e in entries)
    want = sorted([(s, 32) for s in images] + [(s, 8) for s in PALETTE_SIZES if s in images])
    check(got == want, '%s: entries %r' % (name, got))
    for e in entries:
        img = images[e['size']]
        s = e['size']
        if e['bpp'] == 32:
            check(e['pixels'] == img.pixels, '%s %d: pixels differ' % (name, s))
            check(e['masked'] == [p[3] == 0 for p in img.pixels], '%s: AND mask' % name)
            check(all(p == (0, 0, 0, 0) for p, m in zip(e['pixels'], e['masked']) if m),
                  '%s %d: masked pixel with colour' % (name, s))
        else:
            check(e['masked'] == [p[3] < 128 for p in img.pixels], '%s: AND mask' % name)
            # Masked pixels must XOR with black or a mask blit would tint the screen.
            check(all(p[:3] == (0, 0, 0) for p, m in zip(e['pixels'], e['masked']) if m),
                  '%s %d/8: masked pixel with colour' % (name, s))
            check(e['palette'].count(SILVER) <= 1, '%s: silver twice in palette' % name)
        for i, (p, m) in enumerate(zip(e['pixels'], e['masked'])):
            if m:
                continue
            is_key = p[:3] == SILVER
            check(is_key == img.body_mask[i],
                  '%s %d/%d: pixel %d key=%s body=%s'
                  % (name, s, e['bpp'], i, is_key, img.body_mask[i]))
        if name == 'error':
            cx, cy, r = error_geometry(s)['badge']
            for i, (p, m) in enumerate(zip(e['pixels'], e['masked'])):
                x, y = i % s + 0.5, i // s + 0.5
                if math.hypot(x - cx, y - cy) > r + 0.75:
                    check(m and (e['bpp'] == 8 or p == (0, 0, 0, 0)),
                          'error badge leaks at %d,%d' % (x, y))
    return entries


# ---------------------------------------------------------------- preview

def write_png(path, width, height, rows):
    def chunk(tag, body):
        c = struct.pack('>I', len(body)) + tag + body
        return c + struct.pack('>I', zlib.crc32(tag + body) & 0xffffffff)
    raw = b''.join(b'\x00' + bytes(r) for r in rows)
    png = b'\x89PNG\r\n\x1a\n'
    png += chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(raw, 9))
    png += chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(png)


def recolour(pixels, colour):
    return [colour + (p[3],) if p[:3] == SILVER else p for p in pixels]


def over(under_px, top_px):
    out = []
    for u, t in zip(under_px, top_px):
        ta = t[3] / 255.0
        ua = u[3] / 255.0
        a = ta + ua * (1 - ta)
        if a == 0:
            out.append((0, 0, 0, 0))
            continue
        c = tuple(int(round((t[k] * ta + u[k] * ua * (1 - ta)) / a)) for k in range(3))
        out.append(c + (int(round(a * 255)),))
    return out


def write_preview(path, all_images, all_entries):
    scale = 4
    cell = 48 * scale + 16
    backgrounds = ((236, 236, 236), (32, 34, 38))
    # Columns: every 32-bit size, the palettised entries, two recoloured
    # variants (what the user sees after picking a colour) and the error
    # overlay composited on top, as the tray shows it.
    columns = []
    for s in TRUE_COLOUR_SIZES:
        columns.append(('32', s))
    for s in PALETTE_SIZES:
        columns.append(('8', s))
    columns += [('recolour', 16), ('recolour', 32), ('overlay', 16), ('overlay', 32)]
    # Page icons are only judged where the sheets show them, so their rows
    # also carry both sizes unscaled next to the enlarged entries.
    page_columns = [('32', 16), ('32', 32), ('8', 16), ('8', 32), ('actual', 16), ('actual', 32)]
    sheet_icons = [n for n in list(PAGE_ICONS) + list(MESSAGE_ICONS) if n in all_images]
    rows = list(ICONS) + sheet_icons
    width = cell * len(columns)
    icons_height = cell * len(rows) * len(backgrounds)
    # Below the icons: the message column as the list shows it (white, one
    # row per 18px, then enlarged) and the toolbar strip on its own grey.
    list_names = [n for n in ('message', 'message_attachments', 'message_previewed',
                              'page_security') if n in all_images]
    list_height = 16 + 18 * len(list_names) * scale + 16
    strip_rows = toolbar_art.strip()
    strip_height = 16 + len(strip_rows) * scale + 16 + len(strip_rows) + 16
    height = icons_height + list_height + strip_height
    canvas = [[0, 0, 0] * width for _ in range(height)]

    def put(ox, oy, size, pixels, bg, k=scale):
        for y in range(size):
            for x in range(size):
                r, g, b, a = pixels[y * size + x]
                f = a / 255.0
                c = [int(round(v * f + bv * (1 - f))) for v, bv in zip((r, g, b), bg)]
                for dy in range(k):
                    row = canvas[oy + y * k + dy]
                    for dx in range(k):
                        i = 3 * (ox + x * k + dx)
                        row[i:i + 3] = c

    for bi, bg in enumerate(backgrounds):
        for ii, name in enumerate(rows):
            oy0 = (bi * len(rows) + ii) * cell
            for y in range(oy0, oy0 + cell):
                canvas[y][:] = list(bg) * width
            for ci, (kind, s) in enumerate(page_columns if name in sheet_icons else columns):
                imgs = all_images[name]
                k = 1 if kind == 'actual' else scale
                if kind in ('32', 'actual'):
                    px = imgs[s].pixels
                elif kind == '8':
                    e = [e for e in all_entries[name] if e['size'] == s and e['bpp'] == 8][0]
                    px = [(0, 0, 0, 0) if m else p for p, m in zip(e['pixels'], e['masked'])]
                elif kind == 'recolour':
                    px = recolour(imgs[s].pixels, (214, 64, 52))
                else:
                    if name == 'error':
                        px = imgs[s].pixels
                    else:
                        px = over(imgs[s].pixels, all_images['error'][s].pixels)
                ox = ci * cell + (cell - s * k) // 2
                oy = oy0 + (cell - s * k) // 2
                put(ox, oy, s, px, bg, k)

    white = (255, 255, 255)
    top = icons_height
    for y in range(top, top + list_height):
        canvas[y][:] = list(white) * width
    for i, name in enumerate(list_names):
        px = all_images[name][16].pixels
        put(16, top + 16 + 18 * i, 16, px, white, 1)
        put(64, top + 16 + 18 * i * scale, 16, px, white)
        put(64 + 24 * scale, top + 16 + 18 * i * scale, 32, px_of(all_images[name], 32),
            white, scale // 2)

    top += list_height
    grey = toolbar_art.BACKGROUND
    for y in range(top, top + strip_height):
        canvas[y][:] = list(grey) * width
    for y, row in enumerate(strip_rows):
        for x, c in enumerate(row):
            for dy in range(scale):
                line = canvas[top + 16 + y * scale + dy]
                for dx in range(scale):
                    i = 3 * (16 + x * scale + dx)
                    line[i:i + 3] = c
            i = 3 * (16 + x)
            canvas[top + 16 + len(strip_rows) * scale + 16 + y][i:i + 3] = c
    # Thin marks between the enlarged images, in a colour the strip never uses.
    for k in range(1, toolbar_art.COUNT):
        x = 16 + k * toolbar_art.CELL_W * scale
        for y in range(top + 8, top + 12):
            canvas[y][3 * x:3 * x + 3] = [255, 0, 255]
    write_png(path, width, height, canvas)


def px_of(images, size):
    return images[size].pixels


# ---------------------------------------------------------------- toolbar

def write_toolbar():
    rows = toolbar_art.strip()
    path = os.path.join(OUT_DIR, 'envelope_toolbar.bmp')
    with open(path, 'wb') as f:
        f.write(toolbar_art.encode_bmp(rows))
    with open(path, 'rb') as f:
        data = f.read()
    try:
        problems = toolbar_art.verify(data)
        check(toolbar_art.decode_bmp(data) == rows, 'envelope_toolbar.bmp: pixels differ')
    except ValueError as e:
        problems = [str(e)]
    check(not problems, 'envelope_toolbar.bmp: ' + '; '.join(problems))
    print('%-29s ok  %d images of %dx%d' % ('envelope_toolbar.bmp', toolbar_art.COUNT,
                                           toolbar_art.CELL_W, toolbar_art.CELL_H))


# ---------------------------------------------------------------- main

def main(argv):
    parser = argparse.ArgumentParser(description='Regenerate the .ico files.')
    parser.add_argument('--preview', metavar='PNG',
                        help='also write a 4x contact sheet of every entry')
    preview = parser.parse_args(argv).preview
    all_images = {}
    all_entries = {}
    jobs = [(name, TRUE_COLOUR_SIZES, lambda n, s: drawing(draw_name(n), s)) for name in ICONS]
    jobs += [(name, PAGE_SIZES, page_drawing) for name in PAGE_ICONS]
    jobs += [(name, PAGE_SIZES, message_drawing) for name in MESSAGE_ICONS]
    for name, sizes, draw in jobs:
        images = {s: render(s, draw(name, s)) for s in sizes}
        path = os.path.join(OUT_DIR, name + '.ico')
        with open(path, 'wb') as f:
            f.write(build_ico(entries_for(images)))
        all_images[name] = images
        all_entries[name] = verify(path, name, images)
        body = [100.0 * sum(images[s].body_mask) / (s * s) for s in sizes]
        print('%-29s ok  body %s' % (name + '.ico', ' '.join('%2.0f%%' % b for b in body)))
        if name in PAGE_ICONS or name in MESSAGE_ICONS:
            continue
        if name != 'error':
            check(min(body) > 25, '%s: recolourable area too small' % name)
        else:
            check(max(body) == 0, 'error: badge must not contain the key')
    write_toolbar()
    if preview:
        write_preview(preview, all_images, all_entries)
        print('preview written to', preview)


if __name__ == '__main__':
    main(sys.argv[1:])
