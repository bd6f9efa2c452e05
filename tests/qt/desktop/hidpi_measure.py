"""Pictures for the HiDPI check: writes the picture, reads the grabs (binary PPM)."""
import struct
import sys


def write_square(path):
    # 100 x 100 black, with a white border of 10 pixels: 24-bit BMP, rows bottom-up.
    width = height = 100
    def pixel(x, y):
        inside = 10 <= x < 90 and 10 <= y < 90
        return b"\x00\x00\x00" if inside else b"\xff\xff\xff"
    pixels = b"".join(pixel(x, y) for y in range(height) for x in range(width))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    pos += 1
    assert fields[0] == b"P6", "not a binary PPM"
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[pos:pos + width * height * 3]


def read_report(path):
    report = {}
    with open(path) as f:
        for line in f:
            key, _, value = line.rstrip("\n").partition("=")
            report[key] = value
    return report


def rect(report, name):
    position, size = report[name].rsplit(",", 1)
    x, y = (int(v) for v in position.split(","))
    w, h = (int(v) for v in size.split("x"))
    return x, y, w, h


def dark_pixels(ppm, report, scale):
    """Black device pixels inside the image view: the picture's square, once drawn."""
    width, height, pixels = read_ppm(ppm)
    x, y, w, h = (v * scale for v in rect(report, "WebBrwI"))
    count = 0
    for row in range(y, min(y + h, height)):
        base = row * width * 3
        for col in range(x, min(x + w, width)):
            i = base + col * 3
            count += 1 if pixels[i] + pixels[i + 1] + pixels[i + 2] < 60 else 0
    return count


def main():
    what = sys.argv[1]
    if what == "square":
        write_square(sys.argv[2])
        return 0
    if what == "drawn":
        ppm, report, scale = sys.argv[2], read_report(sys.argv[3]), int(sys.argv[4])
        # The black square: 6,400 pixels at scale 1, times scale squared.
        return 0 if dark_pixels(ppm, report, scale) >= 6000 * scale * scale else 1
    if what == "compare":
        work = sys.argv[2]
        one, two = read_report(work + "/report1"), read_report(work + "/report2")
        failures = []
        if two.get("devicePixelRatio") != "2":
            failures.append("devicePixelRatio at scale 2 is %s" % two.get("devicePixelRatio"))
        for key in ("window", "WebBrwI", "WebBrwT", "DoveShow", "FrameShow"):
            if one.get(key) != two.get(key):
                failures.append("%s: %s at scale 1, %s at scale 2" % (key, one.get(key), two.get(key)))
        for scale, report in ((1, one), (2, two)):
            width, height, _ = read_ppm("%s/scale%d.ppm" % (work, scale))
            w, h = (int(v) for v in report["window"].split("x"))
            if (width, height) != (w * scale, h * scale):
                failures.append("grab at scale %d is %dx%d for a %dx%d window" % (scale, width, height, w, h))
        # The same picture in the same place covers four times the device pixels.
        dark1 = dark_pixels(work + "/scale1.ppm", one, 1)
        dark2 = dark_pixels(work + "/scale2.ppm", two, 2)
        if dark1 < 6000 or not 3.6 <= dark2 / dark1 <= 4.4:
            failures.append("the picture covers %d pixels at scale 1, %d at scale 2" % (dark1, dark2))
        for f in failures:
            print("FAIL: " + f)
        return 1 if failures else 0
    return 2


sys.exit(main())
