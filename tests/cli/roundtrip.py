#!/usr/bin/python3
"""Round trip shapefile -> constraint database -> shapefile on every polygon layer.

For every polygon layer in $VARQ_TEST_DATA and $VARQ_TEST_DATA/handmade, in a fresh
folder of the working folder:
    $VARQIMPORT <layer>.shp <layer>.txt     (status 0)
    $VARQEXPORT <layer>.txt out             (status 0)
and out.shp/.dbf is compared with the input through readers of our own choosing:
pyshp for records and attributes, shapely for geometry, ogrinfo for the attribute
values as GDAL shows them and for a summary read.

Per record: the same order; every attribute value equal (numbers as numbers, an
empty or NULL value stays empty); the same number of outer rings and holes; the
symmetric difference of the two geometries below 1e-9 of the record's area; every
input vertex within 1e-9 of the layer's extent of an output vertex and the reverse;
valid output (shapely is_valid, outer rings clockwise, holes counter-clockwise).
Per layer: the field names and kinds, the record count, the .prj and .cpg beside
the input carried over byte for byte.

Input records whose geometry is not valid (a ring touching itself, say) are compared
with shapely's make_valid of the input: the area, vertex and ring checks hold
against that, and the output must be valid all the same.

    roundtrip.py [--self-check] [layer ...]

--self-check runs no program: it checks the checker. Each layer's copy made by
ogr2ogr (-makevalid) must pass, and copies with one vertex moved, one value changed
and one hole (or island) dropped must each fail at the damaged record.

Exit status 0 when every check passed, 1 with the list of failures otherwise.
"""
import collections
import decimal
import math
import os
import re
import shutil
import struct
import subprocess
import sys

import numpy
import shapefile
from shapely.geometry import LinearRing, MultiPolygon, Point, Polygon
from shapely.ops import unary_union
from shapely.validation import explain_validity, make_valid

TOLERANCE = 1e-9        # of the record's area, and of the layer's extent
MAX_LISTED = 12         # failures listed per layer and check before counting
GEOMETRY_CHECKS = {'rings', 'valid', 'area', 'vertices', 'geometry'}
EXCLUDED = {'baltim'}   # a point layer
# layers whose values GDAL's own copy changes (a logical field read as text, a
# number stored with an exponent rounded to its field's decimals): the
# self-check, which takes that copy for a faithful one, passes over them
NOT_COPIED_FAITHFULLY_BY_GDAL = {'fields'}


# ----------------------------------------------------------------- layers

def dataFolder():
    default = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'data')
    return os.path.abspath(os.environ.get('VARQ_TEST_DATA', default))


def shapeTypeOf(shpPath):
    with open(shpPath, 'rb') as f:
        header = f.read(36)
    return struct.unpack('<i', header[32:36])[0] if len(header) == 36 else 0


def polygonLayers(wanted):
    """(name, base path) of every polygon layer, real layers first."""
    data = dataFolder()
    layers = []
    for folder in (data, os.path.join(data, 'handmade')):
        if not os.path.isdir(folder):
            continue
        for entry in sorted(os.listdir(folder)):
            name, ext = os.path.splitext(entry)
            if ext != '.shp' or name in EXCLUDED:
                continue
            base = os.path.join(folder, name)
            if shapeTypeOf(base + '.shp') not in (5, 15, 25):
                continue
            if wanted and name not in wanted:
                continue
            layers.append((name, base))
    return layers


# ----------------------------------------------------------------- reading

def encodingOf(base):
    # a .cpg says how the table's text is encoded; without one, keep the bytes
    try:
        with open(base + '.cpg', 'rb') as f:
            text = f.read().decode('ascii', 'replace').strip()
        return 'utf-8' if text.upper().replace('-', '') == 'UTF8' else 'latin-1'
    except OSError:
        return 'latin-1'


def fieldKind(fieldType, decimals):
    if fieldType in ('N', 'F'):
        return 'int' if decimals == 0 else 'real'
    return 'text'


class Layer:
    """One shapefile set read with pyshp: fields, records, rings per record."""

    def __init__(self, base):
        self.base = base
        with shapefile.Reader(base, encoding=encodingOf(base)) as reader:
            self.shapeType = reader.shapeType
            self.fields = [(f[0], f[1], f[2], f[3]) for f in reader.fields[1:]]
            self.bbox = list(reader.bbox)
            self.records = [list(r) for r in reader.iterRecords()]
            self.rings = [ringsOfShape(s) for s in reader.iterShapes()]
        self.extent = max(self.bbox[2] - self.bbox[0], self.bbox[3] - self.bbox[1])

    def kinds(self):
        return [fieldKind(t, d) for _, t, _, d in self.fields]

    def valueTexts(self):
        # every value as text (None for NULL), as pyshp reads it
        for record in self.records:
            yield [None if v is None else repr(v) if isinstance(v, float) else str(v)
                   for v in record]


def ringsOfShape(shape):
    starts = list(shape.parts) + [len(shape.points)]
    return [[(p[0], p[1]) for p in shape.points[a:b]] for a, b in zip(starts, starts[1:])]


def ogrinfoValues(base):
    """[(kind per field)], [[value text or None per field] per feature] as ogrinfo shows them."""
    out = subprocess.run(['ogrinfo', '-al', '-q', '-geom=NO', base + '.shp'],
                         capture_output=True, text=True, encoding='utf-8', errors='replace')
    if out.returncode != 0:
        raise RuntimeError('ogrinfo failed on %s.shp: %s' % (base, out.stderr.strip()))
    rows, kinds = [], {}
    line = re.compile(r'^  (.+?) \((String|Real|Integer|Integer64|Date)\) = (.*)$')
    for text in out.stdout.splitlines():
        if text.startswith('OGRFeature('):
            rows.append({})
            continue
        m = line.match(text)
        if m and rows:
            name, ogrType, value = m.groups()
            kinds[name] = {'String': 'text', 'Real': 'real', 'Date': 'text'}.get(ogrType, 'int')
            rows[-1][name] = None if value == '(null)' else value
    return kinds, rows


def ogrinfoSummary(base):
    out = subprocess.run(['ogrinfo', '-al', '-so', base + '.shp'],
                         capture_output=True, text=True, errors='replace')
    summary = {'status': out.returncode, 'stderr': out.stderr.strip()}
    for text in out.stdout.splitlines():
        if text.startswith('Feature Count:'):
            summary['count'] = int(text.split(':')[1])
        elif text.startswith('Geometry:'):
            summary['geometry'] = text.split(':', 1)[1].strip()
        elif text.startswith('Extent:'):
            summary['extent'] = [float(v) for v in re.findall(r'[-+]?[0-9][0-9.eE+-]*', text[7:])]
    return summary


# ----------------------------------------------------------------- values

PLAIN_NUMBER = re.compile(r'-?(0|[1-9][0-9]*)(\.[0-9]+)?$')


def asNumber(text):
    try:
        number = decimal.Decimal(text.strip())
        return number if number.is_finite() else None
    except decimal.InvalidOperation:
        return None


def sameNumber(a, b):
    # integers exactly (beyond 2^53 too); anything else as the doubles every reader makes of it
    if a == a.to_integral_value() and b == b.to_integral_value():
        return a == b
    return float(a) == float(b)


def valueDifference(inKind, inText, outKind, outText):
    """None when the output value stands for the input value, else why not."""
    inText = None if inText is None or inText.strip() == '' else inText.strip()
    outText = None if outText is None or outText.strip() == '' else outText.strip()
    if inText is None or outText is None:
        return None if inText == outText else 'empty' if outText is None else 'not empty'
    if inKind != 'text':
        outNumber = asNumber(outText)
        if outNumber is None:
            return 'not a number'
        inNumber = asNumber(inText)
        return None if inNumber is not None and sameNumber(inNumber, outNumber) else 'another number'
    if outKind == 'text':
        return None if inText == outText else 'other text'
    # a text column that came back as numbers keeps only texts that read as themselves
    if not PLAIN_NUMBER.match(inText):
        return 'text became a number'
    outNumber = asNumber(outText)
    return None if outNumber is not None and sameNumber(asNumber(inText), outNumber) else 'another number'


def compareValues(report, reader, inKinds, inRows, outKinds, outRows, names):
    for k, (inRow, outRow) in enumerate(zip(inRows, outRows)):
        for q, name in enumerate(names):
            inValue, outValue = inRow[q], outRow[q] if q < len(outRow) else None
            why = valueDifference(inKinds[q], inValue, outKinds[q], outValue)
            if why:
                report.fail('values', 'record %d field %s (%s): %r -> %r: %s'
                            % (k, name, reader, inValue, outValue, why), k)


def compareFields(report, inLayer, outLayer):
    inNames = [f[0] for f in inLayer.fields]
    outNames = [f[0] for f in outLayer.fields]
    if inNames != outNames:
        report.fail('fields', 'field names %s -> %s' % (inNames, outNames))
    for (name, t, w, d), (_, t2, w2, d2) in zip(inLayer.fields, outLayer.fields):
        inKind, outKind = fieldKind(t, d), fieldKind(t2, d2)
        if inKind == 'text' and outKind == 'text':
            continue
        if inKind == 'text':
            report.note('field %s: %s(%d) came back as %s(%d,%d)' % (name, t, w, t2, w2, d2))
        elif (inKind, d) != (outKind, d2):
            report.fail('fields', 'field %s: %s(%d,%d) came back as %s(%d,%d)'
                        % (name, t, w, d, t2, w2, d2))


def compareAttributes(report, inLayer, outLayer):
    compareFields(report, inLayer, outLayer)
    names = [f[0] for f in inLayer.fields]
    compareValues(report, 'pyshp', inLayer.kinds(), list(inLayer.valueTexts()),
                  outLayer.kinds(), list(outLayer.valueTexts()), names)
    inKinds, inRows = ogrinfoValues(inLayer.base)
    outKinds, outRows = ogrinfoValues(outLayer.base)
    compareValues(report, 'ogrinfo', [inKinds.get(n, 'text') for n in names],
                  [[row.get(n) for n in names] for row in inRows],
                  [outKinds.get(n, 'text') for n in names],
                  [[row.get(n) for n in names] for row in outRows], names)
    if len(inRows) != len(outRows):
        report.fail('records', 'ogrinfo shows %d features, the input %d' % (len(outRows), len(inRows)))


# ----------------------------------------------------------------- geometry

def ringPolygon(ring):
    return Polygon(ring) if len(ring) >= 4 else None


def testPoints(ring):
    # the ring's vertices and edge midpoints: at least one lies off another ring's boundary
    for a, b in zip(ring, ring[1:]):
        yield a
        yield ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2)


def contains(outer, ring):
    """True when ring lies inside the polygon outer (rings may touch, never cross)."""
    boundary = outer.exterior
    for p in testPoints(ring):
        point = Point(p)
        if boundary.distance(point) > 0:
            return outer.contains(point)
    return False


def nestRings(rings):
    """Per ring: (depth, parent index or None); depth even for outer rings, odd for holes."""
    polygons = [ringPolygon(r) for r in rings]
    containers = [[j for j, other in enumerate(polygons)
                   if j != i and other is not None and polygons[i] is not None
                   and contains(other, rings[i])] for i in range(len(rings))]
    depth = [len(c) for c in containers]
    parent = [max(c, key=lambda j: depth[j]) if c else None for c in containers]
    return depth, parent


def buildGeometry(rings):
    """MultiPolygon by nesting (orientation ignored), and its outer ring and hole counts."""
    depth, parent = nestRings(rings)
    polygons = []
    for i, ring in enumerate(rings):
        if depth[i] % 2 or len(ring) < 4:
            continue
        holes = [rings[j] for j in range(len(rings))
                 if parent[j] == i and depth[j] == depth[i] + 1 and len(rings[j]) >= 4]
        polygons.append(Polygon(ring, holes))
    outers = sum(1 for d in depth if d % 2 == 0)
    return MultiPolygon(polygons), outers, len(rings) - outers, depth


def polygonalRingCounts(geometry):
    parts = getattr(geometry, 'geoms', [geometry])
    polygons = [g for g in parts if g.geom_type in ('Polygon', 'MultiPolygon')]
    polygons = [p for g in polygons for p in getattr(g, 'geoms', [g])]
    return len(polygons), sum(len(p.interiors) for p in polygons)


class VertexGrid:
    """Points hashed in cells of the tolerance: nearest point within it in constant time."""

    def __init__(self, points, cell):
        self.cell = cell
        self.points = numpy.array(points, dtype=float).reshape(-1, 2)
        self.cells = collections.defaultdict(list)
        for x, y in points:
            self.cells[(math.floor(x / cell), math.floor(y / cell))].append((x, y))

    def nearest(self, x, y):
        cx, cy = math.floor(x / self.cell), math.floor(y / self.cell)
        best = math.inf
        for i in (cx - 1, cx, cx + 1):
            for j in (cy - 1, cy, cy + 1):
                for px, py in self.cells.get((i, j), ()):
                    best = min(best, math.hypot(px - x, py - y))
        return best

    def exactNearest(self, x, y):
        if not len(self.points):
            return math.inf
        return float(numpy.min(numpy.hypot(self.points[:, 0] - x, self.points[:, 1] - y)))


def worstVertexDistance(fromPoints, toPoints, tolerance):
    """(largest distance from a point of fromPoints to the nearest of toPoints, misses)."""
    grid = VertexGrid(toPoints, tolerance)
    worst, misses = 0.0, 0
    for x, y in fromPoints:
        d = grid.nearest(x, y)
        if d > tolerance:
            misses += 1
            if misses <= 20:
                d = grid.exactNearest(x, y)
        worst = max(worst, d)
    return worst, misses


def compareRecordGeometry(report, k, inRings, outRings, tolerance):
    inGeometry, inOuters, inHoles, _ = buildGeometry(inRings)
    outGeometry, outOuters, outHoles, outDepth = buildGeometry(outRings)
    if not inGeometry.is_valid:
        report.invalidInput(k, explain_validity(inGeometry))
        inGeometry = make_valid(inGeometry)
        inOuters, inHoles = polygonalRingCounts(inGeometry)
    if (inOuters, inHoles) != (outOuters, outHoles):
        report.fail('rings', 'record %d: %d outer rings and %d holes -> %d and %d'
                    % (k, inOuters, inHoles, outOuters, outHoles), k)
    for i, ring in enumerate(outRings):
        if len(ring) < 4 or ring[0] != ring[-1]:
            report.fail('valid', 'record %d ring %d: %d vertices, %s'
                        % (k, i, len(ring), 'closed' if ring and ring[0] == ring[-1] else 'not closed'), k)
        elif LinearRing(ring).is_ccw != bool(outDepth[i] % 2):
            report.fail('valid', 'record %d ring %d: %s ring written %s'
                        % (k, i, 'hole' if outDepth[i] % 2 else 'outer',
                           'counter-clockwise' if outDepth[i] % 2 == 0 else 'clockwise'), k)
    if not outGeometry.is_valid:
        report.fail('valid', 'record %d: output not valid: %s' % (k, explain_validity(outGeometry)), k)
        outGeometry = make_valid(outGeometry)
    area = inGeometry.area
    ratio = inGeometry.symmetric_difference(outGeometry).area / area if area > 0 else math.inf
    report.figure('symdiff', ratio, k)
    if not ratio < TOLERANCE:
        report.fail('area', 'record %d: symmetric difference %.3g of the area (input area %.12g, '
                    'output %.12g)' % (k, ratio, area, outGeometry.area), k)
    inPoints = [p for r in inRings for p in r]
    outPoints = [p for r in outRings for p in r]
    for name, a, b in (('input', inPoints, outPoints), ('output', outPoints, inPoints)):
        worst, misses = worstVertexDistance(a, b, tolerance)
        report.figure('vertex', worst / report.extent, k)
        if misses:
            report.fail('vertices', 'record %d: %d %s vertices farther than 1e-9 of the extent from '
                        'any %s vertex (worst %.3g of the extent)'
                        % (k, misses, name, 'output' if name == 'input' else 'input',
                           worst / report.extent), k)


def compareGeometry(report, inLayer, outLayer):
    if outLayer.shapeType != 5:
        report.fail('geometry', 'output shape type %d, not polygon (5)' % outLayer.shapeType)
    tolerance = TOLERANCE * inLayer.extent
    for k, (inRings, outRings) in enumerate(zip(inLayer.rings, outLayer.rings)):
        try:
            compareRecordGeometry(report, k, inRings, outRings, tolerance)
        except Exception as error:  # geometry shapely cannot even compare is a failure too
            report.fail('geometry', 'record %d: not comparable: %s: %s'
                        % (k, type(error).__name__, error), k)


# ----------------------------------------------------------------- the comparison

class Report:
    """Failures and worst figures of one layer."""

    def __init__(self, layer, extent):
        self.layer, self.extent = layer, extent or 1.0
        self.failures = collections.defaultdict(list)
        self.notes, self.invalid = [], []
        self.worst = {'symdiff': (0.0, None), 'vertex': (0.0, None)}
        self.records = set()
        self.geometryRecords = set()
        self.compared = False

    def fail(self, check, text, record=None):
        self.failures[check].append(text)
        if record is not None:
            self.records.add(record)
            if check in GEOMETRY_CHECKS:
                self.geometryRecords.add(record)

    def note(self, text):
        self.notes.append(text)

    def invalidInput(self, k, why):
        self.invalid.append('%d (%s)' % (k, why))

    def figure(self, name, value, k):
        if value > self.worst[name][0] or math.isnan(value):
            self.worst[name] = (value, k)

    def failureCount(self):
        return sum(len(v) for v in self.failures.values())

    def lines(self):
        (s, sk), (v, vk) = self.worst['symdiff'], self.worst['vertex']
        if not self.compared:
            yield '%-10s not compared, %d failures' % (self.layer, self.failureCount())
        else:
            yield ('%-10s worst sym-diff %.3g of the area (record %s), worst vertex distance %.3g of '
                   'the extent (record %s), %d failures'
                   % (self.layer, s, '-' if sk is None else sk, v, '-' if vk is None else vk,
                      self.failureCount()))
        if self.invalid:
            yield '    input records not valid, compared with make_valid: ' + ', '.join(self.invalid)
        for text in self.notes:
            yield '    note: ' + text
        for check, texts in self.failures.items():
            for text in texts[:MAX_LISTED]:
                yield '    FAIL %s: %s' % (check, text)
            if len(texts) > MAX_LISTED:
                yield '    FAIL %s: ... and %d more' % (check, len(texts) - MAX_LISTED)


def compareCompanions(report, inBase, outBase):
    for ext in ('.prj', '.cpg'):
        if not os.path.exists(inBase + ext):
            continue
        try:
            with open(inBase + ext, 'rb') as a, open(outBase + ext, 'rb') as b:
                if a.read() != b.read():
                    report.fail('companions', '%s differs from the input\'s' % (outBase + ext))
        except OSError:
            report.fail('companions', '%s missing' % os.path.basename(outBase + ext))


def compareSummary(report, inBase, outBase):
    inSummary, outSummary = ogrinfoSummary(inBase), ogrinfoSummary(outBase)
    if outSummary['status'] != 0 or 'ERROR' in outSummary['stderr']:
        report.fail('ogrinfo', 'ogrinfo -al -so: status %d %s' % (outSummary['status'], outSummary['stderr']))
        return
    for key in ('count', 'geometry'):
        if inSummary.get(key) != outSummary.get(key):
            report.fail('ogrinfo', '%s %r -> %r' % (key, inSummary.get(key), outSummary.get(key)))
    inExtent, outExtent = inSummary.get('extent', []), outSummary.get('extent', [])
    if len(inExtent) != 4 or len(outExtent) != 4 or any(
            abs(a - b) > 1.5e-6 * max(1.0, abs(a)) for a, b in zip(inExtent, outExtent)):
        report.fail('ogrinfo', 'extent %s -> %s' % (inExtent, outExtent))


def compareLayers(name, inBase, outBase):
    inLayer = Layer(inBase)
    report = Report(name, inLayer.extent)
    report.compared = True
    try:
        outLayer = Layer(outBase)
    except Exception as error:  # any unreadable output is a failure of the round trip
        report.fail('read', 'output %s not readable: %s' % (outBase, error))
        return report
    if len(inLayer.records) != len(outLayer.records) or len(inLayer.rings) != len(outLayer.rings):
        report.fail('records', '%d records and %d shapes in, %d and %d out'
                    % (len(inLayer.records), len(inLayer.rings),
                       len(outLayer.records), len(outLayer.rings)))
    for step in (compareAttributes, compareGeometry):
        try:
            step(report, inLayer, outLayer)
        except Exception as error:  # an output the readers choke on fails, it does not stop the test
            report.fail('read', '%s stopped: %s: %s' % (step.__name__, type(error).__name__, error))
    compareCompanions(report, inBase, outBase)
    compareSummary(report, inBase, outBase)
    return report


# ----------------------------------------------------------------- the programs

def freshFolder(name):
    folder = os.path.abspath(name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    return folder


def run(command, folder, logName):
    with open(os.path.join(folder, logName + '.out'), 'w') as out, \
            open(os.path.join(folder, logName + '.err'), 'w') as err:
        status = subprocess.run(command, cwd=folder, stdout=out, stderr=err,
                                stdin=subprocess.DEVNULL, timeout=600).returncode
    with open(os.path.join(folder, logName + '.err'), errors='replace') as err:
        tail = err.read().strip().splitlines()[-3:]
    return status, ' | '.join(tail)


def roundTrip(name, base):
    folder = freshFolder(name)
    importer, exporter = os.environ.get('VARQIMPORT'), os.environ.get('VARQEXPORT')
    report = Report(name, 1.0)
    if not importer or not exporter:
        report.fail('setup', 'VARQIMPORT and VARQEXPORT must name the programs')
        return report
    status, tail = run([importer, base + '.shp', name + '.txt'], folder, 'import')
    if status != 0:
        report.fail('import', 'varqimport ended with status %d: %s' % (status, tail))
        return report
    status, tail = run([exporter, name + '.txt', 'out'], folder, 'export')
    if status != 0:
        report.fail('export', 'varqexport ended with status %d: %s' % (status, tail))
        return report
    report = compareLayers(name, base, os.path.join(folder, 'out'))
    if report.geometryRecords:
        try:
            diagnose(report, base, os.path.join(folder, name + '.txt'))
        except Exception as error:  # the diagnosis only helps; it never fails the test itself
            report.note('no diagnosis: %s: %s' % (type(error).__name__, error))
    return report


# ----------------------------------------------------------------- which side failed

HEAD = re.compile(r'^\s*County\(.*\)\s*:-')
RULE = re.compile(r'^\s*County-?[0-9]+\(')
NUMBER = r'(?:[0-9]+(?:\.[0-9]+)?|\.[0-9]+)'
HALF_PLANE = re.compile(r'([-+]?%s?)x\s*([-+])\s*(%s?)y\s*(>=|<=)\s*([-+]?%s)' % (NUMBER, NUMBER, NUMBER))


def coefficient(text, sign='+'):
    value = float(text) if text not in ('', '+', '-') else 1.0
    return -value if (text.startswith('-') or sign == '-') and value > 0 else value


def triangleOf(lines):
    """The corners of the triangle bounded by three lines a*x + b*y = c, or None."""
    corners = []
    for (a1, b1, c1), (a2, b2, c2) in ((lines[0], lines[1]), (lines[1], lines[2]),
                                       (lines[2], lines[0])):
        determinant = a1 * b2 - a2 * b1
        if determinant == 0:
            return None
        corners.append(((c1 * b2 - c2 * b1) / determinant, (a1 * c2 - a2 * c1) / determinant))
    return Polygon(corners)


def objectTriangles(mainFile, wanted):
    """Triangles per object number (objects counted from 0 by their rule lines), for wanted ones."""
    triangles, current, k = collections.defaultdict(list), None, 0
    with open(mainFile, errors='replace') as f:
        for line in f:
            if RULE.match(line):
                k += 1
                continue
            if HEAD.match(line):
                current = []
                if k in wanted:
                    triangles[k].append(current)
            m = HALF_PLANE.search(line)
            if m and current is not None and k in wanted:
                a, sign, b, _, c = m.groups()
                current.append((coefficient(a), coefficient(b, sign), float(c)))
    return triangles


def diagnose(report, base, mainFile):
    """For records that failed a geometry check: do the tuples that varqimport wrote cover them?"""
    wanted = sorted(report.geometryRecords)[:MAX_LISTED]
    layer = Layer(base)
    try:
        triangles = objectTriangles(mainFile, set(wanted))
    except OSError as error:
        report.note('no diagnosis: %s' % error)
        return
    for k in wanted:
        geometry = buildGeometry(layer.rings[k])[0]
        geometry = geometry if geometry.is_valid else make_valid(geometry)
        solved = [triangleOf(t) if len(t) == 3 else None for t in triangles.get(k, [])]
        pieces = [t for t in solved if t is not None]
        try:
            union = unary_union(pieces) if pieces else Polygon()
            ratio = geometry.symmetric_difference(union).area / geometry.area
        except Exception as error:  # the triangles themselves may be degenerate
            report.note('record %d: tuples not comparable (%s)' % (k, error))
            continue
        covered = ratio < TOLERANCE and abs(sum(p.area for p in pieces) / geometry.area - 1) < TOLERANCE
        # every vertex of the record must be a corner of some triangle, or it cannot come back
        corners = [c for p in pieces for c in p.exterior.coords]
        _, lost = worstVertexDistance([p for r in layer.rings[k] for p in r], corners,
                                      TOLERANCE * layer.extent)
        report.note('record %d: the %d tuples varqimport wrote %s (sum of triangle areas %.9g of the '
                    'record\'s, union sym-diff %.3g%s), %d record vertices are no corner: look at %s'
                    % (k, len(solved), 'cover it' if covered else 'do not cover it',
                       sum(p.area for p in pieces) / geometry.area, ratio,
                       ', %d not triangles' % (len(solved) - len(pieces)) if len(pieces) < len(solved)
                       else '', lost, 'varqexport' if covered and not lost else 'varqimport'))


# ----------------------------------------------------------------- self-check

def ogrCopy(base, folder, name):
    target = os.path.join(folder, name)
    result = subprocess.run(['ogr2ogr', '--config', 'SHAPE_ENCODING', '', '-makevalid',
                             '-f', 'ESRI Shapefile', target + '.shp', base + '.shp'],
                            capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError('ogr2ogr failed on %s: %s' % (base, result.stderr))
    copyCompanions(base, target)
    return target


def copyCompanions(source, target):
    for ext in ('.prj', '.cpg'):
        if os.path.exists(target + ext):
            os.remove(target + ext)
        if os.path.exists(source + ext):
            shutil.copyfile(source + ext, target + ext)


def copySet(source, target):
    for ext in ('.shp', '.shx', '.dbf', '.prj', '.cpg'):
        if os.path.exists(source + ext):
            shutil.copyfile(source + ext, target + ext)


def damagedRecord(layer):
    # a record in the middle whose second vertex is neither its first nor its third
    order = list(range(len(layer.rings) // 2, len(layer.rings))) + list(range(len(layer.rings) // 2))
    def plain(ring):
        return len(ring) >= 4 and ring[0] != ring[1] and ring[1] != ring[2]
    return next(k for k in order if layer.rings[k] and plain(layer.rings[k][0]))


def moveVertex(good, target, k, shift):
    """Copy with vertex 1 of record k's first ring moved by shift in x (patched in place)."""
    copySet(good, target)
    with open(target + '.shx', 'rb') as shx:
        shx.seek(100 + 8 * k)
        offset = struct.unpack('>i', shx.read(4))[0] * 2
    with open(target + '.shp', 'r+b') as shp:
        shp.seek(offset + 8 + 4 + 32)
        parts, _ = struct.unpack('<ii', shp.read(8))
        at = offset + 8 + 4 + 32 + 8 + 4 * parts + 16 * 1
        shp.seek(at)
        x = struct.unpack('<d', shp.read(8))[0]
        shp.seek(at)
        shp.write(struct.pack('<d', x + shift))


def changeValue(good, target, k):
    """Copy with one character of record k's first non-empty value changed (patched in place)."""
    copySet(good, target)
    with open(target + '.dbf', 'r+b') as dbf:
        header = dbf.read(32)
        headerLength, recordLength = struct.unpack('<HH', header[8:12])
        widths = []
        while True:
            descriptor = dbf.read(32)
            if not descriptor or descriptor[0] == 0x0D:
                break
            widths.append(descriptor[16])
        start = headerLength + k * recordLength + 1
        for width in widths:
            dbf.seek(start)
            value = bytearray(dbf.read(width))
            # the leading digit or letter: a change that any reader must see
            at = next((i for i, c in enumerate(value) if chr(c).isalnum()), None)
            if at is not None:
                c = chr(value[at])
                value[at] = ord(str(int(c) % 9 + 1) if c.isdigit() else 'X' if c != 'X' else 'Y')
                dbf.seek(start)
                dbf.write(bytes(value))
                return
            start += width
    raise RuntimeError('record %d has no value to change' % k)


def rewriteRings(good, target, layer, change):
    """Copy whose rings are change(record, rings); the attribute table is copied as it is."""
    with shapefile.Writer(target, shapeType=shapefile.POLYGON) as w:
        w.field('N', 'N', 9, 0)
        for j, rings in enumerate(layer.rings):
            w.poly(change(j, rings))
            w.record(j)
    shutil.copyfile(good + '.dbf', target + '.dbf')
    copyCompanions(good, target)


def reverseOuterRing(good, target, layer, k):
    """Copy with record k's first ring written the other way round."""
    rewriteRings(good, target, layer,
                 lambda j, rings: [r[::-1] if (j, i) == (k, 0) else r for i, r in enumerate(rings)])


def dropRing(good, target, layer):
    """Copy without one hole (or, failing that, one island); returns the record, or None."""
    choice = None
    for k, rings in enumerate(layer.rings):
        depth, _ = nestRings(rings)
        holes = [i for i, d in enumerate(depth) if d % 2]
        if holes:
            choice = (k, holes[0], 'hole')
            break
        if choice is None and len(rings) > 1:
            choice = (k, len(rings) - 1, 'island')
    if choice is None:
        return None, None
    k, dropped, what = choice
    rewriteRings(good, target, layer,
                 lambda j, rings: [r for i, r in enumerate(rings) if (j, i) != (k, dropped)])
    return k, what


def selfCheck(name, base):
    """Reports of the self-check of one layer: texts of what went wrong with the checker."""
    folder = freshFolder(name)
    problems, lines = [], []
    good = ogrCopy(base, folder, 'copy')
    report = compareLayers(name, base, good)
    lines.extend(report.lines())
    if report.failureCount():
        problems.append('%s: the ogr2ogr copy did not pass' % name)
    layer = Layer(good)
    k = damagedRecord(layer)
    damages = [('vertex moved', os.path.join(folder, 'moved'), k),
               ('value changed', os.path.join(folder, 'changed'), k)]
    moveVertex(good, damages[0][1], k, 1e-6 * layer.extent)
    changeValue(good, damages[1][1], k)
    reverseOuterRing(good, os.path.join(folder, 'reversed'), layer, k)
    damages.append(('outer ring reversed', os.path.join(folder, 'reversed'), k))
    dropped, what = dropRing(good, os.path.join(folder, 'dropped'), layer)
    if dropped is not None:
        damages.append((what + ' dropped', os.path.join(folder, 'dropped'), dropped))
    if os.path.exists(base + '.prj'):
        copySet(good, os.path.join(folder, 'noprj'))
        os.remove(os.path.join(folder, 'noprj.prj'))
        damages.append(('.prj left out', os.path.join(folder, 'noprj'), None))
    # a move well inside the tolerance must not count as damage
    moveVertex(good, os.path.join(folder, 'nudged'), k, 1e-12 * layer.extent)
    nudged = compareLayers(name, base, os.path.join(folder, 'nudged'))
    lines.append('    copy with a vertex of record %d moved by 1e-12 of the extent: %s'
                 % (k, 'passed' if not nudged.failureCount() else 'FAILED'))
    if nudged.failureCount():
        problems.append('%s: a vertex moved by 1e-12 of the extent counted as damage' % name)
    for label, target, record in damages:
        damaged = compareLayers(name, base, target)
        caught = record in damaged.records if record is not None else damaged.failureCount() > 0
        lines.append('    damaged copy, %s at record %s: %s (%s)'
                     % (label, '-' if record is None else record, 'caught' if caught else 'NOT CAUGHT',
                        '; '.join(sorted(damaged.failures)) or 'no failure'))
        if not caught:
            problems.append('%s: %s at record %s not caught' % (name, label, record))
    return problems, lines


# ----------------------------------------------------------------- main

def main(arguments):
    check = '--self-check' in arguments
    wanted = {a for a in arguments if not a.startswith('--')}
    layers = polygonLayers(wanted)
    if not layers:
        print('no polygon layers found in %s' % dataFolder())
        return 1
    failed, layerCount = [], 0
    for name, base in layers:
        layerCount += 1
        if check and name in NOT_COPIED_FAITHFULLY_BY_GDAL:
            lines = ['%-10s passed over: GDAL does not copy its values faithfully' % name]
        elif check:
            problems, lines = selfCheck(name, base)
            failed.extend(problems)
        else:
            report = roundTrip(name, base)
            lines = list(report.lines())
            if report.failureCount():
                failed.append('%s: %s' % (name, ', '.join('%s (%d)' % (c, len(t))
                                                           for c, t in report.failures.items())))
        for text in lines:
            print(text, flush=True)
    print()
    if failed:
        print('FAILED:' if not check else 'SELF-CHECK FAILED:')
        for text in failed:
            print('  ' + text)
    print('%s: %d passed, %d failed' % ('self-check' if check else 'roundtrip',
                                        layerCount - len({t.split(':')[0] for t in failed}),
                                        len({t.split(':')[0] for t in failed})))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
