#!/usr/bin/env python3
"""varqexport on a file set of convex cells against shapely's unary_union of
the same cells, in one run.

  cells_vs_shapely.py VARQEXPORT MAIN [LABEL]

MAIN is a main file that bench/make_cells.py wrote, with its .corners beside
it. Runs `varqexport MAIN <base>_back` (wall time of the whole program), then
builds every object's cells as shapely polygons from their corners and times
unary_union on each object (the union alone, not the building), and checks
varqexport's shapes: every one valid, and its symmetric difference with
shapely's union at most 1e-9 of the object's area. Prints one table row:

  | label | cells | varqexport (s) | unary_union (s) | ratio | invalid | worst difference | union failed | union off |

Objects whose union shapely cannot compute are counted under "union failed"
and not compared. Where shapely's union and ours differ by more than 1e-9 and
the object's cells do not overlap (their pairwise intersections add up to at
most 2e-9 of their area), the difference is measured exactly instead: a
shape's symmetric difference with the union of such cells is area(shape) +
sum(cells) - 2 sum(area(cell & shape)). Objects whose shapely union is itself
more than 1e-9 off by that measure are counted under "union off". Objects
still above 1e-9 are named on standard error.

and exits with status 1 when an output is invalid or differs.
"""
import os
import subprocess
import sys
import time
import warnings

import shapefile
from shapely.geometry import Polygon, shape
from shapely.ops import unary_union
from shapely.strtree import STRtree


def read_cells(path):
    objects = []  # [id, [polygons]] in file order
    with open(path) as corners:
        for line in corners:
            words = line.split()
            object_id = int(words[0])
            values = [float(w) for w in words[1:]]
            polygon = Polygon(list(zip(values[0::2], values[1::2])))
            if not objects or objects[-1][0] != object_id:
                objects.append([object_id, []])
            objects[-1][1].append(polygon)
    return objects


def cells_apart(polygons):
    """Whether the cells do not overlap: their pairwise intersections add up
    to at most 1e-9 of their area."""
    total = sum(p.area for p in polygons)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # shapely 1.8 warns of the tree's 2.0 interface
        tree = STRtree(polygons)
    overlap = sum(p.intersection(q).area for p in polygons for q in tree.query(p) if q is not p)
    return overlap <= 2e-9 * total


def exact_difference(shape_, polygons):
    """The symmetric difference of a shape with the union of cells that do not
    overlap, relative to their area."""
    total = sum(p.area for p in polygons)
    covered = sum(p.intersection(shape_).area for p in polygons)
    return (shape_.area + total - 2 * covered) / total


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    program, main_file = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    label = sys.argv[3] if len(sys.argv) > 3 else os.path.basename(main_file)
    folder = os.path.dirname(main_file)
    stem = os.path.splitext(os.path.basename(main_file))[0]
    started = time.perf_counter()
    run = subprocess.run([program, "-q", main_file, stem + "_back"], cwd=folder, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, text=True)
    ours = time.perf_counter() - started
    if run.returncode != 0:
        sys.exit("varqexport failed (status %d): %s" % (run.returncode, run.stderr.strip()))

    objects = read_cells(os.path.join(folder, stem + ".corners"))
    theirs = 0.0
    unions = []
    failed = 0
    for _, polygons in objects:
        started = time.perf_counter()
        try:
            unions.append(unary_union(polygons))
        except ValueError:  # GEOS gave up on the cells (a topology exception)
            unions.append(None)
            failed += 1
        theirs += time.perf_counter() - started

    reader = shapefile.Reader(os.path.join(folder, stem + "_back"))
    shapes = reader.shapes()
    if len(shapes) != len(objects):
        sys.exit("varqexport wrote %d records for %d objects" % (len(shapes), len(objects)))
    invalid = 0
    worst = 0.0
    off = 0
    for record, union, (object_id, polygons) in zip(shapes, unions, objects):
        if record.shapeType == shapefile.NULL:
            ours_shape = Polygon()
        else:
            ours_shape = shape(record.__geo_interface__)
        if not ours_shape.is_valid:
            invalid += 1
            continue
        if union is None:
            continue
        difference = ours_shape.symmetric_difference(union).area / max(union.area, 1e-300)
        if difference > 1e-9 and cells_apart(polygons):
            difference = exact_difference(ours_shape, polygons)
            off += 1 if exact_difference(union, polygons) > 1e-9 else 0
        if difference > 1e-9:
            print("object %d differs by %.1e" % (object_id, difference), file=sys.stderr)
        worst = max(worst, difference)
    cells = sum(len(polygons) for _, polygons in objects)
    print("| %s | %d | %.3f | %.3f | %.2f | %d | %.1e | %d | %d |" % (label, cells, ours, theirs, ours / theirs,
                                                                     invalid, worst, failed, off))
    return 1 if invalid or worst > 1e-9 else 0


if __name__ == "__main__":
    sys.exit(main())
