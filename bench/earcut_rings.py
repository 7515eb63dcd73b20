#!/usr/bin/python3
"""Times the earcut library (python3-mapbox-earcut) on every record of a shapefile.

The rings of each record are read with pyshp and grouped as the import groups them: a ring
inside another ring of the record is a hole of the innermost ring that holds it (a record written
the usual way, holes after their ring, is grouped in one pass). Each outer
ring goes to earcut with its holes (passed as earcut hole rings, the closing vertex left off);
only the time inside earcut's calls is counted. Prints one line:
    seconds=<time in earcut> records=<n> vertices=<n> triangles=<n> cpu_seconds=<processor time in earcut>

usage: earcut_rings.py <shapefile>
"""
import sys
import time

import mapbox_earcut
import numpy
import shapefile


def open_rings(shape):
    """The record's parts as (n, 2) arrays without their closing vertex."""
    points = numpy.asarray(shape.points, dtype=numpy.float64).reshape(-1, 2)
    bounds = list(shape.parts) + [len(points)]
    rings = []
    for first, end in zip(bounds[:-1], bounds[1:]):
        ring = points[first:end]
        if len(ring) > 1 and (ring[0] == ring[-1]).all():
            ring = ring[:-1]
        if len(ring) >= 3:
            rings.append(ring)
    return rings


def signed_area(ring):
    """Positive for counter-clockwise rings."""
    x, y = ring[:, 0], ring[:, 1]
    return 0.5 * (numpy.dot(x, numpy.roll(y, -1)) - numpy.dot(y, numpy.roll(x, -1)))


def contains(ring, point):
    """Even-odd test of `point` against `ring`."""
    x, y = ring[:, 0], ring[:, 1]
    nx, ny = numpy.roll(x, -1), numpy.roll(y, -1)
    crosses = (y > point[1]) != (ny > point[1])
    with numpy.errstate(divide="ignore", invalid="ignore"):
        at = x + (point[1] - y) * (nx - x) / (ny - y)
    return bool(numpy.count_nonzero(crosses & (point[0] < at)) % 2)


def polygons_by_containment(rings):
    """Groups rings into (outer, holes): a hole belongs to the innermost ring holding it."""
    areas = [abs(signed_area(ring)) for ring in rings]
    holders = [[j for j in range(len(rings)) if j != i and contains(rings[j], rings[i][0])]
               for i in range(len(rings))]
    groups = {}
    for i, held_by in enumerate(holders):
        if len(held_by) % 2 == 0:
            groups.setdefault(i, [])
    for i, held_by in enumerate(holders):
        if len(held_by) % 2 == 1:
            parent = min(held_by, key=lambda j: areas[j])
            groups.setdefault(parent, []).append(rings[i])
    return [(rings[i], holes) for i, holes in sorted(groups.items())]


def polygons(rings):
    """Groups rings into (outer, holes) as the import does. A record written the usual way
    (each clockwise outer ring followed by its counter-clockwise holes, each hole inside the ring
    before it) is grouped in one pass; any other is grouped by testing every ring against every
    other, which takes long on records of many rings."""
    if len(rings) == 1:
        return [(rings[0], [])]
    groups = []
    for ring in rings:
        if signed_area(ring) < 0:
            groups.append((ring, []))
        elif groups and contains(groups[-1][0], ring[0]):
            groups[-1][1].append(ring)
        else:
            return polygons_by_containment(rings)
    return groups


def earcut_input(outer, holes):
    vertices = numpy.concatenate([outer] + holes)
    ends = numpy.cumsum([len(outer)] + [len(hole) for hole in holes]).astype(numpy.uint32)
    return numpy.ascontiguousarray(vertices), ends


def main():
    if len(sys.argv) != 2:
        print("usage: earcut_rings.py <shapefile>", file=sys.stderr)
        return 2
    reader = shapefile.Reader(sys.argv[1])
    seconds = cpu_seconds = 0.0
    records = vertices = triangles = 0
    for shape in reader.iterShapes():
        rings = open_rings(shape)
        if not rings:
            continue
        records += 1
        for outer, holes in polygons(rings):
            points, ends = earcut_input(outer, holes)
            vertices += len(points)
            start, cpu_start = time.perf_counter(), time.process_time()
            indices = mapbox_earcut.triangulate_float64(points, ends)
            seconds += time.perf_counter() - start
            cpu_seconds += time.process_time() - cpu_start
            triangles += len(indices) // 3
    print(f"seconds={seconds:.6f} records={records} vertices={vertices} triangles={triangles} "
          f"cpu_seconds={cpu_seconds:.6f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
