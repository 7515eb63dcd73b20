#!/usr/bin/python3
"""Makes the broken inputs of the bad-input corpus in a folder (default: the
current one): damaged shapefile sets, made from a small layer written with
pyshp and then changed byte by byte, and the big constraint database file sets
that are not worth committing. The small text file sets are committed beside
this script; cases.txt says what each input must give.

    make_inputs.py [FOLDER [TUPLES]]

TUPLES (default a million) is the number of tuples of the two big objects;
the runner asks for fewer under the sanitizers, which are ten times slower.
"""
import math
import os
import struct
import sys

import shapefile

HEADER = 100           # bytes of a .shp / .shx header
RECORD_HEADER = 8      # record number and content length, big-endian


def square(x, y, size):
    return [(x, y), (x, y + size), (x + size, y + size), (x + size, y), (x, y)]


def write_layer(base, records=3):
    """A polygon layer of `records` squares, the last with a hole, and four
    attribute fields, the fourth the object's id."""
    with shapefile.Writer(base, shapeType=shapefile.POLYGON) as layer:
        layer.field("NAME", "C", size=12)
        layer.field("AREA", "N", size=10, decimal=3)
        layer.field("CODE", "C", size=4)
        layer.field("ID", "N", size=6, decimal=0)
        for number in range(1, records + 1):
            rings = [square(10 * number, 0, 8)]
            if number == records:
                rings.append(list(reversed(square(10 * number + 2, 2, 4))))
            layer.poly(rings)
            layer.record(f"square {number}", 64.0, f"C{number}", number)


def read(path):
    with open(path, "rb") as file:
        return bytearray(file.read())


def write(path, content):
    with open(path, "wb") as file:
        file.write(content)


def layer_copy(folder, name, change=None, extension=None, records=3):
    """Writes the layer as folder/name.*, then lets `change` rewrite the bytes
    of one of its files."""
    base = os.path.join(folder, name)
    write_layer(base, records)
    if change is not None:
        path = f"{base}.{extension}"
        write(path, change(read(path)))
    return base


def record_offset(shp, number):
    """Byte offset of record `number` (from 1) of a .shp, walking the records."""
    position = HEADER
    for _ in range(number - 1):
        words = struct.unpack(">i", shp[position + 4:position + 8])[0]
        position += RECORD_HEADER + 2 * words
    return position


def set_shp_int(shp, number, field_offset, value):
    """Sets a little-endian 32-bit field of record `number`, counted from the
    start of its content (0 = shape type, 36 = part count, 40 = point count)."""
    position = record_offset(shp, number) + RECORD_HEADER + field_offset
    shp[position:position + 4] = struct.pack("<i", value)
    return shp


def set_shx_entry(shx, number, offset_words=None, length_words=None):
    position = HEADER + 8 * (number - 1)
    if offset_words is not None:
        shx[position:position + 4] = struct.pack(">i", offset_words)
    if length_words is not None:
        shx[position + 4:position + 8] = struct.pack(">i", length_words)
    return shx


def set_dbf(dbf, offset, form, value):
    size = struct.calcsize(form)
    dbf[offset:offset + size] = struct.pack(form, value)
    return dbf


def make_shapefiles(folder):
    layer_copy(folder, "good")
    # zero-byte files
    for extension in ("shp", "shx", "dbf"):
        layer_copy(folder, f"zero_{extension}", lambda content: b"", extension)
    # cut short: inside the header, and inside the last record
    layer_copy(folder, "cut_shp_header", lambda c: c[:60], "shp")
    layer_copy(folder, "cut_shp_record", lambda c: c[:len(c) - 40], "shp")
    layer_copy(folder, "cut_shx_header", lambda c: c[:60], "shx")
    layer_copy(folder, "cut_shx_entries", lambda c: c[:HEADER + 8 + 4], "shx")
    layer_copy(folder, "cut_dbf_header", lambda c: c[:20], "dbf")
    layer_copy(folder, "cut_dbf_records", lambda c: c[:len(c) - 30], "dbf")
    # a missing index
    base = layer_copy(folder, "no_shx")
    os.remove(base + ".shx")
    # index entries that point past the end of the .shp, or claim a huge length
    layer_copy(folder, "shx_offset_past_end", lambda c: set_shx_entry(c, 2, offset_words=0x10000000), "shx")
    layer_copy(folder, "shx_offset_negative", lambda c: set_shx_entry(c, 2, offset_words=-8), "shx")
    layer_copy(folder, "shx_length_huge", lambda c: set_shx_entry(c, 2, length_words=0x7FFFFFFF), "shx")
    # record counts that disagree: the .dbf holds one record fewer, or more
    short = layer_copy(folder, "dbf_fewer_records")
    write(short + ".dbf", read(layer_copy(folder, "dbf_fewer_source", records=2) + ".dbf"))
    longer = layer_copy(folder, "dbf_more_records")
    write(longer + ".dbf", read(layer_copy(folder, "dbf_more_source", records=5) + ".dbf"))
    # a .dbf header that lies: record length, record count, header length
    layer_copy(folder, "dbf_record_length_big", lambda c: set_dbf(c, 10, "<H", 60000), "dbf")
    layer_copy(folder, "dbf_record_length_small", lambda c: set_dbf(c, 10, "<H", 3), "dbf")
    layer_copy(folder, "dbf_record_count_huge", lambda c: set_dbf(c, 4, "<I", 0x7FFFFFFF), "dbf")
    layer_copy(folder, "dbf_header_length_huge", lambda c: set_dbf(c, 8, "<H", 0xFFFF), "dbf")
    # huge part and vertex counts, negative ones, parts that point past the vertices
    layer_copy(folder, "parts_huge", lambda c: set_shp_int(c, 1, 36, 0x7FFFFFF0), "shp")
    layer_copy(folder, "points_huge", lambda c: set_shp_int(c, 1, 40, 0x7FFFFFF0), "shp")
    layer_copy(folder, "points_negative", lambda c: set_shp_int(c, 1, 40, -5), "shp")
    layer_copy(folder, "part_start_past_end", lambda c: set_shp_int(c, 3, 48, 1000), "shp")
    # a record's shape type that is not a polygon in a polygon layer
    layer_copy(folder, "record_type_point", lambda c: set_shp_int(c, 2, 0, 1), "shp")
    # a not-a-number coordinate (first x of the first record, one part)
    layer_copy(folder, "coordinate_nan",
               lambda c: set_shp_float(c, 1, 48, float("nan")), "shp")
    layer_copy(folder, "coordinate_huge",
               lambda c: set_shp_float(c, 2, 48, 1e308), "shp")
    write_big_ring(os.path.join(folder, "big_ring"), 100000)
    write_comb(os.path.join(folder, "big_comb"), 20000)
    write_spiral(os.path.join(folder, "big_spiral"), 25000)


def write_record(base, ring):
    with shapefile.Writer(base, shapeType=shapefile.POLYGON) as layer:
        for name in ("NAME", "AREA", "CODE", "ID"):
            layer.field(name, "C", size=8)
        layer.poly([ring])
        layer.record("one", "1", "R", "7")


def write_comb(base, teeth):
    """One record: a comb of `teeth` tall narrow teeth on a thin spine, a
    valid simple ring of 2 * teeth + 3 vertices that ear clipping must cut
    whole."""
    ring = [(0.0, 0.0)]
    for tooth in range(teeth):
        ring += [(2.0 * tooth + 1, 10.0), (2.0 * tooth + 2, 0.5)]
    ring += [(2.0 * teeth + 1, 0.0), (0.0, 0.0)]
    write_record(base, ring)


def write_spiral(base, steps):
    """One record: a band half a unit wide winding outwards in a spiral,
    2 * steps vertices, valid and simple."""
    outer, inner = [], []
    for step in range(steps):
        angle = 0.01 * step
        radius = 1 + angle
        outer.append((radius * math.cos(angle), radius * math.sin(angle)))
        inner.append(((radius + 0.5) * math.cos(angle), (radius + 0.5) * math.sin(angle)))
    ring = outer + inner[::-1]
    write_record(base, ring + ring[:1])


def write_big_ring(base, count):
    """One record: a ring of `count` vertices on a circle, clockwise."""
    with shapefile.Writer(base, shapeType=shapefile.POLYGON) as layer:
        for name in ("NAME", "AREA", "CODE", "ID"):
            layer.field(name, "C", size=8)
        ring = [(1000 * math.cos(-2 * math.pi * k / count), 1000 * math.sin(-2 * math.pi * k / count))
                for k in range(count)]
        layer.poly([ring + ring[:1]])
        layer.record("ring", "1", "R", "7")


def set_shp_float(shp, number, field_offset, value):
    position = record_offset(shp, number) + RECORD_HEADER + field_offset
    shp[position:position + 8] = struct.pack("<d", value)
    return shp


# --- big constraint database file sets ---------------------------------------

def write_companions(base, objects):
    with open(base + ".def", "w") as values:
        for number in range(1, objects + 1):
            values.write(f"value {number}" + (";\n" if number < objects else ".\n"))
    with open(base + ".info", "w") as info:
        info.write("begin%DEF%\n")
        for number in range(1, objects + 1):
            info.write(f'CountyInfo(NAME):- NAME = "value {number}" .\n')
        info.write("end%DEF%\n")


TRIANGLE = ("County(id,x,y) :- id = 1,\n"
            "    0x - y <= 0,\n"
            "    1x - y >= 0,\n"
            "    -1x - y >= -2.\n")


def make_big_sets(folder, tuples):
    # one tuple whose relation name is a 10 MB word
    base = os.path.join(folder, "long_line")
    with open(base + ".txt", "w") as main:
        main.write("begin%VARQ%\n")
        main.write("C" * (10 * 1024 * 1024) + "(id,x,y) :- id = 1, 0x - y <= 0, 1x - y >= 0, -1x - y >= -2.\n")
        main.write("end%VARQ%\n")
    write_companions(base, 1)
    # a 10 MB line of blanks inside a tuple: white space, ignored
    base = os.path.join(folder, "long_blank_line")
    with open(base + ".txt", "w") as main:
        main.write("County(id,x,y) :- id = 1,\n" + " " * (10 * 1024 * 1024) + "\n"
                   + "0x - y <= 0, 1x - y >= 0, -1x - y >= -2.\n")
    write_companions(base, 1)
    # a 10 MB value line in the .def
    base = os.path.join(folder, "long_value")
    with open(base + ".txt", "w") as main:
        main.write(TRIANGLE)
    write_companions(base, 1)
    with open(base + ".def", "w") as values:
        values.write("v" * (10 * 1024 * 1024) + ".\n")
    # a million tuples of one id: the same triangle over and over
    base = os.path.join(folder, "million_same_id")
    with open(base + ".txt", "w") as main:
        main.write(TRIANGLE.replace(".\n", ";\n") * tuples)
    write_companions(base, 1)
    # a million tuples of one id that tile a strip: one long object whose
    # bottom and top edges are each made of half a million triangle sides
    base = os.path.join(folder, "million_strip")
    with open(base + ".txt", "w") as main:
        for column in range(tuples // 2):
            main.write(strip_pair(2 * column))
    write_companions(base, 1)


def strip_pair(left):
    """Two tuples of a zigzag strip between y = 0 and y = 1: the triangle
    (left,0) (left+2,0) (left+1,1) and the triangle (left+1,1) (left+2,0) (left+3,1)."""
    return (f"County(id,x,y) :- id = 1, 0x - y <= 0, 1x - y >= {left}, -1x - y >= -{left + 2};\n"
            f"County(id,x,y) :- id = 1, 0x - y >= -1, -1x - y <= -{left + 2}, 1x - y <= {left + 2};\n")


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    tuples = int(sys.argv[2]) if len(sys.argv) > 2 else 1000000
    os.makedirs(folder, exist_ok=True)
    make_shapefiles(folder)
    make_big_sets(folder, tuples)


if __name__ == "__main__":
    main()
