#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets: small valid and invalid TGA and
BMP files for fuzz_image_readers (each prefixed with the byte that picks its
ending), and a few paths for fuzz_texture_paths.

usage: make_seeds.py OUT_DIR   (makes OUT_DIR/fuzz_image_readers and
                                OUT_DIR/fuzz_texture_paths)
"""
import os
import struct
import sys

TGA, BMP, JPG = 0, 1, 6  # indices into the target's list of endings


def pattern(width, height, bpp, seed=1):
    state = seed * 2654435761 + 12345
    out = bytearray()
    for _ in range(width * height * bpp):
        state = (state * 1103515245 + 12345) & 0xFFFFFFFF
        out.append((state >> 16) & 0xFF)
    return bytes(out)


def tga(width, height, bpp, image_type=2, id_length=0, cmap=None, top=False, depth=None):
    cmap_type, cmap_length, cmap_bits = (1,) + cmap if cmap else (0, 0, 0)
    descriptor = (8 if bpp == 4 else 0) | (0x20 if top else 0)
    header = struct.pack("<BBBHHBHHHHBB", id_length, cmap_type, image_type, 0, cmap_length,
                         cmap_bits, 0, 0, width, height, depth or bpp * 8, descriptor)
    body = bytes(range(id_length)) + bytes(cmap_length * ((cmap_bits + 7) // 8))
    return header + body + pattern(width, height, bpp)


def bmp(width, height, bits=24, compression=0, info_size=40, image_size=None):
    row = (width * 3 + 3) & ~3
    block = bytearray()
    pixels = pattern(width, abs(height), 3)
    for y in range(abs(height)):
        block += pixels[y * width * 3:(y + 1) * width * 3] + b"\xee" * (row - width * 3)
    offset = 14 + info_size
    info = struct.pack("<IiiHHIIiiII", info_size, width, height, 1, bits, compression,
                       len(block) if image_size is None else image_size, 2835, 2835, 0, 0)
    info += bytes(info_size - 40)
    return b"BM" + struct.pack("<IHHI", offset + len(block), 0, 0, offset) + info + bytes(block)


def main():
    out = sys.argv[1]
    readers = os.path.join(out, "fuzz_image_readers")
    paths = os.path.join(out, "fuzz_texture_paths")
    os.makedirs(readers, exist_ok=True)
    os.makedirs(paths, exist_ok=True)

    seeds = {
        "tga24_4x2": (TGA, tga(4, 2, 3)),
        "tga32_2x4": (TGA, tga(2, 4, 4)),
        "tga24_2x2": (TGA, tga(2, 2, 3)),
        "tga_grey24": (TGA, tga(4, 4, 3, image_type=3)),
        "tga_top": (TGA, tga(4, 4, 4, top=True)),
        "tga_id_map": (TGA, tga(4, 4, 3, id_length=7, cmap=(5, 24))),
        "tga_rle": (TGA, tga(4, 4, 3, image_type=10)),
        "tga_8bit": (TGA, tga(4, 4, 1, image_type=3)),
        "tga_3x4": (TGA, tga(3, 4, 3)),
        "tga_cut": (TGA, tga(8, 8, 3)[:100]),
        "tga_header_only": (TGA, tga(16, 16, 4)[:18]),
        "bmp_4x4": (BMP, bmp(4, 4)),
        "bmp_2x2": (BMP, bmp(2, 2)),
        "bmp_v5": (BMP, bmp(8, 2, info_size=124)),
        "bmp_size0": (BMP, bmp(4, 2, image_size=0)),
        "bmp_topdown": (BMP, bmp(4, -4)),
        "bmp_8bit": (BMP, bmp(4, 4, bits=8)),
        "bmp_rle": (BMP, bmp(4, 4, compression=1)),
        "bmp_cut": (BMP, bmp(8, 8)[:60]),
        "jpg": (JPG, b"\xff\xd8\xff\xe0" + bytes(16)),
    }
    for name, (ending, data) in seeds.items():
        with open(os.path.join(readers, name), "wb") as f:
            f.write(bytes([ending]) + data)

    for i, path in enumerate([b"Data/Menu/scene1.tga", b"a.BMP", b"xbmp", b"photo.jpg", b"ab",
                              b"", b"x" * 200 + b".tga", b"tga.", b"\xff\xfe.TgA"]):
        with open(os.path.join(paths, "path%d" % i), "wb") as f:
            f.write(path)


if __name__ == "__main__":
    main()
