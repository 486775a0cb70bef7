#!/usr/bin/python3
# Draws the program's named pictures (tree images, mapping states, form decorations, media-player
# and data-navigator glyphs, Palm alert icons, pictures of non-visual components) into NAME.png
# beside this script. Every picture is drawn here from simple shapes and a small pixel font; run
# it again (/usr/bin/python3 make_pictures.py) after changing a drawing, and commit the PNG files.
# Only the standard library is used; the output is the same bytes on every run.
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# ---- colours (red, green, blue, alpha) ----------------------------------------------------------
CLEAR = (0, 0, 0, 0)
BLACK = (0, 0, 0, 255)
DARK = (64, 64, 64, 255)
GREY = (128, 128, 128, 255)
LIGHT = (192, 192, 192, 255)
FACE = (224, 223, 227, 255)
WHITE = (255, 255, 255, 255)
NAVY = (0, 0, 128, 255)
BLUE = (40, 90, 200, 255)
SKY = (150, 200, 245, 255)
RED = (200, 30, 30, 255)
DARKRED = (130, 0, 0, 255)
GREEN = (30, 150, 40, 255)
DARKGREEN = (0, 100, 0, 255)
LIME = (170, 225, 120, 255)
YELLOW = (250, 210, 60, 255)
GOLD = (205, 160, 30, 255)
BROWN = (140, 90, 30, 255)
ORANGE = (235, 130, 20, 255)
PURPLE = (110, 50, 160, 255)
TEAL = (0, 128, 128, 255)
FOLDER = (245, 205, 95, 255)
FOLDER_LIGHT = (252, 228, 150, 255)
FOLDER_EDGE = (160, 115, 25, 255)

# ---- a 3 by 5 pixel font -------------------------------------------------------------------------
FONT = {
    'A': ['.#.', '#.#', '###', '#.#', '#.#'], 'B': ['##.', '#.#', '##.', '#.#', '##.'],
    'C': ['.##', '#..', '#..', '#..', '.##'], 'D': ['##.', '#.#', '#.#', '#.#', '##.'],
    'E': ['###', '#..', '##.', '#..', '###'], 'F': ['###', '#..', '##.', '#..', '#..'],
    'I': ['###', '.#.', '.#.', '.#.', '###'], 'J': ['..#', '..#', '..#', '#.#', '.#.'],
    'K': ['#.#', '#.#', '##.', '#.#', '#.#'], 'L': ['#..', '#..', '#..', '#..', '###'],
    'M': ['#.#', '###', '###', '#.#', '#.#'], 'N': ['##.', '#.#', '#.#', '#.#', '#.#'],
    'P': ['##.', '#.#', '##.', '#..', '#..'], 'R': ['##.', '#.#', '##.', '#.#', '#.#'],
    'S': ['.##', '#..', '.#.', '..#', '##.'], 'T': ['###', '.#.', '.#.', '.#.', '.#.'],
    'V': ['#.#', '#.#', '#.#', '#.#', '.#.'], 'X': ['#.#', '#.#', '.#.', '#.#', '#.#'],
    'Q': ['.#.', '#.#', '#.#', '##.', '.##'], 'G': ['.##', '#..', '#.#', '#.#', '.##'],
    '0': ['###', '#.#', '#.#', '#.#', '###'], '1': ['.#.', '##.', '.#.', '.#.', '###'],
    '+': ['...', '.#.', '###', '.#.', '...'], '#': ['#.#', '###', '#.#', '###', '#.#'],
    '.': ['...', '...', '...', '...', '.#.'], '<': ['..#', '.#.', '#..', '.#.', '..#'],
    '>': ['#..', '.#.', '..#', '.#.', '#..'], '/': ['..#', '..#', '.#.', '#..', '#..'],
    '{': ['.##', '.#.', '#..', '.#.', '.##'], '}': ['##.', '.#.', '..#', '.#.', '##.'],
    '[': ['##.', '#..', '#..', '#..', '##.'], ']': ['.##', '..#', '..#', '..#', '.##'],
    '?': ['##.', '..#', '.#.', '...', '.#.'], '!': ['.#.', '.#.', '.#.', '...', '.#.'],
    'i': ['.#.', '...', '##.', '.#.', '###'], ' ': ['...', '...', '...', '...', '...'],
}


class Canvas:
    def __init__(self, width, height, fill=CLEAR):
        self.w, self.h = width, height
        self.p = [[fill] * width for _ in range(height)]

    def px(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.p[y][x] = c

    def get(self, x, y):
        return self.p[y][x]

    def rect(self, x0, y0, x1, y1, c):  # filled, corners inclusive
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.px(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.px(x, y0, c)
            self.px(x, y1, c)
        for y in range(y0, y1 + 1):
            self.px(x0, y, c)
            self.px(x1, y, c)

    def box(self, x0, y0, x1, y1, fill, edge):
        self.rect(x0, y0, x1, y1, fill)
        self.frame(x0, y0, x1, y1, edge)

    def line(self, x0, y0, x1, y1, c):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.px(x0, y0, c)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def poly(self, points, c, edge=None):
        # Pixels whose centres lie inside the polygon (even-odd), then the outline.
        for y in range(self.h):
            cy = y + 0.5
            xs = []
            for i, (ax, ay) in enumerate(points):
                bx, by = points[(i + 1) % len(points)]
                if (ay <= cy < by) or (by <= cy < ay):
                    xs.append(ax + (cy - ay) * (bx - ax) / (by - ay))
            xs.sort()
            for a, b in zip(xs[0::2], xs[1::2]):
                for x in range(self.w):
                    if a <= x + 0.5 <= b:
                        self.px(x, y, c)
        if edge:
            for i, (ax, ay) in enumerate(points):
                bx, by = points[(i + 1) % len(points)]
                self.line(round(ax), round(ay), round(bx), round(by), edge)

    def disc(self, cx, cy, r, c, edge=None):
        for y in range(self.h):
            for x in range(self.w):
                d = (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2
                if d <= r * r:
                    self.px(x, y, edge if edge and d > (r - 1) ** 2 else c)

    def text(self, x, y, s, c, scale=1):
        for ch in s:
            for row, bits in enumerate(FONT[ch]):
                for col, bit in enumerate(bits):
                    if bit == '#':
                        self.rect(x + col * scale, y + row * scale, x + col * scale + scale - 1,
                                  y + row * scale + scale - 1, c)
            x += 4 * scale

    def paste(self, other, x, y):
        for yy in range(other.h):
            for xx in range(other.w):
                c = other.p[yy][xx]
                if c[3]:
                    self.px(x + xx, y + yy, c)

    def scaled(self, factor):
        out = Canvas(self.w * factor, self.h * factor)
        for y in range(out.h):
            for x in range(out.w):
                out.p[y][x] = self.p[y // factor][x // factor]
        return out

    def recoloured(self, colour):
        out = Canvas(self.w, self.h)
        for y in range(self.h):
            for x in range(self.w):
                if self.p[y][x][3]:
                    out.p[y][x] = colour
        return out

    def png(self):
        raw = b''.join(b'\0' + b''.join(bytes(c) for c in row) for row in self.p)
        def chunk(kind, data):
            return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
        return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', self.w, self.h, 8, 6, 0, 0, 0)) +
                chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def text_width(s):
    return 4 * len(s) - 1


PICTURES = {}


def picture(*names):
    def add(draw):
        for name in names:
            PICTURES[name] = draw
        return draw
    return add


# ---- tree images ---------------------------------------------------------------------------------

def page(band=None, label='', ink=WHITE):
    """A sheet with a folded corner; a coloured band with a short label across its lower half."""
    c = Canvas(16, 16)
    c.poly([(2, 0), (10, 0), (14, 4), (14, 16), (2, 16)], WHITE)
    c.line(2, 0, 9, 0, GREY)
    c.line(2, 0, 2, 15, GREY)
    c.line(2, 15, 13, 15, GREY)
    c.line(13, 4, 13, 15, GREY)
    c.line(9, 0, 13, 4, GREY)
    c.line(9, 0, 9, 4, GREY)
    c.line(9, 4, 13, 4, GREY)
    if band:
        c.rect(1, 8, 14, 14, band)
        c.text(8 - (text_width(label) + 1) // 2, 9, label, ink)
    return c


def lines(c, x0, x1, ys, colour=LIGHT):
    for y in ys:
        c.line(x0, y, x1, y, colour)


@picture('Document')
def document():
    c = Canvas(16, 16)
    c.box(4, 0, 14, 12, WHITE, GREY)
    c.box(1, 3, 11, 15, WHITE, DARK)
    c.rect(2, 4, 10, 6, NAVY)
    lines(c, 3, 9, [9, 11, 13], GREY)
    return c


def folder(open_):
    c = Canvas(16, 16)
    c.poly([(1, 3), (6, 3), (7, 5), (14, 5), (14, 14), (1, 14)], FOLDER, FOLDER_EDGE)
    if open_:
        c.poly([(3, 8), (15, 8), (13, 14), (1, 14)], FOLDER_LIGHT, FOLDER_EDGE)
    else:
        c.line(2, 6, 13, 6, FOLDER_LIGHT)
    return c


@picture('FolderClose')
def folder_close():
    return folder(False)


@picture('FolderOpen')
def folder_open():
    return folder(True)


@picture('Accelerator')
def accelerator():
    c = Canvas(16, 16)
    c.box(1, 1, 14, 14, FACE, GREY)
    c.line(2, 13, 13, 13, DARK)
    c.line(13, 2, 13, 13, DARK)
    c.line(2, 2, 12, 2, WHITE)
    c.line(2, 2, 2, 12, WHITE)
    c.text(5, 3, 'K', BLACK, 2)
    return c


def landscape(c, x0, y0, x1, y1):
    c.box(x0, y0, x1, y1, SKY, DARK)
    c.disc(x1 - 3.5, y0 + 3.5, 1.8, YELLOW)
    c.poly([(x0 + 1, y1), (x0 + 5, y1 - 6), (x0 + 8, y1 - 3), (x0 + 10, y1 - 5), (x1, y1 - 1), (x1, y1)],
           GREEN)


@picture('Bitmap', 'Image')
def bitmap():
    c = Canvas(16, 16)
    landscape(c, 1, 2, 14, 13)
    return c


@picture('Cursor')
def cursor():
    c = Canvas(16, 16)
    c.poly([(4, 1), (4, 13), (7, 10), (9, 15), (11, 14), (9, 9.5), (13, 9.5)], WHITE, BLACK)
    return c


@picture('Custom')
def custom():
    c = page()
    c.text(4, 3, '01', DARK)
    c.text(4, 9, '10', DARK)
    return c


def window(c, x0, y0, x1, y1, title=NAVY):
    c.box(x0, y0, x1, y1, FACE, DARK)
    c.rect(x0 + 1, y0 + 1, x1 - 1, y0 + 3, title)
    c.rect(x1 - 3, y0 + 2, x1 - 2, y0 + 2, WHITE)


@picture('Form')
def form():
    c = Canvas(16, 16)
    window(c, 0, 1, 15, 14)
    c.box(2, 7, 8, 9, WHITE, GREY)
    c.box(10, 10, 13, 12, FACE, DARK)
    return c


def inherited_badge(c, x, y):
    # A small arrow coming down from the ancestor.
    c.box(x, y, x + 6, y + 6, WHITE, DARKGREEN)
    c.line(x + 3, y + 1, x + 3, y + 5, GREEN)
    c.line(x + 1, y + 3, x + 3, y + 5, GREEN)
    c.line(x + 5, y + 3, x + 3, y + 5, GREEN)


@picture('FormInherited', 'InheritedForm')
def form_inherited():
    c = form()
    inherited_badge(c, 9, 9)
    return c


@picture('Menu')
def menu():
    c = Canvas(16, 16)
    c.rect(0, 1, 15, 3, FACE)
    c.rect(1, 1, 5, 3, NAVY)
    c.box(1, 4, 13, 14, WHITE, DARK)
    lines(c, 3, 10, [6, 12], GREY)
    c.rect(2, 8, 12, 10, BLUE)
    c.line(3, 9, 10, 9, WHITE)
    return c


@picture('Icon', 'IconPicture')
def icon():
    c = Canvas(16, 16)
    c.box(1, 1, 14, 14, WHITE, GREY)
    c.poly([(7.5, 3), (9.2, 6.4), (12.5, 6.8), (10, 9.2), (10.8, 12.6), (7.5, 11), (4.2, 12.6), (5, 9.2),
            (2.5, 6.8), (5.8, 6.4)], YELLOW, GOLD)
    return c


@picture('String')
def string():
    c = Canvas(16, 16)
    c.box(0, 3, 15, 12, WHITE, GREY)
    c.text(2, 5, 'AB', NAVY)
    c.line(11, 5, 11, 10, BLACK)
    c.line(10, 5, 12, 5, BLACK)
    c.line(10, 10, 12, 10, BLACK)
    return c


@picture('StringTable')
def string_table():
    c = Canvas(16, 16)
    c.box(0, 1, 15, 14, WHITE, GREY)
    c.rect(1, 2, 14, 4, NAVY)
    for y in (7, 10):
        c.line(1, y + 1, 14, y + 1, LIGHT)
    c.line(5, 5, 5, 13, LIGHT)
    lines(c, 7, 12, [6, 9, 12], DARK)
    lines(c, 2, 3, [6, 9, 12], DARK)
    return c


@picture('Version1')
def version():
    c = Canvas(16, 16)
    c.disc(8, 8, 7, BLUE, NAVY)
    c.rect(7, 3, 8, 4, WHITE)
    c.rect(7, 6, 8, 12, WHITE)
    c.rect(6, 6, 6, 6, WHITE)
    c.rect(6, 12, 9, 12, WHITE)
    return c


@picture('LowPriority')
def low_priority():
    c = Canvas(9, 16)
    c.poly([(3, 2), (6, 2), (6, 8), (8.5, 8), (4.5, 14), (0.5, 8), (3, 8)], BLUE, NAVY)
    return c


@picture('HighPriority')
def high_priority():
    c = Canvas(9, 16)
    c.poly([(4.5, 1), (8.5, 7), (6, 7), (6, 13), (3, 13), (3, 7), (0.5, 7)], RED, DARKRED)
    return c


@picture('Database')
def database():
    body = Canvas(16, 16)
    body.poly([(2, 3), (14, 3), (14, 12.5), (12, 14), (4, 14), (2, 12.5)], BLUE, NAVY)
    body.line(3, 8, 5, 9, SKY)
    body.line(5, 9, 11, 9, SKY)
    body.line(11, 9, 13, 8, SKY)
    top = Canvas(16, 16)
    top.poly([(2, 3), (4, 1.5), (12, 1.5), (14, 3), (12, 4.5), (4, 4.5)], SKY, NAVY)
    body.paste(top, 0, 0)
    return body


def grid(c, highlight_column=None):
    c.box(0, 2, 15, 13, WHITE, DARK)
    c.rect(1, 3, 14, 4, NAVY)
    if highlight_column is not None:
        c.rect(highlight_column * 5 + 1, 5, highlight_column * 5 + 4, 12, YELLOW)
    for x in (5, 10):
        c.line(x, 5, x, 12, GREY)
    for y in (8, 11):
        c.line(1, y, 14, y, GREY)


@picture('Table')
def table():
    c = Canvas(16, 16)
    grid(c)
    return c


@picture('Field')
def field():
    c = Canvas(16, 16)
    grid(c, 1)
    return c


@picture('Ini')
def ini():
    c = page(TEAL, 'INI')
    lines(c, 4, 8, [3, 5], GREY)
    return c


@picture('Key')
def key():
    c = Canvas(16, 16)
    c.disc(4.5, 8, 3.5, GOLD, BROWN)
    c.disc(4.5, 8, 1.3, CLEAR)
    c.rect(8, 7, 15, 9, GOLD)
    c.line(8, 7, 15, 7, BROWN)
    c.line(8, 9, 15, 9, BROWN)
    c.rect(12, 10, 12, 11, BROWN)
    c.rect(14, 10, 14, 12, BROWN)
    return c


@picture('Import')
def import_():
    c = page()
    lines(c, 4, 11, [3, 5, 7], LIGHT)
    c.poly([(0, 9), (5, 9), (5, 7), (9, 11), (5, 15), (5, 13), (0, 13)], GREEN, DARKGREEN)
    return c


@picture('Node')
def node():
    c = Canvas(16, 16)
    c.box(3, 3, 12, 12, WHITE, GREY)
    c.rect(5, 5, 10, 10, BLUE)
    return c


@picture('Source')
def source():
    c = page()
    c.text(4, 5, '{}', NAVY)
    lines(c, 4, 11, [11, 13], GREY)
    return c


# Target kinds: a sheet in the kind's colour with a short label.
LABELLED_PAGES = {
    'Xml': (ORANGE, 'XML'),
    'Xliff': (PURPLE, 'XLF'),
    'Java': (BROWN, 'JV'),
    'JBuilder': (ORANGE, 'JB'),
    'Net': (PURPLE, 'NET'),
    'VisulStudioNet': (PURPLE, 'VS'),
    'CSharpBuilder': (TEAL, 'C#'),
    'Delphi': (RED, 'PAS'),
    'CBuilder': (DARKRED, 'C++'),
    'VisualCpp': (BLUE, 'C++'),
    'VisualBasic': (GREEN, 'VB'),
    'EmbeddedVisualBasic': (DARKGREEN, 'EVB'),
    'MobileVb': (TEAL, 'MVB'),
    'ReportBuilder': (NAVY, 'RB'),
}
for _name, (_band, _label) in LABELLED_PAGES.items():
    PICTURES[_name] = (lambda b, t: lambda: page(b, t))(_band, _label)


@picture('Palm')
def palm():
    c = Canvas(16, 16)
    c.box(2, 0, 13, 15, DARK, BLACK)
    c.box(4, 2, 11, 10, LIME, BLACK)
    lines(c, 5, 9, [4, 6, 8], DARKGREEN)
    for x in (4, 7, 10):
        c.rect(x, 12, x + 1, 13, LIGHT)
    return c


@picture('Symbian')
def symbian():
    c = Canvas(16, 16)
    c.box(4, 0, 11, 15, GREY, BLACK)
    c.box(5, 2, 10, 6, SKY, NAVY)
    for y in (8, 10, 12):
        for x in (5, 7, 9):
            c.rect(x, y, x + 1, y, WHITE)
    return c


# ---- component mappings ----------------------------------------------------------------------------

def mapping(colour, edge):
    c = Canvas(16, 16)
    c.box(0, 1, 5, 6, WHITE, GREY)
    c.box(10, 9, 15, 14, colour, edge)
    c.line(3, 7, 3, 11, edge)
    c.line(3, 11, 9, 11, edge)
    c.line(7, 9, 9, 11, edge)
    c.line(7, 13, 9, 11, edge)
    return c


@picture('AutoMapping')
def auto_mapping():
    return mapping(LIME, DARKGREEN)


@picture('CustomMapping')
def custom_mapping():
    return mapping(SKY, NAVY)


@picture('ModifiedMapping')
def modified_mapping():
    return mapping(YELLOW, BROWN)


@picture('UnusedMapping')
def unused_mapping():
    return mapping(LIGHT, GREY)


# ---- form decorations --------------------------------------------------------------------------

@picture('Inherited')
def inherited_mark():
    c = Canvas(7, 7)
    inherited_badge(c, 0, 0)
    return c


# ---- sort marks of the grid's column headers: 7 by 4 triangles --------------------------------------

def sort_mark(up):
    c = Canvas(7, 4)
    for row in range(4):
        y = 3 - row if up else row
        c.line(row, y, 6 - row, y, DARK)
    return c


@picture('Asc')
def sort_ascending():
    return sort_mark(True)


@picture('Desc')
def sort_descending():
    return sort_mark(False)


# ---- media player buttons: 11 by 9 glyphs ----------------------------------------------------------

def media_glyph(name, ink):
    c = Canvas(11, 9)
    if name == 'MPPLAY':
        c.poly([(3, 0), (9, 4.5), (3, 9)], ink)
    elif name == 'MPPAUSE':
        c.rect(2, 0, 4, 8, ink)
        c.rect(6, 0, 8, 8, ink)
    elif name == 'MPSTOP':
        c.rect(1, 0, 9, 8, ink)
    elif name == 'MPNEXT':
        c.poly([(1, 0), (5, 4.5), (1, 9)], ink)
        c.poly([(5, 0), (9, 4.5), (5, 9)], ink)
        c.rect(9, 0, 9, 8, ink)
    elif name == 'MPPREV':
        c.rect(1, 0, 1, 8, ink)
        c.poly([(6, 0), (2, 4.5), (6, 9)], ink)
        c.poly([(10, 0), (6, 4.5), (10, 9)], ink)
    elif name == 'MPSTEP':
        c.rect(1, 0, 2, 8, ink)
        c.poly([(4, 0), (9, 4.5), (4, 9)], ink)
    elif name == 'MPBACK':
        c.poly([(7, 0), (2, 4.5), (7, 9)], ink)
        c.rect(8, 0, 9, 8, ink)
    elif name == 'MPRECORD':
        c.disc(5.5, 4.5, 4.2, ink)
    elif name == 'MPEJECT':
        c.poly([(5.5, 0), (10, 5), (1, 5)], ink)
        c.rect(1, 7, 10, 8, ink)
    return c


def disabled(glyph):
    # Shadow over a highlight one pixel right and down, as disabled buttons show their glyphs.
    c = Canvas(glyph.w, glyph.h)
    c.paste(glyph.recoloured(WHITE), 1, 1)
    c.paste(glyph.recoloured(GREY), 0, 0)
    return c


MEDIA_BUTTONS = ['MPPLAY', 'MPPAUSE', 'MPSTOP', 'MPNEXT', 'MPPREV', 'MPSTEP', 'MPBACK', 'MPRECORD', 'MPEJECT']
for _name in MEDIA_BUTTONS:
    PICTURES['EN_' + _name] = (lambda n: lambda: media_glyph(n, BLACK))(_name)
for _name, _colour in [('MPPLAY', GREEN), ('MPEJECT', BLUE)]:
    PICTURES['DI_' + _name] = (lambda n: lambda: disabled(media_glyph(n, BLACK)))(_name)
    PICTURES['CL_' + _name] = (lambda n, k: lambda: media_glyph(n, k))(_name, _colour)


# ---- data navigator buttons: two 11 by 11 glyphs side by side (enabled, disabled) ---------------

def navigator_glyph(name):
    c = Canvas(11, 11)
    ink = NAVY
    if name == 'FIRST':
        c.rect(2, 1, 3, 9, ink)
        c.poly([(9, 1), (4, 5.5), (9, 10)], ink)
    elif name == 'PRIOR':
        c.poly([(8, 1), (3, 5.5), (8, 10)], ink)
    elif name == 'NEXT':
        c.poly([(3, 1), (8, 5.5), (3, 10)], ink)
    elif name == 'LAST':
        c.poly([(2, 1), (7, 5.5), (2, 10)], ink)
        c.rect(7, 1, 8, 9, ink)
    elif name == 'INSERT':
        c.rect(4, 1, 6, 9, ink)
        c.rect(1, 4, 9, 6, ink)
    elif name == 'DELETE':
        c.rect(1, 4, 9, 6, ink)
    elif name == 'EDIT':
        c.poly([(1, 10), (2, 7), (8, 1), (10, 3), (4, 9)], YELLOW, BROWN)
        c.line(1, 10, 2, 9, BLACK)
    elif name == 'POST':
        c.line(1, 5, 4, 8, GREEN)
        c.line(1, 6, 4, 9, GREEN)
        c.line(4, 8, 9, 2, GREEN)
        c.line(4, 9, 9, 3, GREEN)
    elif name == 'CANCEL':
        for d in (0, 1):
            c.line(1 + d, 1, 9, 9 - d, RED)
            c.line(9 - d, 1, 1, 9 - d, RED)
    elif name == 'REFRESH':
        c.disc(5.5, 5.5, 4.6, GREEN)
        c.disc(5.5, 5.5, 2.6, CLEAR)
        c.poly([(5.5, 0), (11, 0), (11, 5.5)], CLEAR)
        c.poly([(7, -1), (11, 3), (7, 5)], GREEN)
    return c


NAVIGATOR_BUTTONS = ['FIRST', 'PRIOR', 'NEXT', 'LAST', 'INSERT', 'DELETE', 'EDIT', 'POST', 'CANCEL', 'REFRESH']


def navigator_strip(name):
    glyph = navigator_glyph(name)
    c = Canvas(22, 11)
    c.paste(glyph, 0, 0)
    c.paste(disabled(glyph), 11, 0)
    return c


for _name in NAVIGATOR_BUTTONS:
    PICTURES['DBN_' + _name] = (lambda n: lambda: navigator_strip(n))(_name)


# ---- Palm OS decorations, black and white ---------------------------------------------------------

def palm_alert(kind):
    c = Canvas(16, 16)
    if kind == 'Info':
        c.disc(8, 8, 7.6, WHITE, BLACK)
        c.rect(7, 3, 8, 4, BLACK)
        c.rect(7, 6, 8, 12, BLACK)
        c.rect(6, 12, 9, 12, BLACK)
    elif kind == 'Conf':
        c.disc(8, 8, 7.6, WHITE, BLACK)
        c.text(6, 4, '?', BLACK)
        c.rect(6, 4, 8, 4, BLACK)
    elif kind == 'Warn':
        c.poly([(8, 0.5), (15.5, 15), (0.5, 15)], WHITE, BLACK)
        c.rect(7, 5, 8, 10, BLACK)
        c.rect(7, 12, 8, 13, BLACK)
    elif kind == 'Err':
        c.poly([(5, 0), (11, 0), (16, 5), (16, 11), (11, 16), (5, 16), (0, 11), (0, 5)], BLACK)
        for d in (0, 1):
            c.line(4 + d, 4, 11, 11 - d, WHITE)
            c.line(11 - d, 4, 4, 11 - d, WHITE)
    return c


for _kind in ['Info', 'Conf', 'Warn', 'Err']:
    PICTURES['Palm%s16' % _kind] = (lambda k: lambda: palm_alert(k))(_kind)
    PICTURES['Palm%s32' % _kind] = (lambda k: lambda: palm_alert(k).scaled(2))(_kind)


def palm_graffiti():
    # The shift indicator: an outlined arrow pointing up.
    c = Canvas(9, 9)
    c.poly([(4.5, 0), (9, 4.5), (6.5, 4.5), (6.5, 9), (2.5, 9), (2.5, 4.5), (0, 4.5)], WHITE, BLACK)
    return c


def palm_form_help():
    # The title's help tab: an "i" in a black disc.
    c = Canvas(9, 9)
    c.disc(4.5, 4.5, 4.5, BLACK)
    c.px(4, 1, WHITE)
    c.rect(4, 3, 4, 7, WHITE)
    c.px(3, 3, WHITE)
    return c


PICTURES['PalmGraffiti16'] = palm_graffiti
PICTURES['PalmGraffiti32'] = lambda: palm_graffiti().scaled(2)
PICTURES['PalmFormHelp16'] = palm_form_help
PICTURES['PalmFormHelp32'] = lambda: palm_form_help().scaled(2)


# ---- non-visual components of forms, by the class the form file names: 24 by 24 -------------------

def component_frame():
    return Canvas(24, 24)


@picture('TMainMenu')
def main_menu():
    c = component_frame()
    c.rect(2, 3, 21, 6, FACE)
    c.rect(3, 4, 8, 5, NAVY)
    c.rect(11, 4, 16, 5, GREY)
    c.box(2, 7, 14, 20, WHITE, DARK)
    lines(c, 4, 12, [10, 13, 16], GREY)
    return c


@picture('TPopupMenu')
def popup_menu():
    c = component_frame()
    c.box(5, 3, 19, 20, WHITE, DARK)
    c.rect(6, 9, 18, 11, BLUE)
    lines(c, 7, 16, [6, 14, 17], GREY)
    c.poly([(2, 2), (2, 10), (4, 8), (6, 11), (7, 10), (5, 7.5), (8, 7.5)], WHITE, BLACK)
    return c


@picture('TImageList')
def image_list():
    c = component_frame()
    for i, x in enumerate((2, 6, 10)):
        landscape(c, x, 4 + i * 3, x + 11, 12 + i * 3)
    return c


@picture('TActionList')
def action_list():
    c = component_frame()
    c.box(3, 2, 20, 21, WHITE, DARK)
    for y in (5, 10, 15):
        c.poly([(5, y), (9, y + 2), (5, y + 4)], GREEN)
        c.line(11, y + 2, 18, y + 2, GREY)
    return c


@picture('TTimer')
def timer():
    c = component_frame()
    c.disc(12, 13, 9, WHITE, DARK)
    c.rect(10, 1, 14, 2, DARK)
    c.line(12, 13, 12, 7, BLACK)
    c.line(12, 13, 16, 13, BLACK)
    for a, b in ((12, 5), (12, 20), (5, 13), (19, 13)):
        c.px(a, b, GREY)
    return c


def dialog_component(mark):
    c = component_frame()
    window(c, 1, 2, 22, 20)
    mark(c)
    return c


@picture('TOpenDialog')
def open_dialog():
    def mark(c):
        f = folder(True)
        c.paste(f, 4, 6)
    return dialog_component(mark)


@picture('TSaveDialog')
def save_dialog():
    def mark(c):
        c.box(6, 7, 16, 17, NAVY, BLACK)
        c.rect(8, 8, 14, 11, WHITE)
        c.rect(9, 14, 13, 16, LIGHT)
    return dialog_component(mark)


@picture('TFontDialog')
def font_dialog():
    def mark(c):
        c.text(5, 8, 'A', BLACK, 2)
        c.text(13, 12, 'A', NAVY, 1)
    return dialog_component(mark)


@picture('TColorDialog')
def colour_dialog():
    def mark(c):
        for i, colour in enumerate((RED, GREEN, BLUE, YELLOW, PURPLE, TEAL)):
            x, y = 4 + (i % 3) * 5, 8 + (i // 3) * 5
            c.box(x, y, x + 3, y + 3, colour, DARK)
    return dialog_component(mark)


@picture('TPrintDialog', 'TPrinterSetupDialog')
def print_dialog():
    def mark(c):
        c.box(7, 7, 15, 11, WHITE, DARK)
        c.box(4, 11, 18, 16, LIGHT, DARK)
        c.box(7, 14, 15, 18, WHITE, DARK)
    return dialog_component(mark)


@picture('TFindDialog', 'TReplaceDialog')
def find_dialog():
    def mark(c):
        c.disc(10, 11, 4.5, SKY, DARK)
        c.line(13, 14, 17, 18, DARK)
        c.line(14, 14, 18, 18, DARK)
    return dialog_component(mark)


@picture('TDataSource')
def data_source():
    c = component_frame()
    c.paste(database(), 1, 4)
    c.poly([(14, 9), (19, 9), (19, 6), (23, 12), (19, 18), (19, 15), (14, 15)], GREEN, DARKGREEN)
    return c


@picture('TTable', 'TClientDataSet')
def table_component():
    c = component_frame()
    c.box(1, 3, 22, 20, WHITE, DARK)
    c.rect(2, 4, 21, 6, NAVY)
    for x in (8, 15):
        c.line(x, 7, x, 19, GREY)
    for y in (11, 15):
        c.line(2, y, 21, y, GREY)
    return c


@picture('TQuery')
def query():
    c = table_component()
    c.text(11, 11, '?', RED, 2)
    return c


@picture('TDatabase')
def database_component():
    c = component_frame()
    c.paste(database(), 4, 4)
    return c


def main():
    for name in sorted(PICTURES):
        data = PICTURES[name]().png()
        with open(os.path.join(HERE, name + '.png'), 'wb') as out:
            out.write(data)
    print('%d pictures in %s' % (len(PICTURES), HERE))


if __name__ == '__main__':
    main()
