#!/usr/bin/env python3
"""Draws the program's icon (a 32x32, 32-bit single-image .ico), the live window's tray icon (a
seven-image .ico, 16 to 64 pixels), the start picture's title (PNG), and the program's icon for the
desktop: hicolor PNGs from 16 to 256 pixels and a scalable SVG of the same badge.

The files are committed under src/assets; run this again only to change their look.
"""
import math
import shutil
import struct
import subprocess
import sys
import zlib
from pathlib import Path

ASSETS = Path(__file__).resolve().parent.parent / "src" / "assets"


def play_badge(x, y, size):
    """A round badge with a play triangle: returns (r, g, b, a)."""
    c = (size - 1) / 2
    dx, dy = x - c, y - c
    r = math.hypot(dx, dy)
    if r > c:
        return (0, 0, 0, 0)
    # Triangle pointing right, centred.
    tx, ty = (x - c) / c, (y - c) / c
    inside = -0.35 <= tx <= 0.55 and abs(ty) <= (0.55 - tx) * 0.62
    if inside:
        return (255, 255, 255, 255)
    t = r / c
    return (int(230 - 60 * t), int(60 + 20 * t), int(40 + 10 * t), 255)


def write_icon(path):
    size = 32
    pixels = bytearray()
    for y in reversed(range(size)):  # bottom-up rows
        for x in range(size):
            r, g, b, a = play_badge(x, y, size)
            pixels += bytes((b, g, r, a))
    mask = bytes(size * size // 8)  # AND mask, all opaque (alpha decides)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask),
                         0, 0, 0, 0)
    image = header + pixels + mask
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32,
                                                           len(image), 6 + 16)
    data = directory + image
    assert len(data) == 4286, len(data)
    path.write_bytes(data)


def live_badge(x, y, size):
    """A rose rounded square with a white dot between two pairs of broadcast arcs: (r, g, b, a).
    Sampled four times per pixel, so the small sizes keep soft edges."""
    covered = []
    for sx, sy in ((0.25, 0.25), (0.75, 0.25), (0.25, 0.75), (0.75, 0.75)):
        u, v = (x + sx) / size * 2 - 1, (y + sy) / size * 2 - 1  # -1 .. 1 across the icon
        corner = 0.35
        qx, qy = max(abs(u) - (1 - corner), 0), max(abs(v) - (1 - corner), 0)
        if math.hypot(qx, qy) > corner:
            continue
        r = math.hypot(u, v)
        arc = any(abs(r - ring) < 0.07 and abs(u) > abs(v) * 1.1 for ring in (0.45, 0.72))
        if r < 0.2 or arc:
            covered.append((255, 255, 255))
        else:
            t = (v + 1) / 2
            covered.append((int(236 - 40 * t), int(64 - 20 * t), int(122 + 30 * t)))
    if not covered:
        return (0, 0, 0, 0)
    r, g, b = (sum(c[i] for c in covered) // len(covered) for i in range(3))
    return (r, g, b, 255 * len(covered) // 4)


def icon_image(size, draw):
    """One 32-bit image of an .ico: BITMAPINFOHEADER, bottom-up BGRA rows, an all-clear AND mask
    (its rows padded to four bytes)."""
    pixels = bytearray()
    for y in reversed(range(size)):
        for x in range(size):
            r, g, b, a = draw(x, y, size)
            pixels += bytes((b, g, r, a))
    mask = bytes(((size + 31) // 32) * 4 * size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask),
                         0, 0, 0, 0)
    return header + pixels + mask


def write_multi_icon(path, sizes, draw):
    images = [icon_image(size, draw) for size in sizes]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(sizes, images):
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image),
                                 offset)
        offset += len(image)
    path.write_bytes(directory + b"".join(images))


def png_chunk(kind, payload):
    return (struct.pack(">I", len(payload)) + kind + payload +
            struct.pack(">I", zlib.crc32(kind + payload) & 0xFFFFFFFF))


def write_start_title(path, width=960, height=498):
    """Writes the product's name and motto of the start picture, on a transparent ground cut to
    the letters, with their place on the picture in the PNG's oFFs chunk (the program draws the
    picture's gradient itself). Needs ImageMagick and the Noto CJK fonts."""
    if not shutil.which("convert"):
        sys.exit("make-assets: the start title needs ImageMagick's convert")
    bold = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"
    regular = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
    draw = ["convert", "-size", f"{width}x{height}", "xc:none", "-gravity", "center",
            "-fill", "#F2E6FF", "-font", bold, "-pointsize", "72", "-annotate", "+0-40",
            "Lumaru影视", "-fill", "#B9A6D6", "-font", regular, "-pointsize", "22",
            "-annotate", "+0+40", "点左侧“Lumaru”展开工具栏，粘贴视频地址，选择线路，按“播放”",
            "-trim"]
    place = subprocess.run(draw + ["-format", "%X %Y", "info:"], check=True,
                           capture_output=True, text=True).stdout
    x, y = (int(v) for v in place.split())
    png = subprocess.run(draw + ["+repage", "-strip", "PNG32:-"], check=True,
                         capture_output=True).stdout
    # oFFs in pixels goes before the image data.
    data_at = png.index(b"IDAT") - 4
    offset = png_chunk(b"oFFs", struct.pack(">iiB", x, y, 0))
    path.write_bytes(png[:data_at] + offset + png[data_at:])


def smooth_play_badge(x, y, size):
    """The play badge of the program's icon at any size, sampled 4x4 times per pixel so the edges
    of the disc and the triangle stay soft: (r, g, b, a) with straight alpha."""
    covered = []
    for sy in range(4):
        for sx in range(4):
            u = (x + (sx + 0.5) / 4) / size * 2 - 1  # -1 .. 1 across the icon
            v = (y + (sy + 0.5) / 4) / size * 2 - 1
            r = math.hypot(u, v)
            if r > 1:
                continue
            if -0.35 <= u <= 0.55 and abs(v) <= (0.55 - u) * 0.62:
                covered.append((255, 255, 255))
            else:
                covered.append((230 - 60 * r, 60 + 20 * r, 40 + 10 * r))
    if not covered:
        return (0, 0, 0, 0)
    r, g, b = (round(sum(c[i] for c in covered) / len(covered)) for i in range(3))
    return (r, g, b, round(255 * len(covered) / 16))


def write_png_rgba(path, size, draw):
    rows = bytearray()
    for y in range(size):
        rows.append(0)
        for x in range(size):
            rows += bytes(draw(x, y, size))
    png = b"\x89PNG\r\n\x1a\n"
    png += png_chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += png_chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += png_chunk(b"IEND", b"")
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(png)


# The badge as vectors: the same disc, gradient and triangle as smooth_play_badge on a 256 grid.
BADGE_SVG = """<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">
  <defs>
    <radialGradient id="disc" cx="128" cy="128" r="128" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="#e63c28"/>
      <stop offset="1" stop-color="#aa5032"/>
    </radialGradient>
  </defs>
  <circle cx="128" cy="128" r="128" fill="url(#disc)"/>
  <polygon points="83.2,56.6 83.2,199.4 198.4,128" fill="#ffffff"/>
</svg>
"""


def write_desktop_icons(root):
    for size in (16, 32, 48, 64, 128, 256):
        write_png_rgba(root / f"{size}x{size}" / "apps" / "lumaru.png", size, smooth_play_badge)
    scalable = root / "scalable" / "apps" / "lumaru.svg"
    scalable.parent.mkdir(parents=True, exist_ok=True)
    scalable.write_text(BADGE_SVG)


if __name__ == "__main__":
    ASSETS.mkdir(parents=True, exist_ok=True)
    write_icon(ASSETS / "lumaru.ico")
    write_multi_icon(ASSETS / "live.ico", (16, 20, 24, 32, 40, 48, 64), live_badge)
    write_start_title(ASSETS / "start-title.png")
    write_desktop_icons(ASSETS / "icons" / "hicolor")
    sys.exit(0)
