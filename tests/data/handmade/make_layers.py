#!/usr/bin/python3
"""Writes the hand-made polygon layers of the round-trip test.

Run once with Debian's python3 (pyshp) from any folder; the layers are written
beside this script and committed, so the tests do not need pyshp to build them.

cases.shp  geometry cases in degrees (one record per case) with every kind of
           attribute value, a .prj (WGS 84) and a .cpg (UTF-8).
plain.shp  a projected layer without .prj/.cpg, fewer than four fields (so
           the ids are sequence numbers), codes with leading zeros, large
           coordinates and a nearly horizontal edge.
fields.shp every dBASE field type (C, N with and without decimals, F, D, L),
           empty values, codes with leading zeros, a text column of 1.1 and
           1.10, an empty column, a number stored with an exponent, and a
           Latin-1 value in a table whose language-driver byte is 0x57 (no
           .cpg: the byte alone names the code page).
names.shp  field names holding ',', ')', '(' and '%'.
"""
import os
import shapefile

HERE = os.path.dirname(os.path.abspath(__file__))

WGS84_PRJ = ('GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",SPHEROID["WGS_1984",6378137.0,'
             '298.257223563]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]]')

# a grid in degrees: coordinates that are not short decimals, so every digit
# of a double has to survive the round trip
X0, Y0, STEP = -78.91234567, 35.87654321, 0.0137


def pt(i, j):
    return (X0 + i * STEP, Y0 + j * STEP)


def ring(*ij):
    # closed ring of grid points, in the order given
    points = [pt(i, j) for i, j in ij]
    return points + [points[0]]


def square(i0, j0, i1, j1, clockwise=True):
    corners = [(i0, j0), (i0, j1), (i1, j1), (i1, j0)]  # clockwise in x-right, y-up
    if not clockwise:
        corners.reverse()
    return ring(*corners)


def cases():
    """(name, note, parts) per record; outer rings clockwise, holes counter-clockwise
    unless the case is about orientation."""
    return [
        ('square with hole', 'plain text',
         [square(0, 0, 10, 10), square(3, 3, 7, 7, clockwise=False)]),
        ('two islands', 'a,b;c(d)e"f%g and 100% (sure); "quoted", done',
         [square(12, 0, 16, 4), square(18, 2, 22, 8)]),
        ('three levels', 'Zürich – Ōsaka ★ naïve',
         [square(0, 12, 12, 24), square(2, 14, 10, 22, clockwise=False),
          square(4, 16, 8, 20)]),
        ('staircase', 'vertical and horizontal edges only',
         [ring((14, 12), (14, 20), (16, 20), (16, 18), (18, 18), (18, 16), (20, 16),
               (20, 14), (22, 14), (22, 12))]),
        ('self-touching', 'two lobes touching at one vertex',
         [ring((24, 0), (24, 4), (28, 4), (28, 8), (32, 8), (32, 4), (28, 4), (28, 0))]),
        ('collinear', 'extra vertices along straight edges',
         [ring((24, 12), (24, 14), (24, 16), (24, 20), (26, 21), (28, 22), (32, 22),
               (32, 12), (30, 12), (29, 12), (27, 12))]),
        ('repeated vertex', 'a vertex written twice in a row',
         [ring((34, 0), (34, 6), (34, 6), (38, 6), (40, 3), (38, 0), (38, 0))]),
        ('counter-clockwise', 'outer ring written counter-clockwise',
         [square(34, 12, 40, 18, clockwise=False)]),
        ('reversed hole', 'outer ring counter-clockwise, hole clockwise',
         [square(42, 0, 50, 8, clockwise=False), square(44, 2, 48, 6)]),
        ('island with hole', 'two parts, the second holding a hole',
         [square(42, 12, 46, 16), square(48, 12, 56, 20),
          square(50, 14, 54, 18, clockwise=False)]),
        ('concave', 'a comb with deep notches',
         [ring((0, 26), (0, 34), (2, 34), (2, 28), (4, 28), (4, 34), (6, 34), (6, 28),
               (8, 28), (8, 34), (10, 34), (10, 26))]),
        ('triangle', 'St. Mary\'s',
         [ring((12, 26), (16, 34), (20, 26))]),
    ]


# POP: integers beyond 32 bits, negative, zero and blank (NULL);
# ID: the fourth field, distinct and nonzero, so it becomes the object id;
# SHARE: decimals; LABEL: last field, the very last value ends with "."
POPS = [37001012345, None, -17, 0, 4294967296, 42, 1, 99999999999, 7, None, 2147483648, 12]
SHARES = [0.1234, -5.5, 1234567.8901, 0.0, 0.0001, None, 3.0, -0.25, 12.5, 99.9999, 1.0, 0.5]


def write_cases():
    base = os.path.join(HERE, 'cases')
    with shapefile.Writer(base, shapeType=shapefile.POLYGON, encoding='utf-8') as w:
        w.field('NAME', 'C', 30)
        w.field('NOTE', 'C', 80)
        w.field('POP', 'N', 12, 0)
        w.field('ID', 'N', 6, 0)
        w.field('SHARE', 'N', 14, 4)
        w.field('LABEL', 'C', 20)
        rows = cases()
        for k, (name, note, parts) in enumerate(rows):
            w.poly(parts)
            label = 'Main St.' if k == len(rows) - 1 else 'case %d' % (k + 1)
            w.record(name, note, POPS[k], 101 + k, SHARES[k], label)
    with open(base + '.prj', 'w', newline='') as f:
        f.write(WGS84_PRJ)
    with open(base + '.cpg', 'w', newline='') as f:
        f.write('UTF-8')


def write_plain():
    # UTM-like metres: large coordinates with centimetres
    ex, ny = 512345.67, 4876543.21
    rings = [
        # a triangle with a vertical edge
        [(ex, ny), (ex, ny + 250.5), (ex + 180.25, ny), (ex, ny)],
        # a nearly horizontal edge (slope about 1e-7) and a nearly vertical one
        [(ex + 300, ny), (ex + 300.00001, ny + 400), (ex + 700, ny + 400.00004),
         (ex + 700, ny), (ex + 300, ny)],
        # a square whose hole shares no vertex with it
        [(ex, ny + 500), (ex, ny + 900), (ex + 400, ny + 900), (ex + 400, ny + 500),
         (ex, ny + 500)],
    ]
    hole = [(ex + 100, ny + 600), (ex + 300, ny + 600), (ex + 300, ny + 800),
            (ex + 100, ny + 800), (ex + 100, ny + 600)]
    base = os.path.join(HERE, 'plain')
    with shapefile.Writer(base, shapeType=shapefile.POLYGON, encoding='ascii') as w:
        w.field('CODE', 'C', 5)
        w.field('NAME', 'C', 12)
        w.field('VALUE', 'N', 8, 2)
        w.poly([rings[0]])
        w.record('01001', 'first', 1.5)
        w.poly([rings[1]])
        w.record('00200', 'second', -0.01)
        w.poly([rings[2], hole])
        w.record('30000', '', None)


def row_squares(count):
    return [[square(2 * k, 0, 2 * k + 1, 1)] for k in range(count)]


def set_language_driver(dbf_path, byte):
    with open(dbf_path, 'r+b') as f:
        f.seek(29)
        f.write(bytes([byte]))


def replace_stored_text(dbf_path, record, field_name, text):
    """Stores `text` (right-aligned) as a number field's bytes, as some
    programs write them, which pyshp would format otherwise."""
    with open(dbf_path, 'r+b') as f:
        data = f.read()
        header_length = int.from_bytes(data[8:10], 'little')
        record_length = int.from_bytes(data[10:12], 'little')
        offset, place = 1, 32
        while data[place] != 0x0D:
            name = data[place:place + 11].split(b'\0')[0].decode('ascii')
            width = data[place + 16]
            if name == field_name:
                break
            offset += width
            place += 32
        stored = text.rjust(width).encode('ascii')
        assert len(stored) == width
        f.seek(header_length + record * record_length + offset)
        f.write(stored)


def write_fields():
    import datetime
    base = os.path.join(HERE, 'fields')
    rows = [
        # NAME, POP, AREA, SHARE, BORN, OK, CODE, LABEL, EMPTY
        ('\u00d1and\u00fa', 37001012345, 0.111, 0.25, datetime.date(1999, 12, 31), True, '007', '1.1', ''),
        ('Caf\u00e9 au lait', 0, 12.5, -3.5, None, False, '01001', '1.10', ''),
        ('plain', None, None, None, datetime.date(2000, 1, 1), None, '12', '1.2', ''),
        ('', -42, 3.0, 1e-11, datetime.date(1970, 1, 1), True, '', '10', ''),
        ('last', 4294967296, 1234567.125, 123.45678901234, None, False, '00000', '', ''),
    ]
    with shapefile.Writer(base, shapeType=shapefile.POLYGON, encoding='latin1') as w:
        w.field('NAME', 'C', 24)
        w.field('POP', 'N', 12, 0)
        w.field('AREA', 'N', 12, 3)
        w.field('SHARE', 'F', 19, 11)
        w.field('BORN', 'D')
        w.field('OK', 'L')
        w.field('CODE', 'C', 5)
        w.field('LABEL', 'C', 6)
        w.field('EMPTY', 'C', 10)
        for parts, row in zip(row_squares(len(rows)), rows):
            w.poly(parts)
            w.record(*row)
    # the census case: a number stored with an exponent in a field of 3 decimals
    replace_stored_text(base + '.dbf', 0, 'AREA', '1.111049E-01')
    set_language_driver(base + '.dbf', 0x57)


def write_names():
    base = os.path.join(HERE, 'names')
    with shapefile.Writer(base, shapeType=shapefile.POLYGON, encoding='ascii') as w:
        for name in ('NA,ME', 'NA)ME', '(X)', 'RATE%', 'PLAIN'):
            w.field(name, 'C', 8)
        for parts, k in zip(row_squares(2), range(2)):
            w.poly(parts)
            w.record('a%d' % k, 'b%d' % k, 'c%d' % k, 'd%d' % k, 'e%d' % k)


if __name__ == '__main__':
    write_cases()
    write_plain()
    write_fields()
    write_names()
