#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpus (fuzz/corpus/<target>/): a few tiny files of each
kind the parsers meet, built here byte by byte. Run again after changing it; the files
are committed so that a run starts from them."""
import os
import struct
import sys

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def seg(marker, body):
    return bytes([0xFF, marker]) + struct.pack(">H", len(body) + 2) + body


def exif(orientation, little=True, ifd1=False, count=1):
    e = "<" if little else ">"
    t = (b"II" if little else b"MM") + struct.pack(e + "HI", 42, 8)
    entry = struct.pack(e + "HHIHH", 0x0112, 3, count, orientation, 0)
    make = struct.pack(e + "HHII", 0x010F, 2, 4, 0x41424300)
    if ifd1:
        t += struct.pack(e + "H", 1) + make + struct.pack(e + "I", 8 + 2 + 12 + 4)
        t += struct.pack(e + "H", 1) + entry + struct.pack(e + "I", 0)
    else:
        t += struct.pack(e + "H", 2) + make + entry + struct.pack(e + "I", 0)
    return b"Exif\0\0" + t


def exif_thumbnail(little=True):
    """IFD0 with the orientation, IFD1 naming a tiny JPEG stored right after it."""
    e = "<" if little else ">"
    t = (b"II" if little else b"MM") + struct.pack(e + "HI", 42, 8)
    t += struct.pack(e + "H", 1) + struct.pack(e + "HHIHH", 0x0112, 3, 1, 6, 0)
    t += struct.pack(e + "I", 8 + 2 + 12 + 4)
    small = jpeg()
    start = 8 + 2 + 12 + 4 + 2 + 3 * 12 + 4
    t += struct.pack(e + "H", 3) + struct.pack(e + "HHIHH", 0x0103, 3, 1, 6, 0)
    t += struct.pack(e + "HHII", 0x0201, 4, 1, start) + struct.pack(e + "HHII", 0x0202, 4, 1, len(small))
    t += struct.pack(e + "I", 0) + small
    return b"Exif\0\0" + t


def jpeg(before=b"", marker=0xC0):
    sof = bytes([8]) + struct.pack(">HH", 30, 40) + bytes([3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1])
    sos = bytes([3, 1, 0, 2, 0x11, 3, 0x11, 0, 63, 0])
    return b"\xFF\xD8" + before + seg(marker, sof) + seg(0xDA, sos) + b"\x00" * 8 + b"\xFF\xD9"


def decodable(sampling, width=16, height=16, before=b"", restart=0):
    """A JPEG the decoder reads to pixels: every block its DC alone (a flat grey), coded
    with one-bit Huffman codes, so the scan is two bits a block. `sampling` gives each
    component's (h, v)."""
    hmax = max(h for h, _ in sampling)
    vmax = max(v for _, v in sampling)
    mcus = -(-width // (8 * hmax)) * -(-height // (8 * vmax))
    if len(sampling) == 1:  # one component is not interleaved: a block an MCU
        mcus = -(-width // 8) * -(-height // 8)
        blocks = 1
    else:
        blocks = sum(h * v for h, v in sampling)
    dqt = seg(0xDB, bytes([0]) + bytes([1] * 64))
    one = bytes([1] + [0] * 15) + bytes([0])
    dht = seg(0xC4, bytes([0x00]) + one + bytes([0x10]) + one)
    sof = bytes([8]) + struct.pack(">HH", height, width) + bytes([len(sampling)])
    for i, (h, v) in enumerate(sampling):
        sof += bytes([i + 1, h << 4 | v, 0])
    sos = bytes([len(sampling)]) + b"".join(bytes([i + 1, 0]) for i in range(len(sampling)))
    sos += bytes([0, 63, 0])
    dri = seg(0xDD, struct.pack(">H", restart)) if restart else b""
    scan = b""
    per = restart if restart else mcus
    for n in range(0, mcus, per):
        bits = 2 * blocks * min(per, mcus - n)
        scan += bytes(bits // 8) + (bytes([0xFF >> (bits % 8)]) if bits % 8 else b"")
        if restart and n + per < mcus:
            scan += bytes([0xFF, 0xD0 + (n // per) % 8])
    return (b"\xFF\xD8" + before + dqt + dht + dri + seg(0xC0, sof) + seg(0xDA, sos) + scan
            + b"\xFF\xD9")


def icc_chunk(seq, count, body):
    return seg(0xE2, b"ICC_PROFILE\0" + bytes([seq, count]) + body)


def cmyk_jpeg(before=b""):
    sof = bytes([8]) + struct.pack(">HH", 30, 40) + bytes([4, 1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0, 4, 0x11, 0])
    sos = bytes([4, 1, 0, 2, 0, 3, 0, 4, 0, 0, 63, 0])
    return b"\xFF\xD8" + before + seg(0xC0, sof) + seg(0xDA, sos) + b"\x00" * 8 + b"\xFF\xD9"


def gif(sw, sh, left=0, top=0, fw=4, fh=3):
    out = b"GIF89a" + struct.pack("<HH", sw, sh) + bytes([0x81, 0, 0]) + bytes(12)
    out += b"\x21\xFE\x03abc\x00"
    out += b"\x2C" + struct.pack("<HHHH", left, top, fw, fh) + b"\x00"
    out += b"\x02\x02\x44\x01\x00\x3B"
    return out


def bmp(os2, w, h, bits=24):
    head = b"BM" + struct.pack("<III", 0, 0, 26 if os2 else 54)
    if os2:
        info = struct.pack("<IhhHH", 12, w, h, 1, bits)
    else:
        info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, bits, 0, 0, 0, 0, 0, 0)
    return head + info + bytes(16)


def png(w, h):
    return b"\x89PNG\r\n\x1a\n" + struct.pack(">I", 13) + b"IHDR" + struct.pack(">II", w, h) + bytes([8, 6, 0, 0, 0])


seeds = {
    "fuzz_picture_header": {
        "jpeg": jpeg(),
        "jpeg-exif6": jpeg(seg(0xE1, exif(6))),
        "jpeg-exif8-be": jpeg(seg(0xE1, exif(8, little=False))),
        "jpeg-ifd1": jpeg(seg(0xE1, exif(6, ifd1=True))),
        "jpeg-exif-thumbnail": jpeg(seg(0xE1, exif_thumbnail())),
        "jpeg-exif-thumbnail-be": jpeg(seg(0xE1, exif_thumbnail(little=False))),
        "jpeg-xmp-exif": jpeg(seg(0xE1, b"http://ns.adobe.com/xap/1.0/\0<x/>") + seg(0xE1, exif(3))),
        "jpeg-count2": jpeg(seg(0xE1, exif(6, count=2))),
        "jpeg-zero-app": jpeg(b"\xFF\xE2\x00\x00\xFF\x00\xFF\xFF"),
        "jpeg-progressive": jpeg(marker=0xC2),
        "jpeg-cmyk": cmyk_jpeg(),
        "jpeg-cmyk-adobe": cmyk_jpeg(seg(0xEE, b"Adobe\0\x64\0\0\0\0\x02")),
        "gif": gif(4, 3),
        "gif-0x0": gif(0, 0, 2, 1),
        "bmp": bmp(False, 3, -2),
        "bmp-os2": bmp(True, 3, -25536),
        "png": png(5, 4),
    },
    "fuzz_natural_jpeg": {
        "grey": decodable([(1, 1)], 24, 16),
        "420": decodable([(2, 2), (1, 1), (1, 1)], 40, 24),
        "422-restart": decodable([(2, 1), (1, 1), (1, 1)], 48, 16, restart=1),
        "444-icc": decodable([(1, 1), (1, 1), (1, 1)], 16, 8,
                             icc_chunk(1, 2, bytes(100)) + icc_chunk(2, 2, bytes(40))),
        "420-exif6": decodable([(2, 2), (1, 1), (1, 1)], 32, 16, seg(0xE1, exif(6))),
        "progressive": jpeg(marker=0xC2),
        "cut": decodable([(2, 2), (1, 1), (1, 1)], 64, 64)[:-6],
    },
    "fuzz_file_url": {
        "path": b"/home/anna/Foto/al mare.jpg",
        "url": b"file:///tmp/a%20b%FF%2523.jpg",
        "nul": b"/tmp/b1.jpg%00.txt",
        "slash": b"/tmp/a%2Fb.jpg",
        "entities": b"/f/\"><x&amp;&#233;&#x1F600;.jpg",
    },
    "fuzz_page_markup": {
        "picture": b'<IMG src="file:///home/a%20b.jpg"WIDTH=400 HEIGHT=300>',
        "strip": b'<CENTER><FONT color=#FFFFFF><H4>a.jpg</H4></FONT><A href="/a.jpg"><IMG src="/a.jpg" WIDTH=80 HEIGHT=60></A><BR>'
                 b'<A href="/b.jpg"><IMG src="file://localhost/b.jpg" height="+12px"></A><BR></CENTER>',
        "flat": b"<body>riga<br><a href='/x'><img src=/x.jpg></a><br>testo<br><img src=\"/y%00.jpg\"><br></body>",
        "comment": b"<!-- <img src=x> --><p title='a>b'>x</p><img src=\"unclosed",
    },
    "fuzz_name_order": {
        # first byte: 1 sorted, 2 in a folder, the rest how often the list is read
        "photos": b"\x03IMG_0002.JPG\nIMG_0001.jpg\nimg_0001.JPG\nDSC01.jpg\nIMG_0010.JPG",
        "accents": b"\x0b\xc3\x89t\xc3\xa9.jpg\n\xc3\xa9t\xc3\xa9.jpg\nEte.jpg\n\xff.jpg\n\xc3",
        "folders": b"\x07a/b.jpg\na.jpg\n/x.jpg\n\n//\nb/\xc3\xa9/c.jpg\nb/\xc3\x89/d.jpg",
        "tied": b"\x05abcdefgh1\nABCDEFGH0\nabcdefgh0\nabcdefgh\nabcdefg",
        "unsorted": b"\x00z\ny\nx\nZ",
    },
    "fuzz_command_line": {
        "file": b"foto.jpg",
        "url": b"file:///tmp/b1.jpg%00.txt",
        "host": b"file://altrove/foto.jpg",
        "options": b"-platform\0offscreen\0--reverse\0-style=Fusion\0dcartella",
        "help": b"--help",
        "dashes": b"--\0--version\0efile.jpg",
        "wrong": b"--versione=2",
    },
}

for target, files in seeds.items():
    folder = os.path.join(root, target)
    os.makedirs(folder, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
print("seeds written under", root, file=sys.stderr)
