#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets: small valid and invalid TGA and
BMP files for fuzz_image_readers (each prefixed with the byte that picks its
ending), a few paths for fuzz_texture_paths, replay scripts for
fuzz_replay_script (the project's own script, a recording, and the hostile
scripts the runner refuses), and WAV files for fuzz_wav_reader (each format
the reader takes and each fault it refuses).

usage: make_seeds.py OUT_DIR   (makes OUT_DIR/fuzz_image_readers,
                                OUT_DIR/fuzz_texture_paths,
                                OUT_DIR/fuzz_replay_script and
                                OUT_DIR/fuzz_wav_reader)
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


def wav(samples=64, tag=1, channels=1, rate=48000, bits=16, align=None, fmt_size=16,
        data_size=None, extra=False, fmt_last=False):
    """A RIFF/WAVE file of a ramp of `samples` samples (per channel)."""
    align = channels * bits // 8 if align is None else align
    fmt = struct.pack("<HHIIHH", tag, channels, rate, rate * align, align, bits)
    fmt = (fmt + bytes(max(0, fmt_size - 16)))[:fmt_size]
    if tag == 0xFFFE and fmt_size >= 26:
        fmt = fmt[:24] + struct.pack("<H", 1) + fmt[26:]
    width = max(1, bits // 8)
    data = b"".join(((i * 997) % 251).to_bytes(1, "little") * width
                    for i in range(samples * channels))
    size = len(data) if data_size is None else data_size

    def chunk(name, body, length):
        return name + struct.pack("<I", length) + body + (b"\0" if len(body) % 2 else b"")
    parts = [chunk(b"fmt ", fmt, len(fmt))]
    if extra:
        parts.append(chunk(b"LIST", b"INFOx", 5))
    parts.append(chunk(b"data", data, size))
    if fmt_last:
        parts.reverse()
    body = b"WAVE" + b"".join(parts)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def main():
    out = sys.argv[1]
    sounds = os.path.join(out, "fuzz_wav_reader")
    os.makedirs(sounds, exist_ok=True)
    good = wav()
    for name, data in {
        "pcm16_mono": good,
        "pcm16_stereo": wav(channels=2),
        "pcm8_mono": wav(bits=8),
        "pcm8_stereo_22050": wav(channels=2, bits=8, rate=22050),
        "extensible": wav(tag=0xFFFE, channels=2, fmt_size=40),
        "list_before_data": wav(extra=True),
        "rate_1000_long": wav(samples=2000, rate=1000),
        "cut_header": good[:10],
        "cut_data": good[:-3],
        "data_past_end": wav(data_size=1 << 30),
        "half_frames": wav(channels=2, data_size=126),
        "short_fmt": wav(fmt_size=12),
        "wrong_align": wav(align=4),
        "float": wav(tag=3, bits=32),
        "bits24": wav(bits=24),
        "three_channels": wav(channels=3),
        "rate_zero": wav(rate=0),
        "data_before_fmt": wav(fmt_last=True),
        "not_riff": b"RIFX" + good[4:],
    }.items():
        with open(os.path.join(sounds, name), "wb") as f:
            f.write(data)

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


    scripts = os.path.join(out, "fuzz_replay_script")
    os.makedirs(scripts, exist_ok=True)
    header = b"# Tarvel recording: tarvel-replay --game DIR FILE plays it\n"
    recording = header + (b"options 800 600 200 24 0\nwindow 800 600 framed\npass 1016\n"
                          b"idle 2 1048\nmove 100 50\npress left\npass 1064\nkey 16 down\n"
                          b"focus off\nresize 400 300\npaint\nfail keyboard on\n"
                          b"pass 1208 1209\nbox Can't Read Options File, reverting to defaults.\n"
                          b"display 1024 768 24\nmode 800 600\nclose\n")
    demo = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                        "replay", "demo.replay")
    with open(demo, "rb") as f:
        demo_text = f.read()
    hostile = {
        "demo": demo_text,
        "recording": recording,
        "shot_dotdot": b"frame 2\nshot ../../../../tmp/victim.txt\n",
        "shot_absolute": b"frame 2\nshot /tmp/victim.txt\n",
        "shot_folder": b"shot a/b\n",
        "resize_huge": b"frame 3\nresize 1000000000 1000000000\nframe 1\nshot b.png\n",
        "resize_negative": b"resize -1 2\n",
        "cut_mid_line": recording[:200] + b"move 155",
        "idle_months": b"idle 1000000000 5000\n",
        "frame_months": b"frame 1000000000\n",
        "wait_months": b"step 1\nwait 1000000000\n",
        "wait_step0": b"step 0\nframe\nwait 100\n",
        "options_minus_zero": b"options 800 -0\n",
        "display_huge": b"display 100000 100000 24\n",
        "window_negative": b"window -1 -1\n",
        "crlf_nul": b"frame 2\r\nmove 1\x00 2\r\nclick\r\n",
        "nul_in_comment": b"frame 2 # a\x00b\nshot a\x00.png\n",
        "byte_order_mark": b"\xef\xbb\xbf" + recording,
        "byte_order_mark_later": b"frame\n\xef\xbb\xbfframe\nkey \xc2\x9b down\n",
        "window_past_surface": header + b"window 20000 20000 framed\nresize 2147483647 0\n"
                               b"shot " + b"x" * 256 + b"\n",
        "box_long": b"box " + b"x" * 4000 + b"\n",
    }
    for name, data in hostile.items():
        with open(os.path.join(scripts, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
