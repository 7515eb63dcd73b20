# varqimport's dump of a shapefile set: <base>.eff and <base>.eff.fld checked
# line by line against the same layers read independently with pyshp, every
# coordinate and every value exact; the timing line; Temp$$$.dbf.fld; the
# .prj and .cpg companions; the refused point layer; usage.
import datetime
import os
import re
import shutil
import struct
import subprocess
import sys

import shapefile
from checks import check, failures

VARQIMPORT = os.environ["VARQIMPORT"]
DATA = os.environ["VARQ_TEST_DATA"]


def run(*arguments):
    return subprocess.run([VARQIMPORT, *arguments], capture_output=True, timeout=300)


SUMMARY = re.compile(rb"varqimport: \d+ records read, \d+ objects written, \d+ triangles; "
                     rb"(no warnings|warnings: .+)\n\Z")


def check_completed(result, what):
    check(result.returncode == 0,
          f"{what}: status {result.returncode}, stderr {result.stderr[-300:]!r}")
    check(SUMMARY.search(result.stderr) is not None,
          f"{what}: no summary line at the end of stderr: {result.stderr[-300:]!r}")


VERTEX = re.compile(rb"\(([^,()]*),([^,()]*)\)")
COORDINATE = re.compile(rb"-?[0-9]+\.[0-9]{4,}")
ESCAPES = {b"%25": b"%", b"%2C": b",", b"%28": b"(", b"%29": b")", b"%3B": b";", b"%22": b'"',
           b"%0D": b"\r", b"%0A": b"\n"}


def decode(value):
    return re.sub(rb"%(25|2C|28|29|3B|22|0D|0A)", lambda m: ESCAPES[m.group(0)], value)


def eff_lines(path):
    content = open(path, "rb").read()
    if not content:
        return []
    check(content.endswith(b".") and not content.endswith(b";"), f"{path}: does not end with '.'")
    return content[:-1].split(b";\n")


def parse_line(line):
    vertices = []
    position = 0
    while True:
        match = VERTEX.match(line, position)
        if not match:
            break
        vertices.append((match.group(1), match.group(2)))
        position = match.end()
        if line[position:position + 2] == b",(":
            position += 1
    rest = line[position:]
    values = rest[1:].split(b",") if rest else None
    return vertices, rest, values


def expected_rings(shape):
    starts = list(shape.parts) + [len(shape.points)]
    rings = []
    for start, end in zip(starts, starts[1:]):
        ring = [(p[0], p[1]) for p in shape.points[start:end]]
        if ring and ring[-1] != ring[0]:
            ring.append(ring[0])
        if len(ring) >= 4:
            rings.append(restart_at_single_vertex(ring))
    return rings


def restart_at_single_vertex(ring):
    # a ring passing through its first vertex again is written from its first vertex that occurs once
    if ring[0] not in ring[3:-1]:
        return ring
    cycle = ring[:-1]
    for start in range(1, len(cycle)):
        if cycle.count(cycle[start]) == 1:
            rotated = cycle[start:] + cycle[:start]
            return rotated + [rotated[0]]
    return ring


def expected_value(field, value):
    name, kind, size, decimals = field
    if kind in "NF":
        if value is None:
            return b""
        return (f"%.{decimals}f" % value).encode() if decimals else str(int(value)).encode()
    if kind == "D":
        if value is None:
            return b""
        if isinstance(value, datetime.date):
            return value.strftime("%Y%m%d").encode()
        return str(value).strip().encode("latin1")
    if kind == "L":
        return {True: b"T", False: b"F", None: b""}[value]
    return value.encode("latin1")


def check_coordinate(where, text, expected):
    check(COORDINATE.fullmatch(text) is not None, f"{where}: coordinate {text!r} not fixed with 4+ decimals")
    check(float(text) == expected, f"{where}: coordinate {text!r} != {expected!r}")
    check(not (text.startswith(b"-") and float(text) == 0.0), f"{where}: negative zero {text!r}")


def timing_bytes(layer):
    shp = os.path.getsize(layer + ".shp")
    with open(layer + ".dbf", "rb") as dbf:
        header = dbf.read(12)
    records, header_length, record_length = struct.unpack("<IHH", header[4:12])
    return shp + header_length + records * record_length


def check_dump(layer, output, result, records_in_table=None):
    """Compares <base>.eff of `output` with the layer as pyshp reads it."""
    base = os.path.join(os.path.dirname(output), output.split("/")[-1].lstrip(".").split(".")[0])
    reader = shapefile.Reader(layer, encoding="latin1")
    fields = reader.fields[1:]
    lines = eff_lines(base + ".eff")
    table = len(reader) if records_in_table is None else records_in_table
    expected = []
    # every record keeps its line; one without rings writes "()" for them
    for index, shape in enumerate(reader.iterShapes()):
        record = reader.record(index) if index < table else None
        expected.append((index, expected_rings(shape), record))
    if not check(len(lines) == len(expected), f"{layer}: {len(lines)} lines, expected {len(expected)}"):
        return
    for line, (index, rings, record) in zip(lines, expected):
        where = f"{layer} record {index}"
        if not rings:
            if not check(line.startswith(b"()"), f"{where}: no rings, but {line[:40]!r}"):
                continue
            line = line[2:]
        vertices, rest, values = parse_line(line)
        flat = [point for ring in rings for point in ring]
        if not check(len(vertices) == len(flat), f"{where}: {len(vertices)} vertices, expected {len(flat)}"):
            continue
        for (x, y), point in zip(vertices, flat):
            check_coordinate(where, x, point[0])
            check_coordinate(where, y, point[1])
        if not fields:
            check(rest == b"", f"{where}: values {rest!r} in a layer without fields")
            continue
        if not check(values is not None and len(values) == len(fields), f"{where}: values {rest[:200]!r}"):
            continue
        for field, value, position in zip(fields, values, range(len(fields))):
            want = b"" if record is None else expected_value(field, record[position])
            check(decode(value) == want, f"{where} {field[0]}: {value!r} != {want!r}")
    names = ",".join(field[0] for field in fields).encode()
    check(open(base + ".eff.fld", "rb").read() == names, f"{layer}: field list")
    check(open("Temp$$$.dbf.fld", "rb").read() == names + b"\n", f"{layer}: Temp$$$.dbf.fld")
    timing = re.search(rb"^Processed ([0-9]+) bytes of data in ([0-9]+\.[0-9]{4}) seconds\. "
                       rb"\(([0-9]+\.[0-9]{4}) KB/sec\)\n", result.stdout, re.M)
    if check(timing is not None, f"{layer}: timing line missing in {result.stdout!r}"):
        check(int(timing.group(1)) == timing_bytes(layer), f"{layer}: byte count {timing.group(1)}")


# The real polygon layers, sids with its multi-part counties among them.
for name in ["sids", "columbus", "wheat", "eire", "auckland"]:
    output = f"{name}_out.txt"
    result = run(os.path.join(DATA, name), output)
    check_completed(result, name)
    check_dump(os.path.join(DATA, name), output, result)

sids_lines = eff_lines("sids_out.eff")
check(sum(1 for line in sids_lines if len(re.findall(rb"\(", line)) > 0) == 100, "sids: one line per county")


# A hand-made layer: an open outer ring with a hole, a ring touching itself at
# its start, null shapes (the last one too), values the format cannot hold
# unescaped, an 11-digit integer, Latin-1 text, NULL numbers and dates.
def hand_layer(path, records):
    writer = shapefile.Writer(path, shapeType=shapefile.POLYGON, encoding="latin1")
    writer.field("ID", "N", 15, 0)
    writer.field("NAME", "C", 40, 0)
    writer.field("VAL", "N", 12, 3)
    writer.field("DT", "D")
    writer.field("FLAG", "L")
    for points, parts, values in records:
        if points is None:
            writer.null()
        else:
            shape = shapefile.Shape(shapeType=shapefile.POLYGON, points=points, parts=parts)
            writer.shape(shape)
        writer.record(*values)
    writer.close()


HAND = [
    ([(0, 0), (0, 10), (10, 10), (10, 0), (2, 2), (4, 2), (4, 4), (2, 2)], [0, 4],
     [12345678901, '   a,b (c); "d" 100%  ', 12.5, datetime.date(1999, 12, 31), True]),
    (None, None, [1, "null", 1, None, None]),
    ([(0, 0), (1, 0), (1, 1), (0, 0), (-1, 0), (-1, -1), (0, 0)], [0],
     [-5, "Z\xfcrich", None, None, False]),
    ([(0.1 + 0.2, -81.47275543212891), (1e-05, 123456789.123), (-0.0, 5e-07)], [0],
     [None, "", -0.0004, None, None]),
    (None, None, [2, "last null", 2, None, None]),
]
hand_layer("hand", HAND)
with open("hand.prj", "wb") as prj:
    prj.write(b'GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984"]]\r\n\xff')
with open("hand.cpg", "wb") as cpg:
    cpg.write(b"ISO-8859-1")
os.makedirs("sub", exist_ok=True)
result = run("hand.shp", "./sub/h.v1.txt")
check_completed(result, "hand")
check_dump("hand", "./sub/h.v1.txt", result)
check(open("sub/h.eff", "rb").read() ==
      b"(0.0000,0.0000),(0.0000,10.0000),(10.0000,10.0000),(10.0000,0.0000),(0.0000,0.0000),"
      b"(2.0000,2.0000),(4.0000,2.0000),(4.0000,4.0000),(2.0000,2.0000),"
      b"12345678901,a%2Cb %28c%29%3B %22d%22 100%25,12.500,19991231,T;\n"
      b"(),1,null,1.000,,;\n"
      b"(1.0000,0.0000),(1.0000,1.0000),(0.0000,0.0000),(-1.0000,0.0000),(-1.0000,-1.0000),"
      b"(0.0000,0.0000),(1.0000,0.0000),-5,Z\xfcrich,,,F;\n"
      b"(0.30000000000000004,-81.4727554321289),(0.00001,123456789.1230),(0.0000,0.0000005),"
      b"(0.30000000000000004,-81.4727554321289),,,-0.000,,;\n"
      b"(),2,last null,2.000,,.",
      "hand: golden polygon line file")
check(open("sub/h.eff.fld", "rb").read() == b"ID,NAME,VAL,DT,FLAG", "hand: field list")
check(b"2 records without geometry" in result.stderr, f"hand: skipped count in {result.stderr!r}")
check(open("sub/h.prj", "rb").read() == open("hand.prj", "rb").read(), "hand: .prj copied")
check(open("sub/h.cpg", "rb").read() == b"ISO-8859-1", "hand: .cpg copied")
check(not os.path.exists("h.eff") and os.path.exists("Temp$$$.dbf.fld"), "hand: files beside the main file")

# Fewer attribute records than shapes: empty values and a warning.
hand_layer("short_table", HAND[:2])
for extension in ["shp", "shx"]:
    shutil.copy(f"hand.{extension}", f"short.{extension}")
shutil.copy("short_table.dbf", "short.dbf")
result = run("short", "short.txt")
check_completed(result, "short")
check_dump("short", "short.txt", result, records_in_table=2)
check(re.search(rb"warning: .*'short'.* 5 records but its attribute table 2", result.stderr) is not None,
      f"short: warning in {result.stderr!r}")
check(eff_lines("short.eff")[2].endswith(b",,,,,"), "short: empty values beyond the table")

# Polygon Z: the Z values are dropped.
writer = shapefile.Writer("handz", shapeType=shapefile.POLYGONZ)
writer.field("N", "N", 5, 0)
writer.polyz([[(0, 0, 7), (0, 1, 8), (1, 1, 9), (0, 0, 7)]])
writer.record(3)
writer.close()
result = run("handz", "z.txt")
check_completed(result, "handz")
check(open("z.eff", "rb").read() == b"(0.0000,0.0000),(0.0000,1.0000),(1.0000,1.0000),(0.0000,0.0000),3.",
      "handz: polygon line")

# A multipatch layer is refused before <base>.eff is written.
writer = shapefile.Writer("patch", shapeType=shapefile.MULTIPATCH)
writer.field("ID", "N", 5, 0)
writer.multipatch([[(0, 0, 0), (0, 1, 0), (1, 1, 0), (0, 0, 0)]], partTypes=[shapefile.RING])
writer.record(1)
writer.close()
result = run("patch", "patch.txt")
check(result.returncode == 1, f"patch: status {result.returncode}")
check(re.search(rb"'patch'.*type 31 \(MultiPatch\)", result.stderr) is not None,
      f"patch: message {result.stderr!r}")
check(not os.path.exists("patch.eff"), "patch: patch.eff written")

# Usage: missing arguments or an output name without a stem.
for arguments in [[], ["hand"], ["hand", "..."], ["hand", "dir/"]]:
    result = run(*arguments)
    check(result.returncode == 2 and b"\nusage: varqimport [options] " in result.stderr,
          f"usage {arguments}: status {result.returncode}, {result.stderr!r}")

for failure in failures:
    print("FAIL:", failure)
print(f"{len(failures)} failures")
sys.exit(1 if failures else 0)
