#!/usr/bin/python3
"""Writes the hand-made multipoint and line layers of the point and line tests.

Run once with Debian's python3 (pyshp) from any folder; the layers are written
beside this script and committed, so the tests do not need pyshp to build them.

multipoints.shp  records of one point, of several points (one of them twice),
                 a record without geometry, and points far from the others,
                 in degrees with every digit of a double in use.
lines.shp        a line of two parts, a closed line, a nearly vertical and a
                 nearly horizontal segment, a vertical and a horizontal line,
                 a line with a repeated vertex (a segment of no length), a
                 record without geometry, and a line of three parts.
"""
import os
import shapefile

HERE = os.path.dirname(os.path.abspath(__file__))

X0, Y0 = -76.61234567890123, 39.28765432109876


def pt(dx, dy):
    return [X0 + dx, Y0 + dy]


def write_multipoints():
    records = [
        ('one point', 1, [pt(0.0, 0.0)]),
        ('three points', 3, [pt(0.1371, 0.0419), pt(-0.2213, 0.3307), pt(0.7001, -0.1234)]),
        ('none', 0, None),
        ('twice the same', 3, [pt(0.5, 0.5), pt(0.25, 0.125), pt(0.5, 0.5)]),
        ('far apart', 2, [pt(-1.999999999, -0.000000001), pt(1.999999999, 2.718281828)]),
    ]
    with shapefile.Writer(os.path.join(HERE, 'multipoints'), shapeType=shapefile.MULTIPOINT,
                          encoding='ascii') as w:
        w.field('NAME', 'C', 20)
        w.field('COUNT', 'N', 5, 0)
        for name, count, points in records:
            if points is None:
                w.null()
            else:
                w.multipoint(points)
            w.record(name, count)


def write_lines():
    records = [
        ('two parts', [[pt(0, 0), pt(0.3, 0.1), pt(0.6, 0.15)],
                       [pt(1.0, 1.0), pt(1.2, 1.7)]]),
        ('closed', [[pt(2.0, 0.0), pt(2.4, 0.1), pt(2.3, 0.5), pt(1.9, 0.4), pt(2.0, 0.0)]]),
        ('nearly vertical', [[pt(3.0, 0.0), pt(3.0 + 1e-9, 1.5)]]),
        ('nearly horizontal', [[pt(3.2, 0.0), pt(4.7, -1e-9)]]),
        ('vertical and horizontal', [[pt(5.0, 0.0), pt(5.0, 1.0), pt(6.0, 1.0)]]),
        ('repeated vertex', [[pt(7.0, 0.0), pt(7.1, 0.3), pt(7.1, 0.3), pt(7.4, 0.2)]]),
        ('none', None),
        ('three parts', [[pt(8.0, 0.0), pt(8.5, 0.5)],
                         [pt(9.0, 0.0), pt(8.7, 0.9), pt(8.1, 1.2)],
                         [pt(8.0, 2.0), pt(8.0, 2.5)]]),
    ]
    with shapefile.Writer(os.path.join(HERE, 'lines'), shapeType=shapefile.POLYLINE,
                          encoding='ascii') as w:
        w.field('NAME', 'C', 30)
        for name, parts in records:
            if parts is None:
                w.null()
            else:
                w.line(parts)
            w.record(name)


if __name__ == '__main__':
    write_multipoints()
    write_lines()
