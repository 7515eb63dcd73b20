# varqimport on damaged or missing inputs: every case ends with a clear
# message naming the file (and the record where there is one) and status 1,
# never a crash.
import os
import re
import shutil
import struct
import subprocess
import sys

VARQIMPORT = os.environ["VARQIMPORT"]
SIDS = os.path.join(os.environ["VARQ_TEST_DATA"], "sids")
failures = []


def copy_sids(name, skip=()):
    for extension in ["shp", "shx", "dbf"]:
        if extension not in skip:
            shutil.copy(f"{SIDS}.{extension}", f"{name}.{extension}")


def rewrite(path, change):
    content = bytearray(open(path, "rb").read())
    content = change(content)
    open(path, "wb").write(content)


def set_shx_entry(content, record, offset_words=None, length_words=None):
    position = 100 + 8 * record
    if offset_words is not None:
        content[position:position + 4] = struct.pack(">i", offset_words)
    if length_words is not None:
        content[position + 4:position + 8] = struct.pack(">i", length_words)
    return content


def missing_dbf():
    copy_sids("nodbf", skip=("dbf",))


def truncated_shp():
    copy_sids("cutshp")
    rewrite("cutshp.shp", lambda c: c[:30000])


def empty_shp():
    copy_sids("emptyshp")
    rewrite("emptyshp.shp", lambda c: c[:0])


def shx_past_end():
    copy_sids("farshx")
    rewrite("farshx.shx", lambda c: set_shx_entry(c, 9, offset_words=2000000))


def shx_huge_length():
    copy_sids("hugeshx")
    rewrite("hugeshx.shx", lambda c: set_shx_entry(c, 9, length_words=0x7FFFFFFF))


def truncated_dbf():
    copy_sids("cutdbf")
    rewrite("cutdbf.dbf", lambda c: c[:len(c) // 2])


def huge_part_count():
    copy_sids("parts")
    # the part count of the first record (after its 8-byte header, type and box)
    rewrite("parts.shp", lambda c: c[:100 + 8 + 36] + struct.pack("<i", 0x7FFFFFF0) + c[100 + 8 + 40:])


def point_record():
    copy_sids("pointrec")
    # the shape type of the first record: a point inside a polygon layer
    rewrite("pointrec.shp", lambda c: c[:108] + struct.pack("<i", 1) + c[112:])


def nan_coordinate():
    copy_sids("nan")
    # the first x of the first record (one part): after its header, type, box, counts and part table
    rewrite("nan.shp", lambda c: c[:156] + struct.pack("<d", float("nan")) + c[164:])


def no_setup():
    pass


# name, preparation, arguments, text expected on standard output, on standard error
CASES = [
    ("missing shapefile", no_setup, ["nosuch", "o.txt"],
     rb"^Unable to open shapefile 'nosuch'\n", rb"nosuch"),
    ("missing .dbf", missing_dbf, ["nodbf", "o.txt"],
     rb"^Unable to open DBF for shapefile 'nodbf'\n", rb"nodbf"),
    ("zero-byte .shp", empty_shp, ["emptyshp", "o.txt"],
     rb"^Unable to open shapefile 'emptyshp'\n", rb"emptyshp"),
    ("truncated .shp", truncated_shp, ["cutshp", "o.txt"], rb"", rb"'cutshp', record 67"),
    (".shx past the end", shx_past_end, ["farshx", "o.txt"], rb"", rb"'farshx', record 10"),
    (".shx huge length", shx_huge_length, ["hugeshx", "o.txt"], rb"", rb"hugeshx"),
    ("truncated .dbf", truncated_dbf, ["cutdbf", "o.txt"], rb"",
     rb"attribute record [0-9]+ of shapefile 'cutdbf'"),
    ("huge part count", huge_part_count, ["parts", "o.txt"], rb"", rb"parts"),
    ("point record in a polygon layer", point_record, ["pointrec", "o.txt"], rb"",
     rb"'pointrec', record 1 is of shape type 1 \(Point\)"),
    ("coordinate not a number", nan_coordinate, ["nan", "o.txt"], rb"",
     rb"'nan', record 1: part 1, vertex 1 is not a finite number"),
    ("output folder missing", no_setup, [SIDS, "nodir/o.txt"],
     rb"^Unable to create output file 'nodir/o.eff' \n", rb"nodir/o.eff"),
]

for name, prepare, arguments, stdout_pattern, stderr_pattern in CASES:
    prepare()
    if os.path.exists("Temp$$$.dbf.fld"):
        os.remove("Temp$$$.dbf.fld")
    result = subprocess.run([VARQIMPORT, *arguments], capture_output=True, timeout=120)
    problems = []
    if result.returncode != 1:
        problems.append(f"status {result.returncode}")
    if not re.search(stdout_pattern, result.stdout):
        problems.append(f"stdout {result.stdout!r}")
    if not re.search(stderr_pattern, result.stderr) or b"Sanitizer" in result.stderr:
        problems.append(f"stderr {result.stderr[:400]!r}")
    if os.path.exists("Temp$$$.dbf.fld"):
        problems.append("Temp$$$.dbf.fld written after a failed dump")
    if problems:
        failures.append(f"{name}: " + "; ".join(problems))

for failure in failures:
    print("FAIL:", failure)
print(f"{len(CASES) - len(failures)} of {len(CASES)} cases pass")
sys.exit(1 if failures else 0)
