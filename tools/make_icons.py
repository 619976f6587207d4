#!/usr/bin/env python3
"""Makes the program's six icon files in icons/ from icons/source.png (1024 x 1024 RGBA).

Run by hand after changing the source image, and commit the outputs; neither the build nor
the tests run it. Sizes are made by halving (averaging 2 x 2 pixels with premultiplied alpha),
so only powers of two below the source's size are offered.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import png_rgba  # noqa: E402

ICONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "icons")


def halve(size, px):
    half = size // 2
    out = bytearray(half * half * 4)
    for y in range(half):
        for x in range(half):
            r = g = b = a = 0
            for dy in (0, 1):
                at = ((2 * y + dy) * size + 2 * x) * 4
                for p in (px[at : at + 4], px[at + 4 : at + 8]):
                    r += p[0] * p[3]
                    g += p[1] * p[3]
                    b += p[2] * p[3]
                    a += p[3]
            o = (y * half + x) * 4
            if a:
                out[o : o + 4] = bytes((round(r / a), round(g / a), round(b / a), round(a / 4)))
    return half, out


def ico(pngs):
    """An ICO file holding PNG images, smallest first."""
    head = struct.pack("<HHH", 0, 1, len(pngs))
    offset = len(head) + 16 * len(pngs)
    entries, bodies = b"", b""
    for size, data in pngs:
        dim = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset + len(bodies))
        bodies += data
    return head + entries + bodies


def icns(pngs):
    """An ICNS file with the PNG-holding entries for 128, 256, 512 and 1024 pixels."""
    kinds = {128: b"ic07", 256: b"ic08", 512: b"ic09", 1024: b"ic10"}
    body = b"".join(kinds[s] + struct.pack(">I", 8 + len(d)) + d for s, d in pngs if s in kinds)
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


def main():
    size, height, px = png_rgba.read(os.path.join(ICONS, "source.png"))
    if size != 1024 or height != 1024:
        print("icons/source.png must be 1024 x 1024", file=sys.stderr)
        return 1
    pngs = {size: png_rgba.encode(size, size, px)}
    while size > 16:
        size, px = halve(size, px)
        pngs[size] = png_rgba.encode(size, size, px)
    outputs = {
        "32x32.png": pngs[32],
        "128x128.png": pngs[128],
        "128x128@2x.png": pngs[256],
        "icon.png": pngs[512],
        "icon.ico": ico([(s, pngs[s]) for s in (16, 32, 64, 128, 256)]),
        "icon.icns": icns(sorted(pngs.items())),
    }
    for name, data in outputs.items():
        with open(os.path.join(ICONS, name), "wb") as f:
            f.write(data)
        print(f"icons/{name}: {len(data)} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
