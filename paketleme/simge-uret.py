#!/usr/bin/env python3
"""Draws DORVEK's icon (paketleme/dorvek.ico): a white "D" on a rounded blue
square, at 16, 24, 32, 48 and 256 pixels,
each a 32-bit image with its transparency. Run it again after changing the
drawing; the .ico it writes is what the build uses.

Usage: paketleme/simge-uret.py [OUTPUT.ico]
"""
import struct
import sys
import zlib

MAVI = (0x1F, 0x4E, 0x9C)
BEYAZ = (0xFF, 0xFF, 0xFF)


def kapsama(n, x, y, icinde):
    """How much of pixel (x, y) of an n-pixel image `icinde` covers (4x4 samples)."""
    say = 0
    for i in range(4):
        for j in range(4):
            if icinde((x + (i + 0.5) / 4) / n, (y + (j + 0.5) / 4) / n):
                say += 1
    return say / 16


def kare(u, v):
    r = 0.18
    dx = max(abs(u - 0.5) - (0.5 - r), 0)
    dy = max(abs(v - 0.5) - (0.5 - r), 0)
    return dx * dx + dy * dy <= r * r


def harf_d(u, v):
    # The stem and the bowl of a "D", as a ring cut on its left.
    if 0.28 <= u <= 0.40 and 0.22 <= v <= 0.78:
        return True
    if u < 0.34:
        return False
    du, dv = (u - 0.40) / 0.30, (v - 0.5) / 0.28
    d = du * du + dv * dv
    ic_u, ic_v = (u - 0.40) / 0.18, (v - 0.5) / 0.16
    return d <= 1 and ic_u * ic_u + ic_v * ic_v >= 1


def piksel(n, x, y):
    a = kapsama(n, x, y, kare)
    if a == 0:
        return (0, 0, 0, 0)
    b = kapsama(n, x, y, harf_d)
    renk = tuple(round(m * (1 - b) + w * b) for m, w in zip(MAVI, BEYAZ))
    return renk + (round(255 * a),)


def dib(n):
    """An icon image as Windows keeps it: header, bottom-up BGRA, AND mask."""
    baslik = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 32, 0, 0, 0, 0, 0, 0)
    satirlar = b""
    for y in reversed(range(n)):
        for x in range(n):
            r, g, b, a = piksel(n, x, y)
            satirlar += bytes((b, g, r, a))
    maske_satiri = ((n + 31) // 32) * 4
    return baslik + satirlar + b"\0" * (maske_satiri * n)


def png(n):
    """The 256-pixel image as PNG, as Windows expects it at that size."""
    ham = b""
    for y in range(n):
        ham += b"\0" + b"".join(bytes(piksel(n, x, y)) for x in range(n))

    def parca(tur, veri):
        return struct.pack(">I", len(veri)) + tur + veri + struct.pack(">I", zlib.crc32(tur + veri))

    return (b"\x89PNG\r\n\x1a\n" + parca(b"IHDR", struct.pack(">IIBBBBB", n, n, 8, 6, 0, 0, 0)) +
            parca(b"IDAT", zlib.compress(ham, 9)) + parca(b"IEND", b""))


def main():
    cikti = sys.argv[1] if len(sys.argv) > 1 else "paketleme/dorvek.ico"
    boyutlar = [16, 24, 32, 48, 256]
    resimler = [png(n) if n == 256 else dib(n) for n in boyutlar]
    veri = struct.pack("<HHH", 0, 1, len(boyutlar))
    yer = 6 + 16 * len(boyutlar)
    for n, r in zip(boyutlar, resimler):
        veri += struct.pack("<BBBBHHII", n % 256, n % 256, 0, 0, 1, 32, len(r), yer)
        yer += len(r)
    with open(cikti, "wb") as f:
        f.write(veri + b"".join(resimler))


if __name__ == "__main__":
    main()
