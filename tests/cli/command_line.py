"""Both programs' command lines: help and version on standard output with
status 0, an unknown option or a missing file name refused with the usage on
standard error and status 2, arguments beyond the two ignored with a warning,
a quiet run silent on both streams, and "--" ending the options."""
import os
import shutil
import subprocess
import sys
from checks import check, failures

PROGRAMS = {"varqexport": os.environ["VARQEXPORT"], "varqimport": os.environ["VARQIMPORT"]}
DATA = os.environ["VARQ_TEST_DATA"]
OPTIONS = ["-h, --help", "--version", "-q, --quiet", "--work-dir DIR", "--"]


def run(name, *arguments):
    return subprocess.run([PROGRAMS[name], *arguments], capture_output=True, timeout=300)


# Help and version: standard output, status 0, nothing on standard error.
for name in PROGRAMS:
    for option in ["-h", "--help"]:
        result = run(name, option)
        check(result.returncode == 0 and result.stderr == b"", f"{name} {option}: {result}")
        help_text = result.stdout.decode()
        check(help_text.startswith(f"usage: {name} [options] "), f"{name} {option}: {help_text!r}")
        for listed in OPTIONS:
            check(listed in help_text, f"{name} {option}: no {listed!r} in the help")
    result = run(name, "--version")
    check(result.returncode == 0 and result.stdout.startswith(name.encode() + b" ")
          and b"(shapelib " in result.stdout, f"{name} --version: {result}")
    # A help that cannot be written is a failure.
    with open("/dev/full", "wb") as full:
        status = subprocess.run([PROGRAMS[name], "--help"], stdout=full, stderr=subprocess.DEVNULL).returncode
    check(status == 1, f"{name} --help >/dev/full: status {status}")

# Misuse: what is wrong, the usage line on standard error, status 2, no file written.
for name in PROGRAMS:
    for arguments in [["-z", "a", "b"], ["a", "b", "--quite"], [], ["a"], ["a", "b", "--work-dir"]]:
        os.makedirs("misuse", exist_ok=True)
        result = subprocess.run([PROGRAMS[name], *arguments], capture_output=True, cwd="misuse")
        check(result.returncode == 2, f"{name} {arguments}: status {result.returncode}")
        check(result.stdout == b"" and f"\nusage: {name} [options] ".encode() in result.stderr,
              f"{name} {arguments}: {result.stderr!r}")
        check(os.listdir("misuse") == [], f"{name} {arguments}: wrote {os.listdir('misuse')}")
        shutil.rmtree("misuse")

# Arguments beyond the two are ignored by both programs, with a warning each.
shutil.copy(os.path.join(DATA, "columbus.shp"), "-col.shp")
shutil.copy(os.path.join(DATA, "columbus.shx"), "-col.shx")
shutil.copy(os.path.join(DATA, "columbus.dbf"), "-col.dbf")
imported = run("varqimport", "--", "-col.shp", "col.txt", "extra")
check(imported.returncode == 0, f"varqimport with an extra argument: {imported}")
check(b"varqimport: warning: ignoring the extra argument 'extra'" in imported.stderr, f"{imported.stderr!r}")
exported = run("varqexport", "col.txt", "back", "more")
check(exported.returncode == 0, f"varqexport with an extra argument: {exported}")
check(b"varqexport: warning: ignoring the extra argument 'more'" in exported.stderr, f"{exported.stderr!r}")

# A quiet run writes the same files and says nothing.
for name, arguments, outputs in [("varqimport", ["-q", "--", "-col.shp", "quiet.txt"], ["quiet.txt", "quiet.def"]),
                                 ("varqexport", ["--quiet", "col.txt", "quiet_back"], ["quiet_back.dbf"])]:
    result = run(name, *arguments)
    check(result.returncode == 0 and result.stdout == b"" and result.stderr == b"", f"{name} quiet: {result}")
    for output in outputs:
        check(os.path.exists(output), f"{name} quiet: no {output}")
check(open("quiet_back.shp", "rb").read() == open("back.shp", "rb").read(), "quiet export: other shapes")
# Quiet keeps errors: a missing main file is still reported.
missing = run("varqexport", "-q", "missing.txt", "out")
check(missing.returncode == 1 and b"missing" in missing.stderr, f"quiet failure: {missing}")

# --work-dir: the working files go there, and runs in different working
# folders never meet (two exports at once from one folder, neither waits).
WORKING = {"varqimport": ["Temp$$$.dbf.fld", "TempInput"],
           "varqexport": ["first.imd", "second.imd", "def.imd", "DBF$$$.fld", "output.eff.imd"]}
os.makedirs("w", exist_ok=True)
os.makedirs("w_import", exist_ok=True)
os.makedirs("run", exist_ok=True)
result = subprocess.run([PROGRAMS["varqimport"], "--work-dir", "../w_import", "--", "../-col.shp", "col.txt"],
                        capture_output=True, cwd="run")
check(result.returncode == 0, f"varqimport --work-dir: {result}")
for name in WORKING["varqimport"]:
    check(os.path.exists(os.path.join("w_import", name)), f"varqimport --work-dir: no {name} there")
    check(not os.path.exists(os.path.join("run", name)), f"varqimport --work-dir: {name} in the current folder")
runs = []
for folder in ["w1", "w2"]:
    os.makedirs(os.path.join("w", folder), exist_ok=True)
    runs.append(subprocess.Popen([PROGRAMS["varqexport"], f"--work-dir=../w/{folder}", "col.txt", f"back_{folder}"],
                                 cwd="run", stdout=subprocess.PIPE, stderr=subprocess.PIPE))
for folder, process in zip(["w1", "w2"], runs):
    _, err = process.communicate(timeout=300)
    check(process.returncode == 0 and b"waiting" not in err, f"varqexport --work-dir {folder}: {err!r}")
    for name in WORKING["varqexport"]:
        check(os.path.exists(os.path.join("w", folder, name)), f"varqexport --work-dir {folder}: no {name} there")
    check(open(f"run/back_{folder}.shp", "rb").read() == open("back.shp", "rb").read(),
          f"varqexport --work-dir {folder}: other shapes")
for name in WORKING["varqexport"]:
    check(not os.path.exists(os.path.join("run", name)), f"varqexport --work-dir: {name} in the current folder")
missing = run("varqexport", "--work-dir", "no_such_folder", "col.txt", "out")
check(missing.returncode == 1 and b"'no_such_folder'" in missing.stderr, f"a missing working folder: {missing}")

for failure in failures:
    print("FAIL:", failure)
print(f"{len(failures)} failures")
sys.exit(1 if failures else 0)
