#!/usr/bin/env python3
"""Draws the about box's splash picture, resources/program/UI/Splash.bmp.

The top of the about box's band: the product's shield sign on the band
colour, with faint rings around it. Drawn at twice the band's 420 x 108
pixels, so that the image library scales it down smoothly at 100 % and keeps
it sharp on larger displays. Its edges are the plain band colour, so that it
meets the band under it without a seam. Only the standard library is used.

    tools/make-splash.py [output.bmp]
"""
import math
import struct
import sys

SCALE = 2
WIDTH, HEIGHT = 420 * SCALE, 108 * SCALE
BAND = (27, 54, 93)
GLOW = (44, 84, 136)
LIGHT_BLUE = (66, 153, 225)
ACCENT = (0, 103, 192)
WHITE = (255, 255, 255)
CX, CY = WIDTH / 2, 68 * SCALE  # the sign's centre, where the band's logo stands
SIGN = 72 * SCALE               # the sign's square


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def clamp(value):
    return max(0.0, min(1.0, value))


def edge_fade(x, y):
    """1 inside, 0 at the picture's edges: rings fade out before the border."""
    fx = clamp(min(x, WIDTH - x) / (90 * SCALE))
    fy = clamp(min(y, HEIGHT - 8 * SCALE - y) / (24 * SCALE))
    return fx * fy


def bezier(points, p0, p1, p2, p3, steps=24):
    for i in range(1, steps + 1):
        t = i / steps
        u = 1 - t
        points.append((u ** 3 * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t ** 3 * p3[0],
                       u ** 3 * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t ** 3 * p3[1]))


def shield():
    """The sign's outline, as the skin engine draws its "logo" picture."""
    s, x, y, cx = SIGN, CX - SIGN / 2, CY - SIGN / 2, CX
    p = [(cx, y + s * 0.04)]
    bezier(p, (cx, y + s * 0.04), (cx + s * 0.2, y + s * 0.16), (cx + s * 0.36, y + s * 0.16), (cx + s * 0.4, y + s * 0.16))
    bezier(p, (cx + s * 0.4, y + s * 0.16), (cx + s * 0.42, y + s * 0.62), (cx + s * 0.2, y + s * 0.84), (cx, y + s * 0.96))
    bezier(p, (cx, y + s * 0.96), (cx - s * 0.2, y + s * 0.84), (cx - s * 0.42, y + s * 0.62), (cx - s * 0.4, y + s * 0.16))
    bezier(p, (cx - s * 0.4, y + s * 0.16), (cx - s * 0.36, y + s * 0.16), (cx - s * 0.2, y + s * 0.16), (cx, y + s * 0.04))
    return p


def inside(polygon, px, py):
    result = False
    j = len(polygon) - 1
    for i in range(len(polygon)):
        (xi, yi), (xj, yj) = polygon[i], polygon[j]
        if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
            result = not result
        j = i
    return result


def segment_distance(px, py, a, b):
    dx, dy = b[0] - a[0], b[1] - a[1]
    t = clamp(((px - a[0]) * dx + (py - a[1]) * dy) / (dx * dx + dy * dy))
    return math.hypot(px - a[0] - t * dx, py - a[1] - t * dy)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "resources/program/UI/Splash.bmp"
    pixels = [[BAND] * WIDTH for _ in range(HEIGHT)]

    # A soft glow behind the sign and faint rings around it, with a few
    # points of light on them.
    rings = [(52, 0.16), (78, 0.11), (108, 0.08), (142, 0.06), (180, 0.045)]
    dots = [(78, -32), (108, 212), (142, -148), (180, 24), (108, -96), (52, 140)]
    dot_points = [(CX + r * SCALE * math.cos(math.radians(a)), CY + r * SCALE * math.sin(math.radians(a)), r)
                  for r, a in dots]
    for y in range(HEIGHT):
        for x in range(WIDTH):
            px, py = x + 0.5, y + 0.5
            fade = edge_fade(px, py)
            d = math.hypot(px - CX, (py - CY) * 1.15)
            colour = mix(BAND, GLOW, clamp(1 - d / (150 * SCALE)) ** 1.6 * fade)
            distance = math.hypot(px - CX, py - CY)
            for radius, strength in rings:
                cover = clamp(0.75 * SCALE + 0.5 - abs(distance - radius * SCALE))
                if cover:
                    colour = mix(colour, WHITE, cover * strength * fade)
            for dx, dy, r in dot_points:
                cover = clamp(2.2 * SCALE + 0.5 - math.hypot(px - dx, py - dy))
                if cover:
                    colour = mix(colour, LIGHT_BLUE, cover * 0.85 * fade)
            pixels[y][x] = colour

    # The sign, 4 x 4 samples a pixel, with its check mark.
    outline = shield()
    s = SIGN
    check = [(CX - s * 0.17, CY + s * 0.02), (CX - s * 0.04, CY + s * 0.15), (CX + s * 0.19, CY - s * 0.1)]
    half_stroke = s * 0.045
    top, bottom = CY - s / 2, CY + s / 2
    for y in range(int(top) - 1, int(bottom) + 2):
        for x in range(int(CX - s / 2) - 1, int(CX + s / 2) + 2):
            total = [0.0, 0.0, 0.0]
            for sy in range(4):
                for sx in range(4):
                    px, py = x + (sx + 0.5) / 4, y + (sy + 0.5) / 4
                    colour = pixels[y][x]
                    if inside(outline, px, py):
                        colour = mix(LIGHT_BLUE, ACCENT, clamp((py - top) / (bottom - top)))
                        if min(segment_distance(px, py, check[0], check[1]),
                               segment_distance(px, py, check[1], check[2])) <= half_stroke:
                            colour = WHITE
                    for i in range(3):
                        total[i] += colour[i] / 16
            pixels[y][x] = tuple(total)

    # A 24-bit bottom-up BMP.
    stride = (WIDTH * 3 + 3) & ~3
    body = bytearray()
    for row in reversed(pixels):
        line = bytearray()
        for r, g, b in row:
            line += bytes((round(b), round(g), round(r)))
        body += line + bytes(stride - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(body), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(body), 3780, 3780, 0, 0)
    with open(out, "wb") as f:
        f.write(header + info + body)


if __name__ == "__main__":
    main()
