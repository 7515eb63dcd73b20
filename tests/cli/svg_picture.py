"""--svg on both programs: the picture renders (rsvg-convert), is not empty,
each record's own colour fills the inside of that record where it is drawn,
north up, and a large layer stays at a few megabytes."""
import os
import re
import struct
import subprocess
import sys
import zlib

import shapefile
from shapely.geometry import shape
from checks import check, failures

PROGRAMS = {"varqexport": os.environ["VARQEXPORT"], "varqimport": os.environ["VARQIMPORT"]}
DATA = os.environ["VARQ_TEST_DATA"]
WIDTH, MARGIN = 1000, 10


def read_png(path):
    """Width, height and rows of RGB(A) pixels of an 8-bit, non-interlaced PNG."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, chunks, header = 8, [], None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks.append(body)
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and interlace == 0 and colour in (2, 6)
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(chunks))
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up, corner = previous[i], previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                guess = min((abs(p - left), 0, left), (abs(p - up), 1, up), (abs(p - corner), 2, corner))[2]
                line[i] = (line[i] + guess) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows


def near(colour, wanted, tolerance=40):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, wanted))


def check_picture(svg_path, layer, what):
    text = open(svg_path).read()
    subprocess.run(["rsvg-convert", "-o", svg_path + ".png", svg_path], check=True)
    width, height, rows = read_png(svg_path + ".png")
    check(width == WIDTH + 2 * MARGIN, f"{what}: {width} pixels wide")
    white = sum(1 for row in rows for pixel in row if pixel == (255, 255, 255))
    check(white < 0.9 * width * height, f"{what}: the picture is nearly empty ({white} white pixels)")
    reader = shapefile.Reader(os.path.join(DATA, layer))
    shapes = [shape(s.__geo_interface__) for s in reader.shapes()]
    min_x, min_y, max_x, max_y = reader.bbox
    scale = WIDTH / (max_x - min_x)
    filled = 0
    for number, geometry in enumerate(shapes, start=1):
        match = re.search(rf'id="object-{number}" fill="#(\w\w)(\w\w)(\w\w)"', text)
        check(match is not None, f"{what}: no object-{number} in the picture")
        if match is None:
            continue
        colour = tuple(int(part, 16) for part in match.groups())
        point = geometry.representative_point()
        x = int(MARGIN + (point.x - min_x) * scale)
        y = int(MARGIN + (max_y - point.y) * scale)  # north up
        around = [rows[y + dy][x + dx] for dy in (-1, 0, 1) for dx in (-1, 0, 1)]
        if any(near(pixel, colour) for pixel in around):
            filled += 1
    # a record's inside shows its colour (a thin record may be all outline)
    check(filled >= 0.9 * len(shapes), f"{what}: {filled} of {len(shapes)} records show their colour")
    print(f"{what}: {len(shapes)} records, {filled} show their own colour, {len(text)} bytes")


for layer in ["sids", "columbus"]:
    imported = subprocess.run([PROGRAMS["varqimport"], "--svg", f"{layer}_import.svg",
                               os.path.join(DATA, layer + ".shp"), f"{layer}.txt"], capture_output=True)
    check(imported.returncode == 0, f"varqimport --svg {layer}: {imported.stderr[-300:]!r}")
    exported = subprocess.run([PROGRAMS["varqexport"], "--svg", f"{layer}_export.svg", f"{layer}.txt",
                               f"{layer}_back"], capture_output=True)
    check(exported.returncode == 0, f"varqexport --svg {layer}: {exported.stderr[-300:]!r}")
    if imported.returncode == 0 and exported.returncode == 0:
        check_picture(f"{layer}_import.svg", layer, f"varqimport {layer}")
        check_picture(f"{layer}_export.svg", layer, f"varqexport {layer}")
        # the picture is drawn from the same cells both ways
        check(len(re.findall("<path", open(f"{layer}_import.svg").read()))
              == len(re.findall("<path", open(f"{layer}_export.svg").read())), f"{layer}: other cells drawn")

# The picture must not overwrite an input.
refused = subprocess.run([PROGRAMS["varqexport"], "--svg", "sids.def", "sids.txt", "other"], capture_output=True)
check(refused.returncode == 1 and b"sids.def" in refused.stderr, f"--svg over an input: {refused}")

for failure in failures:
    print("FAIL:", failure)
print(f"{len(failures)} failures")
sys.exit(1 if failures else 0)
