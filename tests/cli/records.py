#!/usr/bin/python3
"""Records keep their places through both programs.

For every small layer of $VARQ_TEST_DATA/records (made by make_layers.py there),
in a folder of its own:
    $VARQIMPORT <layer>.shp <layer>.txt     (status 0)
    $VARQEXPORT <layer>.txt out             (status 0)
and out.shp/.dbf is read with pyshp and shapely: the live records of the input
(those the .dbf does not mark deleted), in their order, each with its values;
a record expected without geometry is a null shape; every other record covers
the area of the input's geometry (shapely's make_valid of it) to 1e-9, with as
many rings. The closing summaries of both programs name the records without
geometry and the deleted ones.
"""
import os
import re
import sys

import logging

import shapefile
from shapely.geometry import shape as to_geometry
from shapely.validation import make_valid
from checks import check, failures, run

VARQIMPORT = os.environ["VARQIMPORT"]
VARQEXPORT = os.environ["VARQEXPORT"]
DATA = os.path.join(os.environ["VARQ_TEST_DATA"], "records")
# pyshp's doubts about ring orientation, in the tests' own checks, are not ours
logging.getLogger("shapefile").setLevel(logging.ERROR)


# layer, records without geometry (numbers from 1 among the live records),
# and what each summary line must say
CASES = [
    ("flat", {2}, rb"4 objects written.*1 object without area", rb"4 written.*1 record without geometry"),
    ("point", {2}, rb"4 objects written.*1 object without area", rb"4 written.*1 record without geometry"),
    ("stray", {2}, rb"4 objects written.*1 object without area", rb"4 written.*1 record without geometry"),
    ("null", {2}, rb"4 objects written.*1 record without geometry", rb"4 written.*1 record without geometry"),
    ("allnull", {1, 2}, rb"2 objects written.*2 record without geometry",
     rb"2 written.*2 record without geometry"),
    ("empty", set(), rb"0 records read, 0 objects written", rb"0 objects read, 0 written"),
    ("deleted", set(), rb"4 records read, 3 objects written.*1 deleted record left out", rb"3 written"),
    ("bowtie", set(), rb"6 objects written.*4 self-crossing ring", rb"6 written"),
    ("far", set(), rb"202 objects written", rb"202 written"),
]


def live_records(layer):
    """(geometry or None, values) of every record the .dbf does not mark deleted"""
    reader = shapefile.Reader(os.path.join(DATA, layer))
    live = []
    for number in range(len(reader)):
        record = reader.record(number)  # pyshp passes over deleted records: None
        if record is None:
            continue
        shape = reader.shape(number)
        geometry = None if shape.shapeType == shapefile.NULL else make_valid(to_geometry(shape))
        live.append((geometry, list(record)))
    return live


def ring_count(geometry):
    polygons = getattr(geometry, "geoms", [geometry])
    return sum(1 + len(polygon.interiors) for polygon in polygons if polygon.geom_type == "Polygon")


def check_record(where, output_shape, geometry, without_geometry):
    if without_geometry:
        check(output_shape.shapeType == shapefile.NULL, f"{where}: a shape of type {output_shape.shapeType}")
        return
    if not check(output_shape.shapeType == shapefile.POLYGON, f"{where}: shape type {output_shape.shapeType}"):
        return
    written = to_geometry(output_shape)
    if not check(written.is_valid, f"{where}: the shape written is not valid"):
        return
    lost = geometry.symmetric_difference(written).area
    # a vertex far from the origin may move by the last of its 15 written digits
    x0, y0, x1, y1 = geometry.bounds
    shift = 1e-14 * max(abs(x0), abs(y0), abs(x1), abs(y1))
    check(lost <= 1e-9 * geometry.area + shift * geometry.length,
          f"{where}: area {written.area!r} for {geometry.area!r} (off by {lost!r})")
    check(ring_count(written) == ring_count(geometry),
          f"{where}: {ring_count(written)} rings for {ring_count(geometry)}")


def check_layer(layer, without_geometry, import_summary, export_summary):
    folder = os.path.join(os.getcwd(), layer)
    os.makedirs(folder, exist_ok=True)
    imported = run(VARQIMPORT, os.path.join(DATA, layer + ".shp"), layer + ".txt", folder=folder)
    if not check(imported.returncode == 0, f"{layer}: varqimport status {imported.returncode}: {imported.stderr!r}"):
        return
    check(re.search(import_summary, imported.stderr.splitlines()[-1]) is not None,
          f"{layer}: varqimport summary {imported.stderr.splitlines()[-1]!r}")
    exported = run(VARQEXPORT, layer + ".txt", "out", folder=folder)
    if not check(exported.returncode == 0, f"{layer}: varqexport status {exported.returncode}: {exported.stderr!r}"):
        return
    check(re.search(export_summary, exported.stderr.splitlines()[-1]) is not None,
          f"{layer}: varqexport summary {exported.stderr.splitlines()[-1]!r}")

    expected = live_records(layer)
    output = shapefile.Reader(os.path.join(folder, "out"))
    check(output.shapeType == shapefile.POLYGON, f"{layer}: layer of shape type {output.shapeType}")
    names = [field[0] for field in output.fields[1:]]
    if expected:
        check(names == ["NAME", "CODE"], f"{layer}: fields {names}")
    if not check(len(output) == len(expected), f"{layer}: {len(output)} records for {len(expected)}"):
        return
    for number, ((geometry, values), written) in enumerate(zip(expected, output.iterShapeRecords()), 1):
        where = f"{layer} record {number}"
        check([str(value) for value in written.record] == [str(value) for value in values],
              f"{where}: values {list(written.record)} for {values}")
        check_record(where, written.shape, geometry, number in without_geometry)


def main():
    for case in CASES:
        check_layer(*case)
    for failure in failures:
        print("FAIL:", failure)
    print(f"{len(CASES)} layers, {len(failures)} failures")
    return 1 if failures else 0


sys.exit(main())
