#!/usr/bin/env python3
"""Draws all of WISPLET's artwork: the control handle's face, the program icon, the message boxes'
error icon, the compiled-in copies of them, and the character folders Pip (BMP and ICO frames) and Wisp (GIF frames).

Run from anywhere: python3 scripts/draw_artwork.py [--preview PNG]
Standard library only; it writes BMP, GIF, ICO (and the optional PNG preview) itself, so the
output is byte-for-byte the same on every run.
"""

import argparse
import math
import os
import struct
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# --------------------------------------------------------------------------------------------
# Pictures in memory: a list of rows of (r, g, b) tuples.


def blank(width, height, colour):
    return [[colour] * width for _ in range(height)]


def palette_of(pixels):
    """The picture's colours in order of first appearance (top-left first)."""
    seen = {}
    for row in pixels:
        for c in row:
            if c not in seen:
                seen[c] = len(seen)
    return list(seen), seen


# --------------------------------------------------------------------------------------------
# File writers.


def bmp_24(pixels):
    height, width = len(pixels), len(pixels[0])
    stride = (width * 3 + 3) & ~3
    body = bytearray()
    for row in reversed(pixels):  # bottom-up
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        body += line + bytes(stride - len(line))
    offset = 14 + 40
    header = struct.pack('<2sIHHI', b'BM', offset + len(body), 0, 0, offset)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    return header + info + bytes(body)


def bmp_8(pixels):
    height, width = len(pixels), len(pixels[0])
    colours, index = palette_of(pixels)
    assert len(colours) <= 256
    stride = (width + 3) & ~3
    body = bytearray()
    for row in reversed(pixels):
        line = bytes(index[c] for c in row)
        body += line + bytes(stride - len(line))
    table = b''.join(bytes((b, g, r, 0)) for r, g, b in colours)
    offset = 14 + 40 + len(table)
    header = struct.pack('<2sIHHI', b'BM', offset + len(body), 0, 0, offset)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 8, 0, len(body), 2835, 2835,
                       len(colours), len(colours))
    return header + info + table + bytes(body)


def ico_entry_image(width, height, bits, table, indices, mask):
    """One icon image: BITMAPINFOHEADER (double height), colour table, XOR bits, AND mask."""
    xor = bytearray()
    per_byte = 8 // bits
    stride = ((width * bits + 31) // 32) * 4
    for y in reversed(range(height)):
        line = bytearray()
        for x0 in range(0, width, per_byte):
            byte = 0
            for k in range(per_byte):
                byte = (byte << bits) | (indices[y][x0 + k] if x0 + k < width else 0)
            line.append(byte)
        xor += line + bytes(stride - len(line))
    and_mask = bytearray()
    mask_stride = ((width + 31) // 32) * 4
    for y in reversed(range(height)):
        line = bytearray()
        for x0 in range(0, width, 8):
            byte = 0
            for k in range(8):
                byte = (byte << 1) | (1 if x0 + k < width and mask[y][x0 + k] else 0)
            line.append(byte)
        and_mask += line + bytes(mask_stride - len(line))
    colour_table = b''.join(bytes((b, g, r, 0)) for r, g, b in table)
    info = struct.pack('<IiiHHIIiiII', 40, width, height * 2, 1, bits, 0, len(xor) + len(and_mask),
                       0, 0, 0, 0)
    return info + colour_table + bytes(xor) + bytes(and_mask)


def ico_file(width, height, bits, table, indices, mask):
    image = ico_entry_image(width, height, bits, table, indices, mask)
    colour_count = len(table) if bits < 8 else 0
    directory = struct.pack('<HHH', 0, 1, 1)
    entry = struct.pack('<BBBBHHII', width % 256, height % 256, colour_count, 0, 1, bits, len(image),
                        6 + 16)
    return directory + entry + image


def ico_opaque_8(pixels):
    """An 8-bit icon with nothing masked: a character frame keeps its key-colour background, so
    its top-left pixel stays the key colour instead of turning into the button-face colour."""
    height, width = len(pixels), len(pixels[0])
    colours, index = palette_of(pixels)
    table = colours + [(0, 0, 0)] * (256 - len(colours))
    indices = [[index[c] for c in row] for row in pixels]
    mask = [[0] * width for _ in range(height)]
    return ico_file(width, height, 8, table, indices, mask)


def lzw_encode(indices, min_size):
    clear, end = 1 << min_size, (1 << min_size) + 1
    out = bytearray()
    acc = nbits = 0

    def emit(code, size):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8

    size = min_size + 1
    table, next_code = {}, end + 1
    emit(clear, size)
    prefix = indices[0]
    for k in indices[1:]:
        key = (prefix, k)
        if key in table:
            prefix = table[key]
            continue
        emit(prefix, size)
        if next_code < 4096:
            table[key] = next_code
            # The decoder learns each code one step later, so it widens one code later too.
            if next_code == (1 << size) and size < 12:
                size += 1
            next_code += 1
        else:
            emit(clear, size)
            table, next_code, size = {}, end + 1, min_size + 1
        prefix = k
    emit(prefix, size)
    emit(end, size)
    if nbits:
        out.append(acc & 0xFF)
    return bytes(out)


def gif_file(pixels):
    height, width = len(pixels), len(pixels[0])
    colours, index = palette_of(pixels)
    depth = max(1, (len(colours) - 1).bit_length())
    table = colours + [(0, 0, 0)] * ((1 << depth) - len(colours))
    min_size = max(2, depth)
    data = lzw_encode([index[c] for row in pixels for c in row], min_size)
    out = bytearray(b'GIF89a')
    out += struct.pack('<HHBBB', width, height, 0x80 | ((depth - 1) << 4) | (depth - 1), 0, 0)
    out += b''.join(bytes(c) for c in table)
    out += struct.pack('<BHHHHB', 0x2C, 0, 0, width, height, 0)
    out.append(min_size)
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out.append(len(chunk))
        out += chunk
    out += b'\x00\x3B'
    return bytes(out)


def png_file(pixels):
    height, width = len(pixels), len(pixels[0])
    raw = b''.join(b'\x00' + b''.join(bytes(c) for c in row) for row in pixels)

    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))

    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def png_rgba(pixels):
    """A PNG with an alpha channel; None pixels are fully transparent, (r, g, b) ones opaque and
    (r, g, b, a) ones as they say."""
    height, width = len(pixels), len(pixels[0])
    raw = b''.join(b'\x00' + b''.join(bytes((0, 0, 0, 0)) if c is None else
                                       bytes(c) + (b'\xff' if len(c) == 3 else b'')
                                       for c in row) for row in pixels)

    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))

    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def write(path, data):
    full = os.path.join(ROOT, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, 'wb') as f:
        f.write(data)


# --------------------------------------------------------------------------------------------
# The control handle's face: the badge the handle's window region is cut to.

BADGE_RECTS = [(1, 1, 13, 3), (1, 3, 14, 5), (1, 5, 15, 10), (1, 10, 14, 12), (1, 12, 13, 13),
               (3, 13, 12, 14), (5, 14, 10, 15)]

MAGENTA = (255, 0, 255)
BLACK, WHITE, LIGHT_GREY = (0, 0, 0), (255, 255, 255), (192, 192, 192)
BADGE_RED = (224, 16, 24)


def badge_mask(scale=1, offset=0, size=16):
    inside = [[False] * size for _ in range(size)]
    for left, top, right, bottom in BADGE_RECTS:
        for y in range(top * scale, bottom * scale):
            for x in range(left * scale, right * scale):
                inside[y + offset][x + offset] = True
    return inside


def shade_badge(inside, size, middle_row):
    """Black outline, white highlight inside the top and upper right edge, light grey inside the
    left, lower right and bottom edge, red elsewhere; None outside."""
    def at(x, y):
        return 0 <= x < size and 0 <= y < size and inside[y][x]

    outline = [[at(x, y) and not all(at(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
                for x in range(size)] for y in range(size)]

    def edge(x, y):
        return 0 <= x < size and 0 <= y < size and outline[y][x]

    face = [[None] * size for _ in range(size)]
    for y in range(size):
        for x in range(size):
            if not inside[y][x]:
                continue
            if outline[y][x]:
                face[y][x] = BLACK
            elif edge(x, y - 1):
                face[y][x] = WHITE
            elif edge(x + 1, y) or edge(x + 1, y - 1):
                face[y][x] = WHITE if y < middle_row else LIGHT_GREY
            elif edge(x - 1, y) or edge(x, y + 1) or edge(x + 1, y + 1) or edge(x - 1, y + 1):
                face[y][x] = LIGHT_GREY
            else:
                face[y][x] = BADGE_RED
    return face


def control_face():
    face = shade_badge(badge_mask(), 16, 8)
    return [[c if c is not None else MAGENTA for c in row] for row in face]


# The sixteen colours of the classic 16-colour palette; the icon uses nothing else.
VGA16 = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
         (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
         (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]


def program_icon():
    """The badge at twice its size with a smiling face and a sparkle; None where masked."""
    face = shade_badge(badge_mask(scale=2, offset=0, size=32), 32, 15)
    red, dark_red, yellow = (255, 0, 0), (128, 0, 0), (255, 255, 0)
    for y in range(32):
        for x in range(32):
            if face[y][x] == BADGE_RED:
                face[y][x] = red
    # Shading inside the lower right of the red, one step darker.
    for y in range(32):
        for x in range(32):
            if face[y][x] == red and (x - 6) ** 2 + (y - 5) ** 2 > 23 ** 2:
                face[y][x] = dark_red
    # Eyes with a glint.
    for ex in (9, 17):
        for y in range(11, 16):
            for x in range(ex, ex + 3):
                face[y][x] = BLACK
        face[11][ex + 1] = WHITE
        face[12][ex + 1] = WHITE
    # A smile.
    for x, y in ((8, 18), (9, 19), (10, 20), (11, 20), (12, 21), (13, 21), (14, 21), (15, 20),
                 (16, 20), (17, 19), (18, 18)):
        face[y][x] = BLACK
    # Rosy cheeks would need pink; the palette's dark red does the job.
    for x, y in ((5, 17), (6, 17), (20, 17), (21, 17)):
        face[y][x] = dark_red
    # A sparkle in the upper right of the badge.
    cx, cy = 22, 7
    for d in range(-3, 4):
        face[cy][cx + d] = yellow
        face[cy + d][cx] = yellow
    face[cy][cx] = WHITE
    for dx, dy in ((1, 1), (-1, -1), (1, -1), (-1, 1)):
        face[cy + dy][cx + dx] = yellow
    for row in face:
        for c in row:
            assert c is None or c in VGA16, c
    return face


def icon_file(face):
    indices = [[0 if c is None else VGA16.index(c) for c in row] for row in face]
    mask = [[1 if c is None else 0 for c in row] for row in face]
    return ico_file(32, 32, 4, VGA16, indices, mask)


# The sizes of the desktop's icon theme (hicolor) that the package installs.
THEME_ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)


def theme_icon(icon, size):
    """The program icon at one theme size. At 16 pixels the face does not fit, and the badge
    itself, the program's mark in the corner of the screen, stands for it; larger sizes are the
    icon's own pixels, each drawn as a square block (the nearest pixel of the 32-pixel icon)."""
    if size == 16:
        return shade_badge(badge_mask(), 16, 8)
    return [[icon[y * 32 // size][x * 32 // size] for x in range(size)] for y in range(size)]


# --------------------------------------------------------------------------------------------
# The message boxes' error icon: a red disc with a white cross, smooth-edged, drawn at the two
# sizes the Linux build shows it at (ordinary and high-DPI screens). Pixels are (r, g, b, a).

ERROR_ICON_SIZES = (32, 64)
ERROR_RED, ERROR_DARK, ERROR_LIGHT = (232, 64, 56), (176, 28, 28), (246, 116, 104)


def error_icon(size, samples=4):
    scale = size / 32.0
    cx = cy = size / 2.0
    r = 15.0 * scale
    arm, half_width = 5.6 * scale, 1.7 * scale

    def cross(x, y):
        u, v = abs((x - cx) + (y - cy)) / math.sqrt(2), abs((x - cx) - (y - cy)) / math.sqrt(2)
        return (u <= half_width and v <= arm) or (v <= half_width and u <= arm)

    pixels = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(samples):
                for sx in range(samples):
                    x, y = px + (sx + 0.5) / samples, py + (sy + 0.5) / samples
                    d = math.hypot(x - cx, y - cy)
                    if d > r:
                        continue
                    if cross(x, y):
                        c = WHITE
                    elif d > r - 1.0 * scale:
                        c = ERROR_DARK
                    else:
                        # Lit from the upper left.
                        t = min(1.0, max(0.0, ((x - cx) + (y - cy)) / (2 * r) + 0.5))
                        c = tuple(ERROR_LIGHT[i] + (ERROR_RED[i] - ERROR_LIGHT[i]) * min(1.0, t * 1.6)
                                  for i in range(3))
                    for i in range(3):
                        acc[i] += c[i]
                    acc[3] += 1
            n = samples * samples
            if acc[3] == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(int(round(acc[i] / acc[3])) for i in range(3)) +
                           (int(round(255 * acc[3] / n)),))
        pixels.append(row)
    return pixels


# --------------------------------------------------------------------------------------------
# The compiled-in copies.

HEADER = """\
// The program's compiled-in pictures: the control handle's face, the program icon and the
// message boxes' error icon. Generated by scripts/draw_artwork.py; do not edit by hand.
#pragma once

#include <cstdint>
#include <span>

namespace wisplet::assets {

// Row-major 0xAARRGGBB pixels, not premultiplied; alpha 0 is transparent.
struct BuiltinImage {
  int width;
  int height;
  const std::uint32_t* pixels;
};

// 16 x 16; the background around the badge is transparent.
BuiltinImage ControlFace();
// 32 x 32, sixteen colours; the icon's masked pixels are transparent.
BuiltinImage ProgramIcon();
// The icon as its .ico file, for window systems that take icon files.
std::span<const std::uint8_t> ProgramIconFile();
// The error icon of the Linux build's message boxes, smooth-edged (partly transparent pixels
// at its rim), 32 x 32 and 64 x 64.
BuiltinImage ErrorIcon();
BuiltinImage ErrorIconLarge();

}  // namespace wisplet::assets
"""


def argb_rows(pixels, transparent):
    values = []
    for row in pixels:
        for c in row:
            values.append(0 if c == transparent else 0xFF000000 | (c[0] << 16) | (c[1] << 8) | c[2])
    return values


def cpp_array(kind, name, values, fmt, per_line):
    lines = [f'constexpr {kind} {name}[{len(values)}] = {{']
    for i in range(0, len(values), per_line):
        lines.append('    ' + ', '.join(fmt(v) for v in values[i:i + per_line]) + ',')
    lines.append('};')
    return '\n'.join(lines)


def argb_alpha_rows(pixels):
    return [(a << 24) | (r << 16) | (g << 8) | b if a else 0 for row in pixels for r, g, b, a in row]


def builtin_source(face_argb, icon_argb, icon_bytes, error_small, error_large):
    u32 = lambda v: f'0x{v:08X}'
    u8 = lambda v: f'0x{v:02X}'
    return f"""\
// The compiled-in pixels of the control handle's face, the program icon and the error icon, and
// the icon file. Generated by scripts/draw_artwork.py from the same drawing as
// assets/control_face.bmp, assets/wisplet.ico and assets/error_icon*.png; do not edit by hand.
#include "assets/builtin_pictures.h"

namespace wisplet::assets {{
namespace {{

{cpp_array('std::uint32_t', 'kControlFace', face_argb, u32, 8)}

{cpp_array('std::uint32_t', 'kProgramIcon', icon_argb, u32, 8)}

{cpp_array('std::uint8_t', 'kProgramIconFile', list(icon_bytes), u8, 16)}

{cpp_array('std::uint32_t', 'kErrorIcon', error_small, u32, 8)}

{cpp_array('std::uint32_t', 'kErrorIconLarge', error_large, u32, 8)}

}}  // namespace

BuiltinImage ControlFace() {{ return {{16, 16, kControlFace}}; }}

BuiltinImage ProgramIcon() {{ return {{32, 32, kProgramIcon}}; }}

std::span<const std::uint8_t> ProgramIconFile() {{ return kProgramIconFile; }}

BuiltinImage ErrorIcon() {{ return {{32, 32, kErrorIcon}}; }}

BuiltinImage ErrorIconLarge() {{ return {{64, 64, kErrorIconLarge}}; }}

}}  // namespace wisplet::assets
"""


# --------------------------------------------------------------------------------------------
# Character drawing: parts are masks of pixel centres, each drawn with its own 1-pixel dark
# outline, so every edge against the key colour is a hard outline pixel.


class Canvas:
    def __init__(self, width, height, key):
        self.width, self.height, self.key = width, height, key
        self.pixels = blank(width, height, key)

    def mask(self, inside):
        return {(x, y) for y in range(self.height) for x in range(self.width) if inside(x + 0.5, y + 0.5)}

    def part(self, inside, colour, outline):
        """inside(x, y) at pixel centres; colour(x, y) or a colour; outline colour or None."""
        cells = self.mask(inside)
        if outline is not None:
            ring = {(x + dx, y + dy) for x, y in cells for dx in (-1, 0, 1) for dy in (-1, 0, 1)} - cells
            for x, y in ring:
                if 0 <= x < self.width and 0 <= y < self.height:
                    self.pixels[y][x] = outline
        for x, y in cells:
            self.pixels[y][x] = colour(x + 0.5, y + 0.5) if callable(colour) else colour
        return cells

    def dots(self, points, colour):
        for x, y in points:
            if 0 <= x < self.width and 0 <= y < self.height:
                self.pixels[y][x] = colour


def ellipse(cx, cy, rx, ry, angle=0.0):
    ca, sa = math.cos(angle), math.sin(angle)

    def inside(x, y):
        dx, dy = x - cx, y - cy
        u, v = dx * ca + dy * sa, -dx * sa + dy * ca
        return (u / rx) ** 2 + (v / ry) ** 2 <= 1.0
    return inside


def polygon(points):
    def inside(x, y):
        hit = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                hit = not hit
            j = i
        return hit
    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def sphere_shading(cx, cy, r, light, base, shade, highlight=None):
    """Three hard tones: a highlight toward the upper left, the base, a shade toward the lower right."""
    def colour(x, y):
        d_light = math.hypot(x - (cx - r * 0.38), y - (cy - r * 0.42)) / r
        d_dark = math.hypot(x - (cx - r * 0.25), y - (cy - r * 0.3)) / r
        if highlight is not None and d_light < 0.22:
            return highlight
        if d_light < 0.55:
            return light
        if d_dark > 1.05:
            return shade
        return base
    return colour


# ---- Pip: a round little bird that walks along, flapping its wings.

PIP_KEY = MAGENTA
PIP_OUTLINE = (62, 38, 30)
PIP_BODY = (255, 200, 56)
PIP_LIGHT = (255, 222, 110)
PIP_HIGHLIGHT = (255, 244, 196)
PIP_SHADE = (232, 152, 34)
PIP_BELLY = (255, 240, 186)
PIP_WING = (246, 168, 40)
PIP_WING_LIGHT = (255, 198, 80)
PIP_BEAK = (255, 120, 40)
PIP_BEAK_DARK = (214, 80, 24)
PIP_LEGS = (236, 110, 36)
PIP_EYE = (38, 26, 24)
PIP_CHEEK = (255, 140, 150)
PIP_SIZE = 72
PIP_FRAMES = 12


def pip_frame(i):
    t = i / PIP_FRAMES
    s = 2 * math.pi * t
    c = Canvas(PIP_SIZE, PIP_SIZE, PIP_KEY)
    cx = 36.0
    bob = -2.5 * abs(math.sin(s))          # up on every step
    cy = 39.0 + round(bob)                # whole pixels, so the face keeps its shape
    r = 21.0
    ground = 66.0

    # Legs and feet, behind the body; the lifted foot swings forward.
    for side, phase in ((-1, 0.0), (1, math.pi)):
        lift = max(0.0, math.sin(s + phase)) * 3.5
        fx = cx + side * 8.0
        foot_y = ground - lift
        c.part(polygon([(fx - 1.6, cy + 14), (fx + 1.6, cy + 14), (fx + 1.6, foot_y), (fx - 1.6, foot_y)]),
               PIP_LEGS, PIP_OUTLINE)
        toes = union(ellipse(fx - 3.2, foot_y, 3.2, 1.6, -0.35), ellipse(fx + 3.2, foot_y, 3.2, 1.6, 0.35),
                     ellipse(fx, foot_y + 0.3, 1.7, 2.2))
        c.part(toes, PIP_LEGS, PIP_OUTLINE)

    # A tuft of three feathers on the crown, swaying against the hop.
    sway = 0.2 * math.sin(s + 0.6)
    for k, (dx, length, tilt) in enumerate(((-3.5, 7.0, -0.45), (0.0, 9.0, 0.0), (3.5, 6.5, 0.45))):
        a = tilt + sway
        bx, by = cx + dx, cy - r + 2.0
        ex, ey = bx + math.sin(a) * length, by - math.cos(a) * length
        c.part(ellipse((bx + ex) / 2, (by + ey) / 2, 2.1, length / 2 + 0.6, a), PIP_WING, PIP_OUTLINE)

    # The round body with a pale belly.
    body = ellipse(cx, cy, r, r - 0.5)
    shading = sphere_shading(cx, cy, r, PIP_LIGHT, PIP_BODY, PIP_SHADE, PIP_HIGHLIGHT)
    belly = ellipse(cx, cy + 8.5, 13.0, 10.5)

    def body_colour(x, y):
        if belly(x, y):
            return PIP_BELLY if math.hypot(x - (cx + 7), y - (cy + 14)) < 14 else PIP_LIGHT
        return shading(x, y)
    c.part(body, body_colour, PIP_OUTLINE)

    # Wings on the shoulders, beating twice per cycle: up and out, then down against the body.
    flap = math.sin(s * 2)
    for side in (-1, 1):
        angle = side * (0.35 + 0.65 * (flap + 1) / 2)
        px, py = cx + side * 17.5, cy + 1.0
        length = 11.5
        wx = px + side * math.sin(abs(angle)) * length * 0.55
        wy = py + math.cos(angle) * length * 0.55
        wing = ellipse(wx, wy, 5.2, length * 0.6, -angle * 0.9)

        def wing_colour(x, y, wx=wx, wy=wy):
            return PIP_WING_LIGHT if (x - wx) * -side + (y - wy) < -3.0 else PIP_WING
        c.part(wing, wing_colour, PIP_OUTLINE)

    # Face: eyes (shut on one frame for a blink), cheeks and beak.
    blink = i == 7
    for side in (-1, 1):
        ex, ey = cx + side * 7.5, cy - 5.0
        if blink:
            c.dots([(int(ex) + d, int(ey) + 1) for d in (-2, -1, 0, 1)], PIP_EYE)
        else:
            eye = c.mask(ellipse(ex, ey, 2.3, 3.2))
            c.dots(eye, PIP_EYE)
            c.dots([(int(ex - 0.5), int(ey - 1.8)), (int(ex - 0.5), int(ey - 0.8))], WHITE)
        c.dots(c.mask(ellipse(cx + side * 13.0, cy + 1.5, 3.2, 1.9)), PIP_CHEEK)
    beak = polygon([(cx - 4.2, cy - 1.5), (cx + 4.2, cy - 1.5), (cx, cy + 4.5)])
    c.part(beak, lambda x, y: PIP_BEAK if y < cy + 1.2 else PIP_BEAK_DARK, PIP_OUTLINE)
    return c.pixels


# ---- Wisp: a small friendly ghost that floats and waves.

WISP_KEY = (0, 255, 0)
WISP_OUTLINE = (48, 44, 96)
WISP_BODY = (226, 236, 255)
WISP_LIGHT = (244, 248, 255)
WISP_HIGHLIGHT = (255, 255, 255)
WISP_SHADE = (176, 196, 240)
WISP_EYE = (40, 36, 84)
WISP_CHEEK = (255, 168, 200)
WISP_MOUTH = (196, 70, 110)
WISP_SPARK = (255, 226, 90)
WISP_SPARK_LIGHT = (255, 250, 214)
WISP_SIZE = 72
WISP_FRAMES = 12


def wisp_frame(i):
    t = i / WISP_FRAMES
    s = 2 * math.pi * t
    c = Canvas(WISP_SIZE, WISP_SIZE, WISP_KEY)
    cx = 34.0
    cy = 29.0 + round(2.6 * math.sin(s))   # floating up and down once per cycle, in whole pixels
    r = 17.5
    hem_base = cy + 27.0

    def hem(x):
        # Three scallops that ripple sideways as the ghost floats.
        return hem_base + 2.6 * math.cos((x - cx) * 2 * math.pi / 12.0 + s)

    def body(x, y):
        if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
            return True
        if y < cy:
            return False
        half = r + (y - cy) * 0.12
        return abs(x - cx) <= half and y <= hem(x)

    shading = sphere_shading(cx, cy + 4, r + 3, WISP_LIGHT, WISP_BODY, WISP_SHADE, WISP_HIGHLIGHT)

    def body_colour(x, y):
        if y > hem(x) - 3.0 and y > cy + 14:
            return WISP_SHADE
        return shading(x, y)

    # The resting arm, behind the body on the left.
    c.part(ellipse(cx - r - 2.5, cy + 13.5, 5.4, 3.2, 2.25 + 0.12 * math.sin(s * 2)), WISP_BODY, WISP_OUTLINE)
    c.part(body, body_colour, WISP_OUTLINE)

    # The waving arm on the right: raised, swinging twice per cycle.
    wave = math.sin(s * 2)
    angle = -1.05 + 0.5 * wave               # radians from pointing down-right to up-right
    sx, sy = cx + r - 2.5, cy + 8.0
    ax, ay = sx + math.cos(angle) * 6.0, sy + math.sin(angle) * 6.0
    c.part(ellipse(ax, ay, 6.8, 3.3, angle), lambda x, y: WISP_LIGHT if y < ay else WISP_BODY, WISP_OUTLINE)

    # Face: big eyes with glints, a small open smile and rosy cheeks.
    blink = i == 4
    for side in (-1, 1):
        ex, ey = cx + side * 6.5, cy - 1.0
        if blink:
            c.dots([(int(ex) + d, int(ey) + 1) for d in (-2, -1, 0, 1)], WISP_EYE)
        else:
            c.dots(c.mask(ellipse(ex, ey, 2.4, 3.6)), WISP_EYE)
            c.dots([(int(ex + 0.5), int(ey - 2.0)), (int(ex + 0.5), int(ey - 1.0))], WHITE)
        c.dots(c.mask(ellipse(cx + side * 11.5, cy + 4.0, 3.0, 1.8)), WISP_CHEEK)
    mouth = c.mask(lambda x, y: (x - cx) ** 2 / 9.0 + (y - (cy + 4.5)) ** 2 / 6.25 <= 1.0 and y >= cy + 4.5)
    c.dots(mouth, WISP_MOUTH)
    c.dots([(x, y) for x, y in mouth if y == min(yy for _, yy in mouth)], WISP_EYE)

    # A little spark circling beside the ghost, twinkling as it goes.
    a = s + 0.8
    px, py = cx + 26.0 + 3.0 * math.cos(a), 14.0 + 5.0 * math.sin(a)
    size = 4.2 + 1.0 * math.cos(s * 3)
    star = polygon([(px + math.cos(k * math.pi / 4 - math.pi / 2) * (size if k % 2 == 0 else size * 0.38),
                     py + math.sin(k * math.pi / 4 - math.pi / 2) * (size if k % 2 == 0 else size * 0.38))
                    for k in range(8)])
    c.part(union(star, ellipse(px, py, 1.0, 1.0)),
           lambda x, y: WISP_SPARK_LIGHT if math.hypot(x - px, y - py) < 1.3 else WISP_SPARK, WISP_OUTLINE)
    return c.pixels


# --------------------------------------------------------------------------------------------
# Checks that the artwork suits key-colour cut-outs.


def check_frame(name, pixels, key):
    height, width = len(pixels), len(pixels[0])
    assert pixels[0][0] == key, f'{name}: top-left pixel is not the key colour'
    for x in range(width):
        assert pixels[0][x] == key and pixels[height - 1][x] == key, f'{name}: touches the edge'
    for y in range(height):
        assert pixels[y][0] == key and pixels[y][width - 1] == key, f'{name}: touches the edge'
    colours = {c for row in pixels for c in row}
    assert len(colours) <= 256, f'{name}: too many colours'


def check_outline(name, pixels, key, outline):
    """Every shown pixel beside the key colour is the outline colour, so no fringe shows."""
    height, width = len(pixels), len(pixels[0])
    for y in range(height):
        for x in range(width):
            if pixels[y][x] == key:
                continue
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                nx, ny = x + dx, y + dy
                if pixels[ny][nx] == key:
                    assert pixels[y][x] == outline, f'{name}: soft edge at {x},{y}'


def preview(path, groups):
    """All frames at actual size and at 4x on a desktop-like background."""
    scale, pad = 4, 8
    rows = []
    for frames, key in groups:
        fw, fh = len(frames[0][0]), len(frames[0])
        rows.append((frames, key, fw, fh))
    width = max(pad + len(f) * (fw * scale + pad) for f, _, fw, _ in rows)
    height = sum(fh + pad + fh * scale + pad * 2 for _, _, _, fh in rows) + pad

    def desk(x, y):
        g = y / height
        return (int(40 + 30 * g), int(90 + 40 * g), int(140 + 30 * g)) if (x // 48 + y // 48) % 2 else \
               (int(58 + 30 * g), int(110 + 40 * g), int(150 + 30 * g))
    out = [[desk(x, y) for x in range(width)] for y in range(height)]
    top = pad
    for frames, key, fw, fh in rows:
        for n, frame in enumerate(frames):
            for y in range(fh):
                for x in range(fw):
                    if frame[y][x] != key:
                        out[top + y][pad + n * (fw + pad) + x] = frame[y][x]
        top += fh + pad
        for n, frame in enumerate(frames):
            for y in range(fh * scale):
                for x in range(fw * scale):
                    c = frame[y // scale][x // scale]
                    if c != key:
                        out[top + y][pad + n * (fw * scale + pad) + x] = c
        top += fh * scale + pad * 2
    with open(path, 'wb') as f:
        f.write(png_file(out))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--preview', help='also write a PNG preview of every picture here')
    args = parser.parse_args()

    face = control_face()
    write('assets/control_face.bmp', bmp_24(face))
    icon = program_icon()
    icon_bytes = icon_file(icon)
    write('assets/wisplet.ico', icon_bytes)
    for size in THEME_ICON_SIZES:
        write(f'packaging/icons/{size}x{size}/wisplet.png', png_rgba(theme_icon(icon, size)))
    errors = {size: error_icon(size) for size in ERROR_ICON_SIZES}
    write('assets/error_icon.png', png_rgba(errors[32]))
    write('assets/error_icon_64.png', png_rgba(errors[64]))
    write('assets/builtin_pictures.h', HEADER.encode())
    write('assets/builtin_pictures.cpp',
          builtin_source(argb_rows(face, MAGENTA), argb_rows(icon, None), icon_bytes,
                         argb_alpha_rows(errors[32]), argb_alpha_rows(errors[64])).encode())

    pip = [pip_frame(i) for i in range(PIP_FRAMES)]
    ico_frames = {3, 9}  # two frames as icons, to show that every frame format mixes in one folder
    for i, frame in enumerate(pip):
        check_frame(f'Pip {i + 1}', frame, PIP_KEY)
        check_outline(f'Pip {i + 1}', frame, PIP_KEY, PIP_OUTLINE)
        if i in ico_frames:
            write(f'characters/Pip/{i + 1:02d}.ico', ico_opaque_8(frame))
        else:
            write(f'characters/Pip/{i + 1:02d}.bmp', bmp_8(frame))
    wisp = [wisp_frame(i) for i in range(WISP_FRAMES)]
    for i, frame in enumerate(wisp):
        check_frame(f'Wisp {i + 1}', frame, WISP_KEY)
        check_outline(f'Wisp {i + 1}', frame, WISP_KEY, WISP_OUTLINE)
        write(f'characters/Wisp/{i + 1:02d}.gif', gif_file(frame))

    if args.preview:
        icon_shown = [[c if c is not None else MAGENTA for c in row] for row in icon]
        preview(args.preview, [([face], MAGENTA), ([icon_shown], MAGENTA), (pip, PIP_KEY), (wisp, WISP_KEY)])
    return 0


if __name__ == '__main__':
    sys.exit(main())
