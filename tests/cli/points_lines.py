#!/usr/bin/python3
"""Point, multipoint and line layers through both programs.

For baltim (points), storms_xyz (lines with Z and M), and the hand-made
multipoints and lines layers (make_point_line_layers.py), in a folder of
their own:
    $VARQIMPORT <layer>.shp <layer>.txt     (status 0)
and every object of the main file is read back: its tuples, each of four
half-planes, solve to the record's points or to the segments of its parts in
order (segments of no length left out), every end within 1e-12 of the
layer's extent; a record without geometry is the empty set. The closing
summary counts the points or segments, and the records whose Z and M values
were left out. Then
    $VARQEXPORT <layer>.txt back            (status 0)
gives the same records in the same order with the same values, the same
shape family (point, multipoint, line), and per record the same parts with
the same vertices (a repeated vertex once) within 1e-12 of the extent.
"""
import os
import re
import sys

import shapefile
from checks import check, failures, run

VARQIMPORT = os.environ["VARQIMPORT"]
VARQEXPORT = os.environ["VARQEXPORT"]
DATA = os.environ["VARQ_TEST_DATA"]

# layer, the family of its records, what the import's summary must say
LAYERS = [
    (os.path.join(DATA, "baltim"), "point", rb"211 objects written, 211 points; no warnings"),
    (os.path.join(DATA, "storms_xyz"), "line",
     rb"71 objects written, 2061 segments; warnings: 71 record whose Z and M values are left out"),
    (os.path.join(DATA, "handmade", "multipoints"), "multipoint",
     rb"5 objects written, 9 points; warnings: 1 record without geometry"),
    (os.path.join(DATA, "handmade", "lines"), "line",
     rb"8 objects written, 17 segments; warnings: 1 record without geometry"),
]

HALF_PLANE = re.compile(r"^\s*(-?[0-9.]+)x - (-?[0-9.]*)y (>=|<=) (-?[0-9.]+)[,.]$")


def read_objects(path):
    """Per object, in order, its tuples: each a list of (a, b, relation, c) for a x - b y rel c."""
    objects, tuples = [], []
    with open(path) as f:
        for line in f:
            if line.startswith("County(id"):
                tuples.append([])
            elif re.match(r"^County[0-9]+\(id", line):
                objects.append(tuples)
                tuples = []
            else:
                m = HALF_PLANE.match(line)
                if m:
                    b = m.group(2)
                    tuples[-1].append((float(m.group(1)), float(b) if b else 1.0, m.group(3), float(m.group(4))))
    return objects


def meet(first, second):
    """Where the lines a x - b y = c of two half-planes meet (Cramer's rule)."""
    a1, b1, _, c1 = first
    a2, b2, _, c2 = second
    # a1 x - b1 y = c1, a2 x - b2 y = c2
    det = -a1 * b2 + a2 * b1
    x = (-c1 * b2 + c2 * b1) / det
    y = (a1 * c2 - a2 * c1) / det
    return (x, y)


def solved(tuple_planes):
    """A point (one pair) or a segment (two ends), or None for the empty set."""
    if len(tuple_planes) == 2:
        return None
    line, other = tuple_planes[0:2], tuple_planes[2:4]
    start, end = meet(line[0], other[0]), meet(line[0], other[1])
    if line[0][:2] == other[0][:2]:
        return None   # parallel: not a point or a segment
    if start == end or (line[0][3] == line[1][3] and other[0][3] == other[1][3]):
        return [start]
    return [start, end]


def expected_items(shape, family):
    """The points of a record, or its segments (pairs of ends)."""
    if shape.shapeType == shapefile.NULL or not shape.points:
        return []
    points = [tuple(p[:2]) for p in shape.points]
    if family in ("point", "multipoint"):
        return [[p] for p in points]
    starts = list(shape.parts) + [len(points)]
    segments = []
    for k in range(len(shape.parts)):
        part = points[starts[k]:starts[k + 1]]
        segments += [[a, b] for a, b in zip(part, part[1:]) if a != b]
    return segments


def extent(reader):
    x0, y0, x1, y1 = reader.bbox
    return max(x1 - x0, y1 - y0)


def close(found, wanted, tolerance):
    return len(found) == len(wanted) and all(
        abs(f[0] - w[0]) <= tolerance and abs(f[1] - w[1]) <= tolerance for f, w in zip(found, wanted))


def check_import(base, family, summary):
    name = os.path.basename(base)
    folder = os.path.join(os.getcwd(), name)
    os.makedirs(folder, exist_ok=True)
    result = run(VARQIMPORT, base + ".shp", name + ".txt", folder=folder)
    if not check(result.returncode == 0, f"{name}: import status {result.returncode}: {result.stderr!r}"):
        return None
    check(re.search(summary, result.stderr) is not None, f"{name}: import summary {result.stderr!r}")
    reader = shapefile.Reader(base)
    tolerance = 1e-12 * extent(reader)
    objects = read_objects(os.path.join(folder, name + ".txt"))
    check(len(objects) == len(reader), f"{name}: {len(objects)} objects for {len(reader)} records")
    for number, (shape, tuples) in enumerate(zip(reader.shapes(), objects), 1):
        wanted = expected_items(shape, family)
        found = [item for item in map(solved, tuples) if item is not None]
        if not wanted:
            check(len(tuples) == 1 and len(tuples[0]) == 2, f"{name}: record {number}: not the empty set")
            continue
        check(len(found) == len(tuples) == len(wanted),
              f"{name}: record {number}: {len(tuples)} tuples, {len(found)} solved, {len(wanted)} wanted")
        for k, (f, w) in enumerate(zip(found, wanted)):
            check(close(f, w, tolerance), f"{name}: record {number}, item {k + 1}: {f} for {w}")
    return folder


SHAPE_TYPES = {"point": shapefile.POINT, "multipoint": shapefile.MULTIPOINT, "line": shapefile.POLYLINE}


def actual_parts(shape, family):
    """The parts of a record as written; the points of a multipoint as one part."""
    if shape.shapeType == shapefile.NULL or not shape.points:
        return []
    points = [tuple(p[:2]) for p in shape.points]
    if family != "line":
        return [points]
    starts = list(shape.parts) + [len(points)]
    return [points[starts[k]:starts[k + 1]] for k in range(len(shape.parts))]


def expected_parts(shape, family):
    """The parts of a source record as they come back: a repeated vertex once."""
    return [[v for i, v in enumerate(part) if i == 0 or v != part[i - 1]]
            for part in actual_parts(shape, family)]


def check_export(base, family, folder):
    name = os.path.basename(base)
    result = run(VARQEXPORT, name + ".txt", "back", folder=folder)
    if not check(result.returncode == 0, f"{name}: export status {result.returncode}: {result.stderr!r}"):
        return
    source = shapefile.Reader(base)
    back = shapefile.Reader(os.path.join(folder, "back"))
    tolerance = 1e-12 * extent(source)
    check(back.shapeType == SHAPE_TYPES[family], f"{name}: shape type {back.shapeTypeName} for {family}")
    check(len(back) == len(source), f"{name}: {len(back)} records for {len(source)}")
    fields = len(source.fields) - 1
    for number, (old, new) in enumerate(zip(source.iterShapeRecords(), back.iterShapeRecords()), 1):
        check(list(new.record)[:fields] == list(old.record), f"{name}: record {number}: values {new.record} "
              f"for {old.record}")
        wanted, found = expected_parts(old.shape, family), actual_parts(new.shape, family)
        sizes, wanted_sizes = [len(p) for p in found], [len(p) for p in wanted]
        check(sizes == wanted_sizes, f"{name}: record {number}: parts of {sizes} vertices for {wanted_sizes}")
        for k, (f, w) in enumerate(zip(found, wanted)):
            check(close(f, w, tolerance), f"{name}: record {number}, part {k + 1}: {f} for {w}")


for base, family, summary in LAYERS:
    folder = check_import(base, family, summary)
    if folder is not None:
        check_export(base, family, folder)

for failure in failures[:40]:
    print("FAIL:", failure)
print(f"{len(failures)} failure(s)")
sys.exit(1 if failures else 0)
