# Both programs on a full device: every failed write ends the run with a
# message naming the file and status 1, and a failed run leaves no final
# output behind (no shapefile set from varqexport, no main file or companions
# from varqimport), while the intermediate files may stay.
#
# Two ways to fill the device:
# - every file a run writes, one at a time, is a link to /dev/full;
# - the whole run folder is a small tmpfs, of a size from 1% to 95% of what a
#   run writes, so that the device fills in every pass (root only: skipped
#   where tmpfs cannot be mounted).
import os
import re
import shutil
import subprocess
import sys

VARQEXPORT = os.environ["VARQEXPORT"]
VARQIMPORT = os.environ["VARQIMPORT"]
LAYER = os.path.join(os.environ["VARQ_TEST_DATA"], "columbus")

EXPORT_FINAL = ["out.shp", "out.shx", "out.dbf"]
IMPORT_FINAL = ["out.txt", "out.def", "out.info"]
# what each run writes, by name
EXPORT_FILES = ["first.imd", "def.imd", "DBF$$$.fld", "second.imd", "output.eff.imd"] + EXPORT_FINAL
IMPORT_FILES = ["out.eff", "out.eff.fld", "Temp$$$.dbf.fld", "TempInput"] + IMPORT_FINAL

failures = []


def fail(message):
    failures.append(message)
    print("FAIL:", message)


def run(command, folder):
    result = subprocess.run(command, cwd=folder, capture_output=True, timeout=300, stdin=subprocess.DEVNULL)
    return result.returncode, result.stdout.decode(errors="replace"), result.stderr.decode(errors="replace")


def fresh(folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)


def regular_files(folder, names):
    return [name for name in names
            if os.path.isfile(os.path.join(folder, name)) and not os.path.islink(os.path.join(folder, name))]


def make_source():
    """A constraint database file set made from the layer, the input of the exports."""
    fresh("source")
    status, _, err = run([VARQIMPORT, LAYER, "set.txt"], "source")
    if status != 0:
        sys.exit(f"FAIL: varqimport could not make the export's input (status {status}): {err}")
    return os.path.abspath("source/set.txt")


def check_failed_run(what, status, out, err, folder, final, named=None):
    """A failed write: status 1, a message about it, nothing of the final output."""
    if status != 1:
        fail(f"{what}: status {status}, expected 1; stderr: {err[-300:]}")
    if "Sanitizer" in err or "runtime error" in err:
        fail(f"{what}: sanitizer report: {err[-600:]}")
    if named is not None and f"'{named}'" not in err + out:
        fail(f"{what}: the message does not name '{named}': {err[-300:]}")
    if not re.search(r"'[^']+'.*(No space left on device|[Ff]ailure writing)", err + out):
        fail(f"{what}: no message naming the file that could not be written: {err[-300:]}")
    left = regular_files(folder, final)
    if left:
        fail(f"{what}: a failed run left final output: {', '.join(left)}")


def full_device_links(program, arguments, files, final):
    """Each file in turn is a link to /dev/full. A final file may instead be
    written under another name and renamed over the link: then the run
    completes and the link is a complete file."""
    for name in files:
        folder = os.path.abspath(f"full/{os.path.basename(program)}/{name}")
        fresh(folder)
        os.symlink("/dev/full", os.path.join(folder, name))
        status, out, err = run([program, *arguments], folder)
        what = f"{os.path.basename(program)} with {name} on /dev/full"
        if status == 0 and name in final and not os.path.islink(os.path.join(folder, name)):
            continue
        check_failed_run(what, status, out, err, folder, [f for f in final if f != name], named=name)
    print(f"{os.path.basename(program)}: {len(files)} output files on /dev/full in turn")


def output_size(program, arguments):
    folder = os.path.abspath("measure")
    fresh(folder)
    status, _, err = run([program, *arguments], folder)
    if status != 0:
        sys.exit(f"FAIL: {os.path.basename(program)} fails on plenty of room: {err[-300:]}")
    total = 0
    for entry in os.scandir(folder):
        total += entry.stat().st_size
    return total


def mount_tmpfs(folder, size):
    fresh(folder)
    result = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", folder], capture_output=True)
    return result.returncode == 0


def unmount(folder):
    subprocess.run(["umount", folder], capture_output=True)


def small_device_sweep(program, arguments, final):
    """The run folder is a tmpfs too small for the run, at sizes through the
    whole run; returns False when tmpfs cannot be mounted here."""
    needed = output_size(program, arguments)
    folder = os.path.abspath("tmpfs")
    unmount(folder)
    name = os.path.basename(program)
    for fraction in (0.01, 0.1, 0.25, 0.4, 0.55, 0.7, 0.85, 0.95):
        size = max(4096, int(needed * fraction) // 4096 * 4096)
        if not mount_tmpfs(folder, size):
            return False
        try:
            status, out, err = run([program, *arguments], folder)
            check_failed_run(f"{name} on a device of {size} bytes ({needed} needed)", status, out, err,
                             folder, final)
        finally:
            unmount(folder)
    print(f"{name}: a tmpfs run folder of 1% to 95% of the {needed} bytes a run writes")
    # and one with room to spare completes
    if mount_tmpfs(folder, needed * 2 + (1 << 20)):
        try:
            status, _, err = run([program, *arguments], folder)
            if status != 0 or len(regular_files(folder, final)) != len(final):
                fail(f"{name} on a device with room to spare: status {status}: {err[-300:]}")
        finally:
            unmount(folder)
    return True


def main():
    main_file = make_source()
    export = (VARQEXPORT, [main_file, "out"], EXPORT_FILES, EXPORT_FINAL)
    import_ = (VARQIMPORT, [LAYER, "out.txt"], IMPORT_FILES, IMPORT_FINAL)
    for program, arguments, files, final in (export, import_):
        full_device_links(program, arguments, files, final)
    swept = [small_device_sweep(program, arguments, final) for program, arguments, _, final in (export, import_)]
    if not all(swept):
        print("tmpfs cannot be mounted here: the small-device sweep was skipped")
    print(f"write failures: {len(failures)} fault(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
