#!/usr/bin/python3
"""Layer topology after a round trip: points that records share stay shared.

For every polygon layer in $VARQ_TEST_DATA and $VARQ_TEST_DATA/handmade, in a fresh
folder of the working folder:
    $VARQIMPORT <layer>.shp <layer>.txt     (status 0)
    $VARQEXPORT <layer>.txt out             (status 0)
and the output's records are compared with the input's (read with pyshp and shapely).
Printed per layer, and checked:
  - points the input shares between records (the same double in two or more
    records): after the round trip, each such record's output vertex nearest to the
    point is the same double in every one of them (no shared point split);
  - neighbour pairs (records within 1e-9 of the layer's extent of each other): all
    kept; overlapping pairs (shapely's overlaps): none that the input does not have;
  - vertices whose input coordinates have at most 12 significant digits: at least 99 %
    come back as exactly the input's doubles;
  - every input vertex within 1e-9 of the layer's extent of an output vertex of its
    record; every output record valid.

    layer_topology.py [--report] [layer ...]

--report prints the figures and checks nothing (to take them from any build).
Exit status 0 when every check passed, 1 with the list of failures otherwise.
"""
import os
import shutil
import subprocess
import sys

import shapefile
from shapely.geometry import shape
from shapely.strtree import STRtree
from shapely.validation import make_valid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from roundtrip import polygonLayers  # noqa: E402  (every polygon layer of the test data)

TOLERANCE = 1e-9          # of the layer's extent
EXACT_SHARE = 0.99        # of the vertices written with at most 12 digits
SHORT_DIGITS = 12


def readLayer(base):
    """(vertices per record as a list of (x, y), shapely geometry or None per record, extent)"""
    vertices, geometries = [], []
    with shapefile.Reader(base, encoding='latin-1') as reader:
        bbox = reader.bbox
        for s in reader.iterShapes():
            vertices.append([(p[0], p[1]) for p in s.points])
            geometries.append(shape(s.__geo_interface__) if s.points else None)
    extent = max(bbox[2] - bbox[0], bbox[3] - bbox[1]) if vertices else 1.0
    return vertices, geometries, extent


def significantDigits(value):
    text = repr(float(value)).lower()
    mantissa, _, exponent = text.partition('e')
    digits = mantissa.replace('-', '').replace('.', '').lstrip('0').rstrip('0')
    return max(1, len(digits))


class NearestVertex:
    """The output vertices of one record, found near a point by a grid of cells."""

    def __init__(self, points, cell):
        self.cell = cell
        self.cells = {}
        for p in points:
            self.cells.setdefault(self.key(p), []).append(p)

    def key(self, p):
        return (int(p[0] // self.cell), int(p[1] // self.cell))

    def nearest(self, p):
        kx, ky = self.key(p)
        best, bestDistance = None, None
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                for q in self.cells.get((kx + dx, ky + dy), ()):
                    distance = max(abs(q[0] - p[0]), abs(q[1] - p[1]))
                    if bestDistance is None or distance < bestDistance:
                        best, bestDistance = q, distance
        return best, bestDistance


def usable(geometry):
    if geometry is None or geometry.is_empty:
        return None
    return geometry if geometry.is_valid else make_valid(geometry)


def pairs(geometries, limit):
    """(neighbour pairs within `limit`, overlapping pairs) as sets of (i, j), i < j"""
    indexed = [(i, g) for i, g in enumerate(geometries) if g is not None]
    tree = STRtree([g for _, g in indexed])
    number = {id(g): i for i, g in indexed}
    neighbours, overlapping = set(), set()
    for i, g in indexed:
        for other in tree.query(g.buffer(limit) if limit > 0 else g):
            j = number[id(other)]
            if j <= i:
                continue
            if g.distance(other) <= limit:
                neighbours.add((i, j))
            if g.overlaps(other):
                overlapping.add((i, j))
    return neighbours, overlapping


def measureLayer(base, outBase):
    inVertices, inGeometries, extent = readLayer(base)
    outVertices, outGeometries, _ = readLayer(outBase)
    limit = TOLERANCE * extent
    figures = {'records': len(inVertices)}
    if len(outVertices) != len(inVertices):
        figures['error'] = 'record count %d -> %d' % (len(inVertices), len(outVertices))
        return figures
    nearest = [NearestVertex(v, max(limit, 1e-300)) for v in outVertices]
    outSets = [set(v) for v in outVertices]
    # points shared by records
    owners = {}
    for record, points in enumerate(inVertices):
        for p in set(points):
            owners.setdefault(p, []).append(record)
    shared = {p: records for p, records in owners.items() if len(records) > 1}
    split = 0
    for p, records in shared.items():
        values = {nearest[r].nearest(p)[0] for r in records}
        if len(values) > 1:
            split += 1
    figures['shared'] = len(shared)
    figures['split'] = split
    # vertices: within the tolerance, exact when written with few digits
    far = short = exact = 0
    for record, points in enumerate(inVertices):
        for p in points:
            q, distance = nearest[record].nearest(p)
            if q is None or distance > limit:
                far += 1
            if max(significantDigits(p[0]), significantDigits(p[1])) <= SHORT_DIGITS:
                short += 1
                if p in outSets[record]:
                    exact += 1
    figures['far'] = far
    figures['short'] = short
    figures['exact'] = exact
    figures['invalid'] = sum(1 for g in outGeometries if g is not None and not g.is_valid)
    inNeighbours, inOverlapping = pairs([usable(g) for g in inGeometries], limit)
    outNeighbours, outOverlapping = pairs([usable(g) for g in outGeometries], limit)
    figures['neighbours'] = len(inNeighbours)
    figures['neighboursKept'] = len(inNeighbours & outNeighbours)
    figures['overlapping'] = len(inOverlapping)
    figures['overlappingNew'] = len(outOverlapping - inOverlapping)
    return figures


def describe(name, f):
    if 'error' in f:
        return '%s: %s' % (name, f['error'])
    share = 100.0 * f['exact'] / f['short'] if f['short'] else 100.0
    return ('%s: %d records; shared points %d, split %d; neighbour pairs kept %d of %d; '
            'overlapping pairs %d, new %d; vertices of <= %d digits back exactly %d of %d (%.2f %%); '
            'vertices beyond 1e-9 %d; invalid records %d'
            % (name, f['records'], f['shared'], f['split'], f['neighboursKept'], f['neighbours'],
               f['overlapping'], f['overlappingNew'], SHORT_DIGITS, f['exact'], f['short'], share,
               f['far'], f['invalid']))


def failuresOf(name, f):
    if 'error' in f:
        return ['%s: %s' % (name, f['error'])]
    failures = []
    if f['split']:
        failures.append('%s: %d shared points split' % (name, f['split']))
    if f['neighboursKept'] != f['neighbours']:
        failures.append('%s: %d neighbour pairs lost' % (name, f['neighbours'] - f['neighboursKept']))
    if f['overlappingNew']:
        failures.append('%s: %d new overlapping pairs' % (name, f['overlappingNew']))
    if f['short'] and f['exact'] < EXACT_SHARE * f['short']:
        failures.append('%s: only %d of %d short vertices back exactly' % (name, f['exact'], f['short']))
    if f['far']:
        failures.append('%s: %d vertices beyond 1e-9 of the extent' % (name, f['far']))
    if f['invalid']:
        failures.append('%s: %d invalid records' % (name, f['invalid']))
    return failures


def run(command, folder):
    result = subprocess.run(command, cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if result.returncode != 0:
        raise RuntimeError('%s: status %d\n%s' % (' '.join(command), result.returncode,
                                                    result.stderr.decode('latin-1')))


def main(arguments):
    report = '--report' in arguments
    wanted = [a for a in arguments if not a.startswith('--')]
    importer = os.environ.get('VARQIMPORT', 'varqimport')
    exporter = os.environ.get('VARQEXPORT', 'varqexport')
    failures = []
    for name, base in polygonLayers(wanted):
        folder = os.path.abspath(os.path.join('topology', name))
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        try:
            run([importer, '-q', base + '.shp', name + '.txt'], folder)
            run([exporter, '-q', name + '.txt', 'out'], folder)
        except RuntimeError as error:
            failures.append('%s: %s' % (name, error))
            continue
        figures = measureLayer(base, os.path.join(folder, 'out'))
        print(describe(name, figures), flush=True)
        failures += failuresOf(name, figures)
    if report:
        return 0
    for failure in failures:
        print('FAILED ' + failure)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
