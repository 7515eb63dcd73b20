#!/usr/bin/env python3
"""Query-like constraint database file sets: objects made of convex cells of
any number of half-planes, as the result of a query holds them.

  make_cells.py grid MAIN OUT [--cells-per-unit N]
      every triangle of the main file MAIN (a file set varqimport wrote; its
      .def and .info are copied) cut by a grid of squares: cells of 3 to 7
      half-planes that meet side to side and at T-junctions
  make_cells.py random OUT [--objects N] [--cells N] [--seed S]
      objects made of random overlapping convex polygons of 4 to 12 sides

OUT is the main file to write; beside it OUT's base with the extension
.corners: per cell one line "id x1 y1 x2 y2 ..." with its corners
counter-clockwise, for the comparison with shapely (bench/cells_vs_shapely.py).
"""
import argparse
import math
import os
import random
import re
import shutil
import sys

HALF_PLANE = re.compile(r"^\s*(\S*?)x\s*([-+])\s*(\S*?)y\s*([<>]=)\s*(\S+?)\s*[,.;]?\s*$")


def number_text(value):
    """A plain decimal (no exponent) that reads back as the same double."""
    text = repr(float(value))
    if "e" in text or "E" in text:
        text = "%.20f" % value
    if "." in text:
        text = text.rstrip("0").rstrip(".")
    return text if text not in ("-0", "") else "0"


def half_plane_text(a, b, relation, c):
    sign = "-" if b < 0 or (b == 0 and math.copysign(1, b) < 0) else "+"
    return "%sx %s %sy %s %s" % (number_text(a), sign, number_text(abs(b)), relation, number_text(c))


def term(text, sign=""):
    text = sign + text
    if text in ("", "+"):
        return 1.0
    if text == "-":
        return -1.0
    return float(text)


def read_tuples(path):
    """(id, [(a, b, c, side, text)]) for every tuple of a main file varqimport wrote."""
    current = None
    with open(path) as main:
        for line in main:
            if "%" in line or line.count("(") >= 2:
                continue
            if ":-" in line:
                current = (int(float(line.split("=")[1].split(",")[0])), [])
                continue
            match = HALF_PLANE.match(line)
            if match and current is not None:
                a = term(match.group(1))
                b = term(match.group(3), match.group(2))
                side = 1 if match.group(4) == ">=" else -1
                current[1].append((a, b, float(match.group(5)), side, line.strip().rstrip(",.;")))
                if line.rstrip().endswith("."):
                    yield current
                    current = None


def corner(p, q):
    a1, b1, c1 = p[:3]
    a2, b2, c2 = q[:3]
    det = a1 * b2 - a2 * b1
    return ((c1 * b2 - c2 * b1) / det, (a1 * c2 - a2 * c1) / det)


def clip(polygon, a, b, c, side):
    """The part of a counter-clockwise polygon where side * (a x + b y - c) >= 0."""
    out = []
    n = len(polygon)
    for i in range(n):
        p, q = polygon[i], polygon[(i + 1) % n]
        sp = side * (a * p[0] + b * p[1] - c)
        sq = side * (a * q[0] + b * q[1] - c)
        if sp >= 0:
            out.append(p)
        if (sp >= 0) != (sq >= 0):
            t = sp / (sp - sq)
            out.append((p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1])))
    return out


def area(polygon):
    return 0.5 * sum(polygon[i][0] * polygon[(i + 1) % len(polygon)][1] -
                     polygon[(i + 1) % len(polygon)][0] * polygon[i][1] for i in range(len(polygon)))


def write_tuple(main, object_id, planes):
    main.write("County(id,x,y) :- id = %d,\n" % object_id)
    main.write(",\n".join("           " + text for text in planes) + ".\n")


def write_rule(main, object_id):
    main.write("County%d(id,x,y) :-  County(id,x,y), id=%d.\n" % (object_id, object_id))


def corners_line(object_id, polygon):
    return "%d %s\n" % (object_id, " ".join("%r %r" % (x, y) for x, y in polygon))


def grid_cells(arguments):
    step = 1.0 / arguments.cells_per_unit
    base_in = os.path.splitext(arguments.main)[0]
    base_out = os.path.splitext(arguments.out)[0]
    cells = 0
    with open(arguments.out, "w") as main, open(base_out + ".corners", "w") as corners:
        main.write("begin%VARQ%\n")
        previous = None
        for object_id, planes in read_tuples(arguments.main):
            if previous is not None and object_id != previous:
                write_rule(main, previous)
            previous = object_id
            if len(planes) != 3:
                continue
            triangle = [corner(planes[0], planes[1]), corner(planes[1], planes[2]), corner(planes[2], planes[0])]
            if area(triangle) < 0:
                triangle.reverse()
            xs = [p[0] for p in triangle]
            ys = [p[1] for p in triangle]
            for i in range(math.floor(min(xs) / step), math.floor(max(xs) / step) + 1):
                for j in range(math.floor(min(ys) / step), math.floor(max(ys) / step) + 1):
                    x0, x1, y0, y1 = i * step, (i + 1) * step, j * step, (j + 1) * step
                    sides = [(1, 0, x0, 1, "1x - 0y >= %s" % number_text(x0)),
                             (1, 0, x1, -1, "1x - 0y <= %s" % number_text(x1)),
                             (0, -1, -y0, -1, "0x - y <= %s" % number_text(-y0)),
                             (0, -1, -y1, 1, "0x - y >= %s" % number_text(-y1))]
                    polygon = triangle
                    texts = [p[4] for p in planes]
                    for a, b, c, side, text in sides:
                        if any(side * (a * p[0] + b * p[1] - c) < 0 for p in polygon):
                            polygon = clip(polygon, a, b, c, side)
                            texts.append(text)
                        if not polygon:
                            break
                    if len(polygon) < 3 or area(polygon) <= 1e-12 * step * step:
                        continue
                    write_tuple(main, object_id, texts)
                    corners.write(corners_line(object_id, polygon))
                    cells += 1
        if previous is not None:
            write_rule(main, previous)
        main.write("\nend%VARQ%\n")
    for extension in (".def", ".info"):
        shutil.copyfile(base_in + extension, base_out + extension)
    print("%s: %d cells" % (arguments.out, cells))


def random_convex(rng, cx, cy, radius):
    """A convex polygon of 4 to 12 corners on a grid of 1/256, counter-clockwise, or None."""
    sides = rng.randint(4, 12)
    angles = sorted(rng.uniform(0, 2 * math.pi) for _ in range(sides))
    polygon = [(round((cx + radius * math.cos(t)) * 256) / 256, round((cy + radius * math.sin(t)) * 256) / 256)
               for t in angles]
    n = len(polygon)
    for i in range(n):
        p, q, r = polygon[i], polygon[(i + 1) % n], polygon[(i + 2) % n]
        if (q[0] - p[0]) * (r[1] - q[1]) - (q[1] - p[1]) * (r[0] - q[0]) <= 0:
            return None
    return polygon


def random_cells(arguments):
    rng = random.Random(arguments.seed)
    base_out = os.path.splitext(arguments.out)[0]
    per_object = arguments.cells // arguments.objects
    columns = int(math.ceil(math.sqrt(arguments.objects)))
    with open(arguments.out, "w") as main, open(base_out + ".corners", "w") as corners, \
            open(base_out + ".def", "w") as values, open(base_out + ".info", "w") as info:
        main.write("begin%VARQ%\n")
        info.write("begin%DEF%\n")
        for k in range(arguments.objects):
            object_id = k + 1
            cx, cy = (k % columns) * 100.0, (k // columns) * 100.0
            written = 0
            while written < per_object:
                r = rng.uniform(0, 30)
                t = rng.uniform(0, 2 * math.pi)
                polygon = random_convex(rng, cx + r * math.cos(t), cy + r * math.sin(t), rng.uniform(2, 10))
                if polygon is None:
                    continue
                texts = []
                for i in range(len(polygon)):
                    p, q = polygon[i], polygon[(i + 1) % len(polygon)]
                    a, b = -(q[1] - p[1]), q[0] - p[0]
                    texts.append(half_plane_text(a, b, ">=", a * p[0] + b * p[1]))
                write_tuple(main, object_id, texts)
                corners.write(corners_line(object_id, polygon))
                written += 1
            write_rule(main, object_id)
            values.write("%d%s\n" % (object_id, "." if k + 1 == arguments.objects else ";"))
            info.write("CountyInfo(ID):- ID = %d.\n" % object_id)
        main.write("\nend%VARQ%\n")
        info.write("end%DEF%\n")
    print("%s: %d cells" % (arguments.out, per_object * arguments.objects))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    grid = commands.add_parser("grid")
    grid.add_argument("main")
    grid.add_argument("out")
    grid.add_argument("--cells-per-unit", type=float, default=10.0)
    scattered = commands.add_parser("random")
    scattered.add_argument("out")
    scattered.add_argument("--objects", type=int, default=1000)
    scattered.add_argument("--cells", type=int, default=100000)
    scattered.add_argument("--seed", type=int, default=15)
    arguments = parser.parse_args()
    (grid_cells if arguments.command == "grid" else random_cells)(arguments)


if __name__ == "__main__":
    sys.exit(main())
