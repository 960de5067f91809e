#!/usr/bin/python3
"""Build the installer's resource files into the folder this script lives in.

Makes the payload archive QJ-8.zip, the demo track "Lumbrel mp3.mp3", the
interface font BAHNSCHRIFT.TTF with its licence, the maker logo, the two
installer artwork pictures, and the application icon. Every picture is drawn
here from simple shapes; the audio is synthesised with sox.

Needs the Debian packages sox, lame and fonts-opendin. Standard library only.
The output is deterministic: running it twice gives byte-identical files.
"""
import gzip
import math
import os
import shutil
import struct
import subprocess
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ACCENT = (240, 138, 36)


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


# --- file format helpers -----------------------------------------------------

def png_bytes(width, height, rows, alpha=True):
    """8-bit RGBA (or RGB) PNG, every row with filter type 0."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data)))
    rows = list(rows)
    assert len(rows) == height and all(len(r) == width * (4 if alpha else 3) for r in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    raw = b"".join(b"\0" + bytes(r) for r in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def bmp_bytes(width, height, rows, palette):
    """8-bit palette BMP (BITMAPINFOHEADER, bottom-up rows)."""
    stride = (width + 3) & ~3
    body = b"".join(bytes(r) + bytes(stride - width) for r in reversed(rows))
    pal = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    offset = 14 + 40 + len(pal)
    return (struct.pack("<2sIHHI", b"BM", offset + len(body), 0, 0, offset)
            + struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(body),
                          2835, 2835, len(palette), 0)
            + pal + body)


DOS_TIME = 12 << 11                                # 12:00:00
DOS_DATE = (2022 - 1980) << 9 | 6 << 5 | 1         # 2022-06-01


def zip_bytes(entries):
    """entries: (name, data, deflate, is_text). Local headers and data end to
    end, then the central directory in the same order, then the end record."""
    out, central = bytearray(), bytearray()
    for name, data, deflate, is_text in entries:
        raw_name = name.encode("ascii")
        body = data
        if deflate:
            packer = zlib.compressobj(9, zlib.DEFLATED, -15)
            body = packer.compress(data) + packer.flush()
        fields = struct.pack("<HHHHHIIIH", 20, 0, 8 if deflate else 0, DOS_TIME, DOS_DATE,
                             zlib.crc32(data), len(body), len(data), len(raw_name))
        central += (struct.pack("<IH", 0x02014B50, 0x0014) + fields
                    + struct.pack("<HHHHII", 0, 0, 0, int(is_text), 0x20, len(out)) + raw_name)
        out += struct.pack("<I", 0x04034B50) + fields + struct.pack("<H", 0) + raw_name + body
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries),
                      len(central), len(out), 0)
    return bytes(out + central + end)


# --- shapes: (signed distance function, bounding box) --------------------------

def box(x0, y0, x1, y1, radius=0.0):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - radius, (y1 - y0) / 2 - radius

    def sdf(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - radius
    return sdf, (x0, y0, x1, y1)


def circle(cx, cy, r):
    return (lambda x, y: math.hypot(x - cx, y - cy) - r), (cx - r, cy - r, cx + r, cy + r)


def outline(shape, width):
    sdf, (x0, y0, x1, y1) = shape
    h = width / 2
    return (lambda x, y: abs(sdf(x, y)) - h), (x0 - h, y0 - h, x1 + h, y1 + h)


def capsule(ax, ay, bx, by, width):
    dx, dy = bx - ax, by - ay
    length2, h = dx * dx + dy * dy, width / 2

    def sdf(x, y):
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
        return math.hypot(x - ax - t * dx, y - ay - t * dy) - h
    return sdf, (min(ax, bx) - h, min(ay, by) - h, max(ax, bx) + h, max(ay, by) + h)


def arc(cx, cy, r, a0, a1, width):
    """Circular arc from angle a0 to a1 (radians, -pi < a0 < a1 < pi), round caps."""
    ends = [(cx + r * math.cos(a), cy + r * math.sin(a)) for a in (a0, a1)]
    h = width / 2

    def sdf(x, y):
        if a0 <= math.atan2(y - cy, x - cx) <= a1:
            return abs(math.hypot(x - cx, y - cy) - r) - h
        return min(math.hypot(x - ex, y - ey) for ex, ey in ends) - h
    return sdf, (cx - r - h, cy - r - h, cx + r + h, cy + r + h)


def polygon(points):
    """Convex polygon, points listed clockwise on screen."""
    edges = []
    for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
        length = math.hypot(bx - ax, by - ay)
        edges.append((ax, ay, (by - ay) / length, (ax - bx) / length))
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return ((lambda x, y: max((x - ax) * nx + (y - ay) * ny for ax, ay, nx, ny in edges)),
            (min(xs), min(ys), max(xs), max(ys)))


def union(*shapes):
    sdfs = [s[0] for s in shapes]
    boxes = [s[1] for s in shapes]
    return ((lambda x, y: min(f(x, y) for f in sdfs)),
            (min(b[0] for b in boxes), min(b[1] for b in boxes),
             max(b[2] for b in boxes), max(b[3] for b in boxes)))


def monogram(cx, cy, size):
    """The maker's bold "T" as two rectangles inside a size x size square."""
    s = size
    return [(cx - s / 2, cy - s / 2, cx + s / 2, cy - 0.24 * s),
            (cx - 0.15 * s, cy - s / 2, cx + 0.15 * s, cy + s / 2)]


SUBSAMPLES = [(i + 0.5) / 4 for i in range(4)]


def coverage(sdf, x, y):
    """Share of pixel (x, y) inside the shape; 4x4 supersampling near edges."""
    d = sdf(x + 0.5, y + 0.5)
    if d <= -0.75:
        return 1.0
    if d >= 0.75:
        return 0.0
    return sum(sdf(x + sx, y + sy) < 0 for sx in SUBSAMPLES for sy in SUBSAMPLES) / 16


def paint(width, height, layers):
    """Composite (shape, colour) layers in order; colour is (r, g, b[, opacity]).
    Returns RGBA rows; untouched pixels are (0, 0, 0, 0)."""
    n = width * height
    pr, pg, pb, pa = [0.0] * n, [0.0] * n, [0.0] * n, [0.0] * n
    for (sdf, (x0, y0, x1, y1)), colour in layers:
        r, g, b, opacity = colour if len(colour) == 4 else (*colour, 1.0)
        for y in range(max(0, int(y0) - 1), min(height, int(y1) + 2)):
            for x in range(max(0, int(x0) - 1), min(width, int(x1) + 2)):
                c = coverage(sdf, x, y) * opacity
                if c:
                    i, k = y * width + x, 1 - c
                    pr[i], pg[i], pb[i] = r * c + pr[i] * k, g * c + pg[i] * k, b * c + pb[i] * k
                    pa[i] = c + pa[i] * k
    rows = []
    for y in range(height):
        row = bytearray(4 * width)
        for x in range(width):
            i = y * width + x
            a = pa[i]
            if a > 0:
                row[4 * x:4 * x + 4] = bytes((round(pr[i] / a), round(pg[i] / a),
                                              round(pb[i] / a), round(a * 255)))
        rows.append(row)
    return rows


def rgb_rows(rows):
    out = []
    for row in rows:
        rgb = bytearray(len(row) // 4 * 3)
        for channel in range(3):
            rgb[channel::3] = row[channel::4]
        out.append(rgb)
    return out


# --- skin images for the payload ---------------------------------------------

def dial(size, mark=ACCENT, frames=25):
    layers = []
    for f in range(frames):
        cx, cy, r = size / 2, size * f + size / 2, size * 0.44
        a = math.radians(-135 + 270 * f / (frames - 1))
        sx, sy = math.sin(a), -math.cos(a)
        layers += [(circle(cx, cy, r), (18, 18, 20)),
                   (circle(cx, cy, r * 0.84), (64, 66, 72)),
                   (outline(circle(cx, cy, r * 0.84), 1.0), (110, 114, 122)),
                   (capsule(cx + sx * r * 0.3, cy + sy * r * 0.3,
                            cx + sx * r * 0.74, cy + sy * r * 0.74, max(2.0, size * 0.08)), mark)]
    return size, size, frames, layers, ["mouse=rotary"]


def switch(lit):
    w, h, layers = 24, 40, []
    for f in range(2):
        top = h * f
        lever_y = top + (8 if f else 22)
        layers += [(box(2, top + 2, w - 2, top + h - 2, 4), (30, 31, 34)),
                   (box(9, top + 6, w - 9, top + h - 6, 3), (12, 12, 14)),
                   (box(5, lever_y, w - 5, lever_y + 10, 3), lit if f else (150, 154, 160))]
    return w, h, 2, layers, ["mouse=toggle"]


def button(mouse):
    size, layers = 32, []
    for f in range(2):
        top = size * f
        layers += [(box(1, top + 1, size - 1, top + size - 1, 6), (22, 22, 25)),
                   (box(3, top + 3 + f, size - 3, top + size - 3 + f, 5),
                    (70, 72, 78) if f else (92, 95, 102)),
                   (circle(size / 2, top + size / 2 + f, 4), ACCENT if f else (40, 40, 44))]
    return size, size, 2, layers, ["mouse=" + mouse]


def led():
    size, layers = 14, []
    for f in range(2):
        cy = size * f + size / 2
        layers += [(circle(7, cy, 6.5), (20, 20, 20)),
                   (circle(7, cy, 5), (255, 70, 50) if f else (90, 26, 22)),
                   (circle(5.5, cy - 1.5, 1.6), (255, 220, 210, 0.8 if f else 0.3))]
    return size, size, 2, layers, ["mouse=none"]


def handle(w, h, orientation):
    grip = (capsule(w / 2, 4, w / 2, h - 4, 2) if orientation == "horizontal"
            else capsule(4, h / 2, w - 4, h / 2, 2))
    layers = [(box(0.5, 0.5, w - 0.5, h - 0.5, 3), (16, 16, 18)),
              (box(1.5, 1.5, w - 1.5, h - 1.5, 2), (150, 154, 162)), (grip, (240, 240, 240))]
    return w, h, 1, layers, ["mouse=drag", "orientation=" + orientation]


def wheel(frames=12):
    w, h, layers = 24, 64, []
    for f in range(frames):
        top = h * f
        layers += [(box(1, top + 1, w - 1, top + h - 1, 5), (20, 20, 22)),
                   (box(4, top + 3, w - 4, top + h - 3, 3), (58, 60, 66))]
        for k in range(-1, 8):
            y = top + 6 + k * 7 + 7 * f / frames
            if top + 5 < y < top + h - 5:
                layers.append((box(4, y, w - 4, y + 2), (30, 31, 34)))
    return w, h, frames, layers, ["mouse=vertical drag", "orientation=vertical"]


SKINS = {
    "BendWheel": wheel,
    "ButtonMode": lambda: button("momentary"),
    "ButtonPower": lambda: button("toggle"),
    "ChorusSwitch": lambda: switch((90, 200, 250)),
    "Crossfader": lambda: handle(14, 28, "horizontal"),
    "DelaySwitch": lambda: switch((120, 230, 120)),
    "DialLarge": lambda: dial(48),
    "DialMedium": lambda: dial(36),
    "DialSmall": lambda: dial(28),
    "EnvLed": led,
    "EnvSlider": lambda: handle(28, 14, "vertical"),
    "FilterSwitch": lambda: switch(ACCENT),
    "FineTune": lambda: dial(32, mark=(235, 235, 235)),
    "FmSwitch": lambda: switch((250, 90, 160)),
}


def skin(name):
    """A skin image (vertical frame strip) and its CR LF description."""
    w, h, frames, layers, lines = SKINS[name]()
    image = png_bytes(w, h * frames, paint(w, h * frames, layers))
    kind = "frames" if frames > 1 else "static"
    text = [f"animation={kind}", f"frames={frames}", f"frame size={w}x{h}"] + lines
    return image, ("\r\n".join(text) + "\r\n").encode("ascii")


def panel():
    """Front panel picture, 784 x 278 RGB."""
    w, h = 784, 278
    layers = [(box(0, 0, w, h), (38, 40, 44)), (box(0, 0, w, 36), (24, 25, 28)),
              (box(0, 36, w, 38), ACCENT),
              (union(*(box(*r) for r in monogram(42, 18, 18))), (235, 235, 235))]
    for x0, x1 in ((16, 228), (240, 436), (448, 612), (624, 768)):
        layers += [(box(x0, 52, x1, 262, 8), (45, 47, 52)),
                   (outline(box(x0, 52, x1, 262, 8), 2), (78, 82, 90))]
        count = (x1 - x0) // 70
        for col in range(count):
            for row, cy in enumerate((112, 206)):
                cx = x0 + (x1 - x0) * (col + 0.5) / count
                a = math.radians(-135 + 270 * ((col * 3 + row * 5 + x0) % 10) / 9)
                layers += [(circle(cx, cy, 21), (18, 18, 20)), (circle(cx, cy, 17), (64, 66, 72)),
                           (capsule(cx + 5 * math.sin(a), cy - 5 * math.cos(a),
                                    cx + 13 * math.sin(a), cy - 13 * math.cos(a), 3), ACCENT)]
    for cx, cy in ((12, 18), (w - 12, 18), (12, h - 12), (w - 12, h - 12)):
        layers += [(circle(cx, cy, 5), (96, 98, 104)), (capsule(cx - 3, cy, cx + 3, cy, 1.5), (30, 30, 32))]
    return png_bytes(w, h, rgb_rows(paint(w, h, layers)), alpha=False)


def logo_bmp():
    """160 x 160 grey-palette monogram for the skin settings."""
    size = 160
    layers = [(box(0, 0, size, size), (28, 28, 28)),
              (outline(circle(80, 80, 66), 6), (230, 230, 230)),
              (union(*(box(*r) for r in monogram(80, 80, 76))), (230, 230, 230))]
    rows = [row[0::4] for row in paint(size, size, layers)]   # grey: R == G == B
    return bmp_bytes(size, size, rows, [(i, i, i) for i in range(256)])


def placeholder(name, size):
    """Stand-in binary: "MZ" then compressible pseudo-random byte runs seeded by the name."""
    state = zlib.crc32(name.encode())
    out = bytearray(b"MZ")
    while len(out) < size:
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        out += bytes([state >> 24]) * (1 + (state >> 8) % 6)
    return bytes(out[:size])


MODULES = ["Adsr", "Arpeggiator", "Glide", "HighPass", "Mixer", "Noise", "Oscillator",
           "Panner", "Phaser", "PitchBend", "Portamento", "Resonator", "Reverb", "RingMod",
           "SampleHold", "Sequencer", "Tremolo", "Unison", "Vca", "Vcf", "Waveshaper"]
DEFLATED = {"Frontpanel.png", "DialLarge.png", "DialMedium.png", "BendWheel.png",
            "Layout.txt", "Look.txt", "BendWheel.txt", "Crossfader.txt", "EnvSlider.txt",
            "DialLarge.txt"}
# Kind of each entry in archive order: s module, p skin image, t its description,
# P panel, c skin settings, b bitmap, v plug-in.
ORDER = "ss" + "pt" * 14 + "P" + "ss" + "cbc" + "s" * 7 + "v" + "s" * 10


def payload():
    files = {}   # name -> (kind, data)
    for m in MODULES:
        files[m + ".sem"] = ("s", placeholder(m, 2048 + zlib.crc32(m.encode()) % 3072))
    for name in SKINS:
        image, text = skin(name)
        files[name + ".png"], files[name + ".txt"] = ("p", image), ("t", text)
    files["Frontpanel.png"] = ("P", panel())
    files["Logo.bmp"] = ("b", logo_bmp())
    files["Layout.txt"] = ("c", b"panel=Frontpanel.png\r\nsize=784x278\r\nlogo=Logo.bmp\r\n"
                                b"logo position=700,4\r\n")
    files["Look.txt"] = ("c", b"background=26282C\r\ntext=E8E8E8\r\naccent=F08A24\r\n"
                              b"font size=11\r\n")
    files["QJ-8.vst3"] = ("v", placeholder("QJ-8", 24576))

    names = sorted(files, key=lambda n: ("QJ-8/" + n).lower())
    assert "".join(files[n][0] for n in names) == ORDER
    assert all(names[i][:-4] == names[i + 1][:-4] for i in range(2, 30, 2))
    entries = [("QJ-8/" + n, files[n][1],
                files[n][0] in "svb" or n in DEFLATED, n.endswith(".txt")) for n in names]
    full = [e[0] for e in entries]
    assert full[43] == "QJ-8/QJ-8.vst3" and len(full) == 54
    assert [n for n in full if not (n.endswith((".sem", ".png", ".bmp")) or "txt" in n.lower())] \
        == ["QJ-8/QJ-8.vst3"]
    assert sum(e[2] for e in entries) == 33 and sum(e[3] for e in entries) == 16
    assert sum(e[2] for e in entries if e[0].endswith(".png")) == 4
    assert sum(e[2] for e in entries if e[3]) == 6
    write("QJ-8.zip", zip_bytes(entries))


# --- artwork -------------------------------------------------------------------

def maker_logo():
    """3000 x 3000 white ring around the monogram on transparent, built row by row."""
    size, c = 3000, 1500.0
    ring = outline(circle(c, c, 1430), 80)[0]            # radii 1390 .. 1470
    rects = [tuple(round(v) for v in r) for r in monogram(c, c, 1500)]
    white = bytes([0] + [255] * 255)                     # alpha -> colour
    rows, empty = [], bytes(4 * size)
    for y in range(size):
        dy = abs(y + 0.5 - c)
        if dy >= 1472:
            rows.append(empty)
            continue
        alpha = bytearray(size)
        outer = math.sqrt(1472 ** 2 - dy * dy)
        inner = math.sqrt(max(0.0, 1388 ** 2 - dy * dy))
        for lo, hi in ((c - outer, c - inner), (c + inner, c + outer)):
            for x in range(max(0, int(lo)), min(size, int(hi) + 1)):
                alpha[x] = round(255 * coverage(ring, x, y))
        for x0, y0, x1, y1 in rects:
            if y0 <= y < y1:
                alpha[x0:x1] = b"\xff" * (x1 - x0)
        colour = alpha.translate(white)
        row = bytearray(4 * size)
        row[0::4], row[1::4], row[2::4], row[3::4] = colour, colour, colour, alpha
        rows.append(row)
    write("TARNVEL LOGOS 2022 - ARIAL CIRCLE White R.png", png_bytes(size, size, rows))


GLYPHS = {   # 5 x 7 block letters, top row first
    "I": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"],
    "N": ["#...#", "##..#", "##..#", "#.#.#", "#..##", "#..##", "#...#"],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
}


def install_ring():
    """500 x 350: INSTALL repeated four times around a circle, white on transparent.
    The outer rim touches radius 124 around (250, 175), so the drawn pixels fill
    exactly x 126..373, y 51..298."""
    cx, cy, word = 250.0, 175.0, "INSTALL"
    period = 6 * len(word) + 5            # letters with a blank column each, then a dot gap
    step = 2 * math.pi / (4 * period)     # angle per column
    r_top, r_bottom = 118.0, 96.0
    row_h, r_mid = (r_top - r_bottom) / 7, (r_top + r_bottom) / 2

    def sdf(x, y):
        dx, dy = x - cx, y - cy
        r = math.hypot(dx, dy)
        best = min(abs(r - 122.75) - 1.25, abs(r - 90.5) - 0.75)   # outer and inner rims
        u = ((math.atan2(dy, dx) + math.pi / 2) % (2 * math.pi)) / step   # 0 at the top
        v = (r_top - r) / row_h
        dot = (round((u - period + 3) / period) * period + period - 3) * step - math.pi / 2
        best = min(best, math.hypot(x - cx - r_mid * math.cos(dot),
                                    y - cy - r_mid * math.sin(dot)) - 3.4)
        for col in range(int(u) - 1, int(u) + 2):
            k = col % period
            if k >= 6 * len(word) or k % 6 == 5:
                continue
            glyph = GLYPHS[word[k // 6]]
            du = max(col - u, u - col - 1)
            du = math.copysign(r * math.sin(min(abs(du) * step, math.pi / 2)), du)
            for row in range(int(math.floor(v)) - 1, int(math.floor(v)) + 2):
                if 0 <= row < 7 and glyph[row][k % 6] == "#":
                    dv = max(row - v, v - row - 1) * row_h
                    best = min(best, math.hypot(max(du, 0), max(dv, 0)) + min(max(du, dv), 0))
        return best

    w, h = 500, 350
    rows = paint(w, h, [((sdf, (125, 50, 375, 300)), (255, 255, 255))])
    xs = [x for row in rows for x in range(w) if row[4 * x + 3]]
    ys = [y for y, row in enumerate(rows) if any(row[3::4])]
    assert (min(xs), max(xs), min(ys), max(ys)) == (126, 373, 51, 298)
    assert all(row[4 * x:4 * x + 3] == b"\xff\xff\xff"
               for row in rows for x in range(w) if row[4 * x + 3])
    write("installskinner.png", png_bytes(w, h, rows))


def sound_button():
    """512 x 512 black speaker with three sound waves inside a circle outline."""
    speaker = union(box(136, 216, 186, 296, 4),
                    polygon([(180, 216), (246, 158), (246, 354), (180, 296)]))
    waves = [arc(250, 256, r, -0.9, 0.9, 18) for r in (44, 80, 116)]
    layers = [(outline(circle(256, 256, 240), 20), (0, 0, 0)), (speaker, (0, 0, 0))]
    layers += [(wave, (0, 0, 0)) for wave in waves]
    write("sound-button-png.png", png_bytes(512, 512, paint(512, 512, layers)))


def icon():
    """256 x 256 app icon: white monogram on a black rounded tile."""
    layers = [(box(8, 8, 248, 248, 44), (0, 0, 0)),
              (union(*(box(*r) for r in monogram(128, 128, 150))), (255, 255, 255))]
    write("icon.png", png_bytes(256, 256, paint(256, 256, layers)))


# --- audio and font ------------------------------------------------------------

BAR = 2.5                     # one 4/4 bar at 96 bpm
PROGRESSION = [               # bass, pad chord, arpeggio notes
    ("A2", "A3 C4 E4", "A3 C4 E4 A4"),
    ("F2", "F3 A3 C4", "F3 A3 C4 F4"),
    ("C3", "G3 C4 E4", "C4 E4 G4 C5"),
    ("G2", "G3 B3 D4", "G3 B3 D4 G4"),
] * 3 + [("A2", "A3 C4 E4", "A3 C4 E4 A4")]


def demo_track():
    """About 35 s: plucked arpeggio, sine pad and plucked bass, with reverb and fades."""
    def sox(*args):
        subprocess.run(["sox", "-R", *args], check=True)

    def chains(parts):   # sox effect chains played one after another
        return [a for i, p in enumerate(parts) for a in ([":"] if i else []) + p]

    eighth = BAR / 8
    with tempfile.TemporaryDirectory() as tmp:
        arp, pad3, pad, bass, mix, final, mp3 = (os.path.join(tmp, n) for n in (
            "arp.wav", "pad3.wav", "pad.wav", "bass.wav", "mix.wav", "final.wav", "demo.mp3"))
        sox("-n", "-r", "48000", "-c", "1", arp, *chains(
            [["synth", str(eighth), "pluck", notes.split()[i], "fade", "0", str(eighth), "0.03"]
             for _, _, notes in PROGRESSION for i in (0, 1, 2, 3, 2, 1, 2, 3)]))
        sox("-n", "-r", "48000", "-c", "3", pad3, *chains(
            [["synth", str(BAR)] + [a for n in chord.split() for a in ("sine", n)]
             + ["fade", "h", "0.3", str(BAR), "0.3"] for _, chord, _ in PROGRESSION]))
        sox(pad3, pad, "remix", "-")
        sox("-n", "-r", "48000", "-c", "1", bass, *chains(
            [["synth", str(BAR / 2), "pluck", root, "fade", "0", str(BAR / 2), "0.05"]
             for root, _, _ in PROGRESSION for _ in (0, 1)]))
        sox("-m", "-v", "0.45", arp, "-v", "0.35", pad, "-v", "0.45", bass, mix)
        length = BAR * len(PROGRESSION) + 2.5
        sox(mix, "-b", "16", final, "pad", "0", "2.5", "channels", "2", "gain", "-4",
            "reverb", "40", "50", "80", "100", "10", "-3",
            "fade", "q", "0.15", str(length), "3", "norm", "-1")
        subprocess.run(["lame", "--quiet", "-m", "j", "-b", "96", "--cbr", "--resample", "48",
                        "--noreplaygain", "--id3v2-only", "--id3v2-latin1",
                        "--tt", "Lumbrel demo", "--ta", "Lumbrel", final, mp3], check=True)
        with open(mp3, "rb") as f:
            data = f.read()
    assert data[:4] == b"ID3\x03"
    write("Lumbrel mp3.mp3", data)


def font():
    """OSP-DIN (OFL) from Debian's fonts-opendin, copied under the name the build uses."""
    shutil.copyfile("/usr/share/fonts/truetype/opendin/OSP-DIN.ttf",
                    os.path.join(HERE, "BAHNSCHRIFT.TTF"))
    with open("/usr/share/doc/fonts-opendin/copyright", encoding="utf-8") as f:
        copyright_text = f.read()
    holders = copyright_text.split("Files: *\n", 1)[1].split("License:", 1)[0]
    with gzip.open("/usr/share/doc/fonts-opendin/OFL-1.1.txt.gz", "rt", encoding="utf-8") as f:
        licence = f.read()
    write("BAHNSCHRIFT.TTF.LICENSE", (
        "BAHNSCHRIFT.TTF is OSP-DIN (OSP-DIN.ttf) from Debian's fonts-opendin package, "
        "renamed for the build.\n\n" + holders + "\n" + licence).encode("utf-8"))


if __name__ == "__main__":
    payload()
    maker_logo()
    install_ring()
    sound_button()
    icon()
    demo_track()
    font()
