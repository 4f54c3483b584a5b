#!/usr/bin/env python3
"""Writes the hicolor theme icons (data/icons/varn-simulator-{16,32,128}.png) from the window
icon's XPM images, so the desktop and the window show the same picture. The 128 pixel icon is the
32 pixel image enlarged four times, pixel for pixel."""
import re
import struct
import sys
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


def read_xpm(path):
    strings = re.findall(r'"([^"]*)"', path.read_text())
    width, height, colours, per_pixel = map(int, strings[0].split()[:4])
    palette = {}
    for entry in strings[1:1 + colours]:
        key, rest = entry[:per_pixel], entry[per_pixel:].split()
        value = rest[rest.index("c") + 1]
        palette[key] = (0, 0, 0, 0) if value.lower() == "none" else tuple(int(value[i:i + 2], 16) for i in (1, 3, 5)) + (255,)
    rows = strings[1 + colours:1 + colours + height]
    return [[palette[row[x * per_pixel:(x + 1) * per_pixel]] for x in range(width)] for row in rows]


def write_png(path, pixels, scale=1):
    rows = [[p for p in row for _ in range(scale)] for row in pixels for _ in range(scale)]
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    path.write_bytes(png)


def main():
    icons = ROOT / "src" / "app" / "icons"
    out = ROOT / "data" / "icons"
    out.mkdir(parents=True, exist_ok=True)
    small, large = read_xpm(icons / "app_icon_16.xpm"), read_xpm(icons / "app_icon_32.xpm")
    write_png(out / "varn-simulator-16.png", small)
    write_png(out / "varn-simulator-32.png", large)
    write_png(out / "varn-simulator-128.png", large, scale=4)
    return 0


if __name__ == "__main__":
    sys.exit(main())
