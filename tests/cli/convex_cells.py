# varqexport on file sets of convex cells of any number of half-planes: a real
# layer (sids) cut by a grid of squares into cells that meet side to side and
# at T-junctions comes back as the same layer (records, values, areas within
# 1e-9, valid polygons, outer rings clockwise and holes counter-clockwise);
# cells that overlap, nest or touch at a corner are united; a cell without
# bound fails the run, naming the main file's line, and writes nothing.
import os
import subprocess
import sys
from types import SimpleNamespace

import shapefile
from shapely.geometry import shape

VARQEXPORT = os.environ["VARQEXPORT"]
VARQIMPORT = os.environ["VARQIMPORT"]
DATA = os.environ["VARQ_TEST_DATA"]
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench"))
import make_cells  # noqa: E402
from checks import check, failures  # noqa: E402



def run(*command):
    return subprocess.run(command, capture_output=True, text=True)


def signed_area(points):
    return 0.5 * sum(points[i][0] * points[i + 1][1] - points[i + 1][0] * points[i][1]
                     for i in range(len(points) - 1))


def check_rings(record, where):
    """Every part closed; outer rings clockwise and holes counter-clockwise, as the
    containment of the shapely polygon read from them says."""
    geometry = shape(record.__geo_interface__)
    check(geometry.is_valid, "%s: not a valid polygon" % where)
    polygons = list(getattr(geometry, "geoms", [geometry]))
    starts = list(record.parts) + [len(record.points)]
    clockwise = 0
    for k in range(len(record.parts)):
        ring = record.points[starts[k]:starts[k + 1]]
        check(ring[0] == ring[-1], "%s: ring %d not closed" % (where, k))
        clockwise += signed_area(ring) < 0
    check(clockwise == len(polygons), "%s: %d clockwise rings for %d polygons" % (where, clockwise, len(polygons)))
    return geometry


def grid_layer():
    """sids, imported, cut by a grid of squares, exported: the same layer."""
    code = run(VARQIMPORT, "-q", os.path.join(DATA, "sids.shp"), "sids.txt").returncode
    check(code in (0, 1) and os.path.exists("sids.txt"), "varqimport sids failed")
    make_cells.grid_cells(SimpleNamespace(main="sids.txt", out="cells.txt", cells_per_unit=10.0))
    tuples = [planes for _, planes in make_cells.read_tuples("cells.txt")]
    check(any(len(p) > 3 for p in tuples) and any(len(p) == 7 for p in tuples), "the grid cut no triangle")
    result = run(VARQEXPORT, "-q", "cells.txt", "cells_back")
    check(result.returncode == 0, "varqexport on the cells: status %d, %s" % (result.returncode, result.stderr))
    original = shapefile.Reader(os.path.join(DATA, "sids"))
    back = shapefile.Reader("cells_back")
    check(len(original) == len(back), "%d records for %d" % (len(back), len(original)))
    for k, (ours, theirs) in enumerate(zip(back.iterShapeRecords(), original.iterShapeRecords())):
        where = "sids record %d" % k
        geometry = check_rings(ours.shape, where)
        expected = shape(theirs.shape.__geo_interface__).buffer(0)
        check(abs(geometry.area - expected.area) <= 1e-9 * expected.area,
              "%s: area %r, the layer's %r" % (where, geometry.area, expected.area))
        check(geometry.symmetric_difference(expected).area <= 1e-9 * expected.area,
              "%s: not the layer's polygon" % where)
        check(str(ours.record[4]) == str(theirs.record[4]), "%s: name %r" % (where, ours.record[4]))


def write_set(stem, objects):
    """objects: per object a list of tuples, each a list of half-plane texts."""
    lines = ["begin%VARQ%"]
    for number, tuples in enumerate(objects, 1):
        for planes in tuples:
            lines.append("County(id,x,y) :- id = %d," % number)
            lines += ["  %s%s" % (text, "," if i + 1 < len(planes) else ".") for i, text in enumerate(planes)]
        lines.append("County%d(id,x,y) :-  County(id,x,y), id=%d." % (number, number))
    lines += ["", "end%VARQ%"]
    with open(stem + ".txt", "w") as main:
        main.write("\n".join(lines) + "\n")
    with open(stem + ".def", "w") as values:
        values.write("".join("%d%s\n" % (n, "." if n == len(objects) else ";") for n in range(1, len(objects) + 1)))
    with open(stem + ".info", "w") as info:
        info.write("begin%DEF%\n" + "".join("CountyInfo(ID):- ID = %d.\n" % n
                                             for n in range(1, len(objects) + 1)) + "end%DEF%\n")


def rectangle(x0, y0, x1, y1):
    return ["1x - 0y >= %g" % x0, "1x - 0y <= %g" % x1, "0x - y <= %g" % -y0, "0x - y >= %g" % -y1]


def triangle(p, q, r):
    planes = []
    for a_, b_, c_ in ((p, q, r), (q, r, p), (r, p, q)):
        a, b = b_[1] - a_[1], a_[0] - b_[0]
        c = a * a_[0] + b * a_[1]
        relation = ">=" if a * c_[0] + b * c_[1] >= c else "<="
        planes.append(make_cells.half_plane_text(a, b, relation, c))
    return planes


def handmade_cases():
    cases = [
        ("square of four half-planes", [rectangle(0, 0, 2, 2)], 4, 1),
        ("square and a redundant half-plane", [rectangle(0, 0, 2, 2) + ["1x - 0y <= 7"]], 4, 1),
        ("overlapping triangles", [triangle((4, 0), (0, 0), (2, 2)), triangle((5, 0), (1, 0), (3, 2))], 5.75, 1),
        ("T-junction", [rectangle(0, 0, 2, 2), rectangle(2, 0, 3, 1), rectangle(2, 1, 3, 2)], 6, 1),
        ("cells touching at a corner", [rectangle(0, 0, 1, 1), rectangle(1, 1, 2, 2)], 2, 2),
        ("a cell inside another", [rectangle(0, 0, 4, 4), rectangle(1, 1, 2, 2)], 16, 1),
        ("a ring of cells around a hole", [rectangle(0, 0, 3, 1), rectangle(0, 2, 3, 3), rectangle(0, 1, 1, 2),
                                            rectangle(2, 1, 3, 2)], 8, 1),
        ("an empty cell beside a square", [rectangle(0, 0, 2, 2), rectangle(5, 5, 6, 6) + ["1x - 0y <= 4"]], 4, 1),
    ]
    write_set("cases", [tuples for _, tuples, _, _ in cases])
    result = run(VARQEXPORT, "-q", "cases.txt", "cases_back")
    check(result.returncode == 0, "handmade cells: status %d, %s" % (result.returncode, result.stderr))
    back = shapefile.Reader("cases_back")
    for (name, _, area, polygons), record in zip(cases, back.shapes()):
        geometry = check_rings(record, name)
        check(abs(geometry.area - area) <= 1e-12, "%s: area %r, not %r" % (name, geometry.area, area))
        count = len(getattr(geometry, "geoms", [geometry]))
        check(count == polygons, "%s: %d polygons, not %d" % (name, count, polygons))

    # a triangle whose relations disagree with it: read as they say (no point), with a warning
    write_set("turned", [[["1x - y <= 0", "-1x - y <= -2", "0x - y >= 1"]], [rectangle(0, 0, 1, 1)]])
    result = run(VARQEXPORT, "turned.txt", "turned_back")
    check(result.returncode == 0, "turned relations: status %d" % result.returncode)
    check("relations do not describe the triangle" in result.stderr, "no warning: %s" % result.stderr)
    shapes = shapefile.Reader("turned_back").shapes()
    check(shapes[0].shapeType == shapefile.NULL and shapes[1].shapeType == shapefile.POLYGON,
          "turned relations: %r" % [s.shapeType for s in shapes])

    # a cell without bound: status 1, the main file's line and the tuple's id named, nothing written
    write_set("open", [[rectangle(0, 0, 1, 1)], [["1x - 0y >= 0", "0x - y <= 0"]]])
    result = run(VARQEXPORT, "open.txt", "open_back")
    check(result.returncode == 1, "unbounded cell: status %d" % result.returncode)
    check("open.txt:8:" in result.stderr and "id 2" in result.stderr and "without bound" in result.stderr,
          "unbounded cell: %s" % result.stderr)
    check(not any(os.path.exists("open_back" + e) for e in (".shp", ".shx", ".dbf")), "unbounded cell: files written")


grid_layer()
handmade_cases()
for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
