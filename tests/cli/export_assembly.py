# varqexport on a generated constraint database file set: objects of thousands
# of triangles with holes and separate parts, written as varqimport writes
# them. The shapefile set is read back with pyshp, shapely and GDAL's ogrinfo:
# one valid polygon per object, outer rings clockwise and holes
# counter-clockwise, the area of every object, and every attribute value.
import os
import subprocess
import sys

import shapefile
from shapely.geometry import shape

VARQEXPORT = os.environ["VARQEXPORT"]
DX, DY = 0.00123456789, 0.000987654321
WIDTH, HEIGHT, OBJECTS = 80, 60, 5


def general15(value):
    text = "%.15g" % value
    if "e" in text:
        from decimal import Decimal
        text = format(Decimal(text), "f")
    return text


def half_plane(p, q, third):
    if (q[0], q[1]) < (p[0], p[1]):
        p, q = q, p
    if p[0] == q[0]:
        return "1x - 0y %s %s" % (">=" if third[0] >= p[0] else "<=", general15(p[0]))
    a = (q[1] - p[1]) / (q[0] - p[0])
    c = a * p[0] - p[1]
    side = a * third[0] - third[1] - a * p[0] + p[1]
    return "%sx - y %s %s" % (general15(a), ">=" if side > 0 else "<=", general15(c))


def in_hole(i, j):
    return (WIDTH // 5 <= i < 2 * WIDTH // 5 and HEIGHT // 5 <= j < 2 * HEIGHT // 5) or \
        (3 * WIDTH // 5 <= i < 4 * WIDTH // 5 and 3 * HEIGHT // 5 <= j < 4 * HEIGHT // 5)


def object_cells(number):
    cells = [(i, j) for j in range(HEIGHT) for i in range(WIDTH) if not in_hole(i, j)]
    if number % 2 == 0:  # a separate block beside the grid
        cells += [(i, j) for j in range(HEIGHT // 4) for i in range(WIDTH + 1, WIDTH + 1 + WIDTH // 4)]
    return cells


def write_file_set():
    lines = ["begin%VARQ%"]
    expected = []
    triangles = 0
    for number in range(OBJECTS):
        x0 = -79.2379913330078 + number * (WIDTH + 30) * DX
        y0 = 35.0123456789
        area = 0.0
        for i, j in object_cells(number):
            p00 = (x0 + i * DX, y0 + j * DY)
            p10 = (x0 + (i + 1) * DX, y0 + j * DY)
            p01 = (x0 + i * DX, y0 + (j + 1) * DY)
            p11 = (x0 + (i + 1) * DX, y0 + (j + 1) * DY)
            area += (p10[0] - p00[0]) * (p01[1] - p00[1])
            pairs = [(p00, p10, p11), (p00, p11, p01)] if (i + j) % 2 == 0 else [(p00, p10, p01), (p10, p11, p01)]
            for t in pairs:
                lines.append("County(id,x,y) :- id = %d," % (number + 1))
                for k in range(3):
                    end = "," if k < 2 else "."
                    lines.append("           " + half_plane(t[k], t[(k + 1) % 3], t[(k + 2) % 3]) + end)
                triangles += 1
        lines.append("County%d(id,x,y) :-  County(id,x,y), id=%d." % (number + 1, number + 1))
        expected.append((area, 2 if number % 2 == 0 else 1))
    lines += ["", "end%VARQ%"]
    with open("grid.txt", "w") as f:
        f.write("\n".join(lines) + "\n")
    with open("grid.def", "w") as f:
        for number in range(OBJECTS):
            end = "." if number == OBJECTS - 1 else ";"
            f.write("Object %d,%d,%.3f,A%%2CB 50%%%s\n" % (number + 1, (number + 1) * 1000, number * 1.25, end))
    with open("grid.info", "w") as f:
        f.write("begin%DEF%\n")
        for number in range(OBJECTS):
            f.write("CountyInfo(NAME,POPULATION,AREA_KM,NOTE):- NAME = 'x'.\n")
        f.write("end%DEF%\n")
    return expected, triangles


def signed_area(ring):
    return sum(ring[i][0] * ring[i + 1][1] - ring[i + 1][0] * ring[i][1] for i in range(len(ring) - 1)) / 2


def main():
    expected, triangles = write_file_set()
    run = subprocess.run([VARQEXPORT, "grid.txt", "out"], capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit("varqexport failed (%d): %s %s" % (run.returncode, run.stdout, run.stderr))
    for line in ["Starting Translation Process....", "Conversion Process Done"]:
        assert line in run.stdout, run.stdout
    reader = shapefile.Reader("out")
    assert reader.shapeType == shapefile.POLYGON
    records = reader.shapeRecords()
    assert len(records) == OBJECTS, len(records)
    assert [f[0] for f in reader.fields[1:]] == ["NAME", "POPULATION", "AREA_KM", "NOTE"], reader.fields
    worst = 0.0
    for number, record in enumerate(records):
        geometry = shape(record.shape.__geo_interface__)
        assert geometry.is_valid, number
        area, parts = expected[number]
        polygons = list(geometry.geoms) if geometry.geom_type == "MultiPolygon" else [geometry]
        assert len(polygons) == parts, (number, len(polygons))
        assert sum(len(p.interiors) for p in polygons) == 2, number
        worst = max(worst, abs(geometry.area - area) / area)
        points, starts = record.shape.points, list(record.shape.parts) + [len(record.shape.points)]
        orientations = [signed_area(points[a:b]) < 0 for a, b in zip(starts, starts[1:])]
        assert orientations.count(True) == parts and orientations.count(False) == 2, orientations
        assert record.record[0] == "Object %d" % (number + 1), record.record
        assert record.record[1] == (number + 1) * 1000, record.record
        assert abs(record.record[2] - number * 1.25) < 1e-9, record.record
        assert record.record[3] == "A,B 50%", record.record
    assert worst < 1e-9, worst
    info = subprocess.run(["ogrinfo", "-q", "-dialect", "sqlite", "-sql",
                           "select count(*) as n, sum(st_isvalid(geometry)) as valid from out", "out.shp"],
                          capture_output=True, text=True, check=True).stdout
    assert "n (Integer) = %d" % OBJECTS in info and "valid (Integer) = %d" % OBJECTS in info, info
    assert not [name for name in os.listdir(".") if "varqtmp" in name]
    print("%d objects, %d triangles, worst relative area difference %.3g" % (OBJECTS, triangles, worst))


main()
