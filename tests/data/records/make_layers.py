#!/usr/bin/python3
"""Writes the small layers of the record-keeping tests.

Run once with Debian's python3 (pyshp) from any folder; the layers are written
beside this script and committed. Each layer is a row of 4 x 4 squares (one
record each, fields NAME and CODE) with one record that is the case:

flat      record 2 is a flat ring (10,0),(14,0),(18,0),(10,0)
point     record 2 is a ring of one point repeated
stray     record 2 is a triangle with one stray vertex at 1e20
null      record 2 has no geometry (a null shape)
allnull   two records, both without geometry
empty     no records at all
deleted   record 2 is marked deleted in the .dbf (its shape is a square)
bowtie    record 2 is a ring that crosses itself (a bow-tie), record 3 a
          ring whose loops cross twice, record 4 a pentagram, record 5 a
          ring of twelve random vertices
far       200 squares of 1 mm to 2 cm, a square of 1 km with 20 holes of
          1 cm and 20 islands of 5 mm, all in UTM coordinates near
          (500000, 4000000)
"""
import math
import os
import random

import shapefile

HERE = os.path.dirname(os.path.abspath(__file__))


def square(x, y, size=4.0, clockwise=True):
    corners = [(x, y), (x, y + size), (x + size, y + size), (x + size, y)]
    if not clockwise:
        corners.reverse()
    return corners + [corners[0]]


def write(name, records):
    """records: (parts or None, name, code) per record"""
    writer = shapefile.Writer(os.path.join(HERE, name), shapeType=shapefile.POLYGON)
    writer.field("NAME", "C", 20)
    writer.field("CODE", "N", 6, 0)
    for parts, text, code in records:
        if parts is None:
            writer.null()
        else:
            writer.poly(parts)
        writer.record(text, code)
    writer.close()


def row(case):
    """four squares with `case` as the parts of record 2"""
    return [([square(0, 0)], "first", 1), (case, "second", 2), ([square(20, 0)], "third", 3),
            ([square(30, 0)], "fourth", 4)]


def star(x, y):
    """a pentagram of radius 2 around (x, y): five crossings, its middle wound round twice"""
    points = [(x + 2 * math.cos(math.pi * (0.5 + 0.8 * k)), y + 2 * math.sin(math.pi * (0.5 + 0.8 * k)))
              for k in range(5)]
    return points + [points[0]]


def tangle(x, y):
    """twelve vertices at random (seeded) in a 4 x 4 square: a ring that crosses itself often"""
    generator = random.Random(12)
    points = [(x + generator.uniform(0, 4), y + generator.uniform(0, 4)) for _ in range(12)]
    return points + [points[0]]


def mark_deleted(name, record):
    path = os.path.join(HERE, name + ".dbf")
    with open(path, "r+b") as table:
        header = table.read(12)
        header_length = int.from_bytes(header[8:10], "little")
        record_length = int.from_bytes(header[10:12], "little")
        table.seek(header_length + record * record_length)
        table.write(b"*")


def far_layer():
    x0, y0 = 500000.0, 4000000.0
    records = []
    for k in range(200):
        size = 0.001 + k * (0.019 / 199)
        records.append(([square(x0 + k * 0.05, y0, size)], "small %d" % k, k))
    # a square of 1 km with holes of 1 cm and islands of 5 mm in further holes
    outer = square(x0, y0 + 100, 1000.0)
    holes = [square(x0 + 10 + 20 * k, y0 + 110, 0.01, clockwise=False) for k in range(20)]
    records.append(([outer] + holes, "holes", 200))
    outer = square(x0, y0 + 2000, 1000.0)
    wells = [square(x0 + 10 + 20 * k, y0 + 2010, 1.0, clockwise=False) for k in range(20)]
    islands = [square(x0 + 10.2 + 20 * k, y0 + 2010.2, 0.005) for k in range(20)]
    records.append(([outer] + wells + islands, "islands", 201))
    return records


def main():
    write("flat", row([[(10, 0), (14, 0), (18, 0), (10, 0)]]))
    write("point", row([[(12, 2), (12, 2), (12, 2), (12, 2)]]))
    write("stray", row([[(10, 0), (1e20, 0), (14, 4), (10, 0)]]))
    write("null", row(None))
    write("allnull", [(None, "first", 1), (None, "second", 2)])
    write("empty", [])
    write("deleted", row([square(10, 0)]))
    mark_deleted("deleted", 1)
    write("bowtie", row([[(10, 0), (14, 4), (14, 0), (10, 4), (10, 0)]])[:2] +
          [([[(20, 0), (20, 4), (22, 0), (24, 4), (24, 0), (22, 4), (20, 0)]], "third", 3),
           ([star(42, 2)], "star", 5), ([tangle(50, 0)], "tangle", 6),
           ([square(30, 0)], "fourth", 4)])
    write("far", far_layer())


main()
