# Runs that end with status 0 hold all of their data, and runs that fail or
# are interrupted destroy nothing:
# - no run writes over one of its own inputs, under any name (refused with
#   status 1 naming both files, before anything is written);
# - two runs in one folder wait for each other instead of mixing their
#   working files;
# - an interrupted export removes its temporaries and leaves the old set whole;
# - a lost write to standard output fails the run;
# - a main file given as a pipe is read once, also when it is invalid;
# - companions belong to the set: stale ones go with the old set;
# - an invalid main file leaves the earlier run's files as they were;
# - replaced working files keep owner, group and mode.
import fcntl
import glob
import hashlib
import os
import shutil
import signal
import subprocess
import sys
import threading
import time

VARQEXPORT = os.environ["VARQEXPORT"]
VARQIMPORT = os.environ["VARQIMPORT"]
DATA = os.environ["VARQ_TEST_DATA"]
PROGRAMS = {"import": VARQIMPORT, "export": VARQEXPORT}
TEMPORARY_TAGS = ("_varqtmp", "_varqnew", "_varqold")

failures = []


def fail(message):
    failures.append(message)
    print("FAIL:", message)


def fresh(folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    return os.path.abspath(folder)


def run(program, arguments, folder, stdout=subprocess.PIPE, timeout=120):
    result = subprocess.run([PROGRAMS[program], *arguments], cwd=folder, stdout=stdout, stderr=subprocess.PIPE,
                            stdin=subprocess.DEVNULL, timeout=timeout)
    out = result.stdout.decode(errors="replace") if result.stdout is not None else ""
    return result.returncode, out, result.stderr.decode(errors="replace")


def snapshot(folder):
    """Every file of the folder (the lock file aside) and a digest of its bytes."""
    files = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if name != ".varq.lock" and os.path.isfile(path):
            with open(path, "rb") as f:
                files[name] = hashlib.sha256(f.read()).hexdigest()
    return files


def temporaries(folder):
    return [name for name in os.listdir(folder) if any(tag in name for tag in TEMPORARY_TAGS)]


def copy_layer(layer, folder, name=None):
    for extension in (".shp", ".shx", ".dbf"):
        shutil.copy(os.path.join(DATA, layer + extension), os.path.join(folder, (name or layer) + extension))


def make_file_set(layer, folder, name):
    """A constraint database file set <name>.txt, .def, .info made from a layer."""
    status, _, err = run("import", [os.path.join(DATA, layer), name + ".txt"], folder)
    if status != 0:
        sys.exit(f"FAIL: varqimport cannot make the file set of {layer}: {err}")
    for leftover in ("TempInput", "Temp$$$.dbf.fld", name + ".eff", name + ".eff.fld"):
        os.remove(os.path.join(folder, leftover))


def same_file_refused():
    """Output named as an input in each of its forms: status 1, both files
    named, and not a byte of the folder changed."""
    def prepare_import(folder):
        copy_layer("sids", folder)
        os.link(os.path.join(folder, "sids.shx"), os.path.join(folder, "hard.txt"))
        os.symlink("sids.dbf", os.path.join(folder, "soft.txt"))
        with open(os.path.join(folder, "sids.prj"), "w") as f:
            f.write('GEOGCS["NAD27"]')

    def prepare_export(folder):
        make_file_set("columbus", folder, "m")
        shutil.copy(os.path.join(folder, "m.txt"), os.path.join(folder, "output.eff.imd"))
        shutil.copy(os.path.join(folder, "m.def"), os.path.join(folder, "output.def"))
        os.link(os.path.join(folder, "m.def"), os.path.join(folder, "o.dbf"))
        shutil.copy(os.path.join(folder, "m.txt"), os.path.join(folder, "s.shp"))
        shutil.copy(os.path.join(folder, "m.def"), os.path.join(folder, "s.def"))
        shutil.copy(os.path.join(folder, "m.info"), os.path.join(folder, "s.info"))

    cases = [
        # program, arguments, the output and the input the message names
        ("import", ["sids.shp", "sids.shp"], "sids.shp", "sids.shp"),
        ("import", ["sids.shp", "sids.dbf"], "sids.dbf", "sids.dbf"),
        ("import", ["sids.txt", "sids.shp"], "sids.shp", "sids.shp"),  # shapelib reads sids.shp for sids.txt
        ("import", ["sids", "hard.txt"], "hard.txt", "sids.shx"),
        ("import", ["sids", "soft.txt"], "soft.txt", "sids.dbf"),
        ("import", ["sids", "sids.prj"], "sids.prj", "sids.prj"),  # the main file over the layer's .prj
        ("import", ["sids", "own.fields"], "own.fields", "own.fields"),  # the main file is its own .fields
        ("export", ["s.shp", "s"], "s.shp", "s.shp"),
        ("export", ["m.txt", "o"], "o.dbf", "m.def"),
        ("export", ["output.eff.imd", "x"], "output.eff.imd", "output.eff.imd"),
    ]
    for program, arguments, output, input_ in cases:
        what = f"varq{program} {' '.join(arguments)}"
        folder = fresh("same")
        (prepare_import if program == "import" else prepare_export)(folder)
        before = snapshot(folder)
        status, out, err = run(program, arguments, folder)
        if status != 1:
            fail(f"{what}: status {status}, expected 1: {err[-300:]}")
        if f"'{output}'" not in err or f"'{input_}'" not in err:
            fail(f"{what}: the message does not name '{output}' and '{input_}': {err[-300:]}")
        if snapshot(folder) != before:
            fail(f"{what}: the folder changed")
    print(f"same file as input and output: {len(cases)} cases tried")


def wait_for(condition, seconds=20.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.02)
    return condition()


def read_text(path):
    with open(path, errors="replace") as f:
        return f.read()


def second_run_waits():
    """A run in a folder whose lock another holds says so once, writes nothing
    and waits; it completes when the lock is let go."""
    for program in ("import", "export"):
        folder = fresh(f"wait-{program}")
        if program == "import":
            arguments = [os.path.join(DATA, "sids"), "out.txt"]
            output = "out.txt"
        else:
            make_file_set("sids", folder, "m")
            arguments = ["m.txt", "out"]
            output = "out.shp"
        with open(os.path.join(folder, ".varq.lock"), "w") as lock, open(os.path.join(folder, "err"), "w") as err:
            fcntl.flock(lock, fcntl.LOCK_EX)
            process = subprocess.Popen([PROGRAMS[program], *arguments], cwd=folder, stdout=subprocess.DEVNULL,
                                       stderr=err, stdin=subprocess.DEVNULL)
            said = wait_for(lambda: "waiting" in read_text(os.path.join(folder, "err")))
            time.sleep(0.3)
            if not said or process.poll() is not None:
                fail(f"varq{program}: does not wait for a held folder: {read_text(os.path.join(folder, 'err'))}")
            if os.path.exists(os.path.join(folder, output)) or os.path.exists(os.path.join(folder, "TempInput")):
                fail(f"varq{program}: wrote while waiting")
            fcntl.flock(lock, fcntl.LOCK_UN)
            status = process.wait(timeout=120)
        text = read_text(os.path.join(folder, "err"))
        said_once = text.count("waiting") == 1 and f"varq{program}: waiting for another run" in text
        if status != 0 or not said_once or not os.path.exists(os.path.join(folder, output)):
            fail(f"varq{program}: after the wait: status {status}, stderr {text[-300:]}")
    print("a second run waits for the first, saying so once")


def runs_side_by_side():
    """Two imports, then two exports, of different layers at once in one folder
    give what each gives alone."""
    layers = ("sids", "columbus")
    alone = {}
    for layer in layers:
        folder = fresh(f"alone-{layer}")
        make_file_set(layer, folder, layer)
        run("export", [layer + ".txt", layer + "_out"], folder)
        alone[layer] = snapshot(folder)
    folder = fresh("together")
    for step in ("import", "export"):
        processes = []
        for layer in layers:
            if step == "import":
                arguments = [os.path.join(DATA, layer), layer + ".txt"]
            else:
                arguments = [layer + ".txt", layer + "_out"]
            processes.append(subprocess.Popen([PROGRAMS[step], *arguments], cwd=folder, stdout=subprocess.DEVNULL,
                                              stderr=subprocess.PIPE, stdin=subprocess.DEVNULL))
        for process in processes:
            _, err = process.communicate(timeout=120)
            if process.returncode != 0:
                fail(f"two {step}s at once: status {process.returncode}: {err.decode(errors='replace')[-300:]}")
    together = snapshot(folder)
    for layer in layers:
        for name in (layer + ".txt", layer + ".def", layer + ".info", layer + "_out.shp", layer + "_out.shx",
                     layer + "_out.dbf"):
            if together.get(name) != alone[layer].get(name):
                fail(f"two runs at once: {name} differs from a run alone")
    print("two imports and two exports at once in one folder: each as alone")


def feed_pipe(path, data, stop, hold=False):
    """Writes `data` into the pipe at `path` until done or `stop` is set; with
    `hold`, keeps the pipe open until `stop` is set."""
    try:
        with open(path, "wb") as pipe:
            for start in range(0, len(data), 4096):
                if stop.is_set():
                    return
                pipe.write(data[start:start + 4096])
            pipe.flush()
            while hold and not stop.wait(0.05):
                pass
    except (BrokenPipeError, OSError):
        pass


def repeated_file_set(folder, name, times, layer="sids"):
    """The layer's file set with its objects repeated: large enough for the
    shapefile set to be begun while the main file is still being read (a line
    layer's objects; a polygon layer's wait until the layer is whole, so that
    the points its objects share come out as one)."""
    make_file_set(layer, folder, "one")
    with open(os.path.join(folder, "one.txt")) as f:
        lines = f.read().splitlines(keepends=True)
    body = [line for line in lines if "%" not in line and line.strip()]
    with open(os.path.join(folder, name + ".txt"), "w") as f:
        f.write("begin%VARQ%\n" + "".join(body) * times + "\nend%VARQ%\n")
    with open(os.path.join(folder, "one.def")) as f:
        values = [line.rstrip("\n")[:-1] for line in f]
    with open(os.path.join(folder, name + ".def"), "w") as f:
        f.write(";\n".join(values * times) + ".\n")
    shutil.copy(os.path.join(folder, "one.info"), os.path.join(folder, name + ".info"))


def interrupted_export():
    """An export interrupted while it writes leaves the old set whole and no
    temporary behind, and ends as the signal ends it."""
    for signal_number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        folder = fresh(f"interrupted-{signal_number}")
        repeated_file_set(folder, "set", 64, "storms_xyz")
        status, _, err = run("export", ["set.txt", "out"], folder)
        if status != 0:
            fail(f"the export before the interrupt failed: {err[-300:]}")
        with open(os.path.join(folder, "out.prj"), "w") as f:
            f.write("old coordinate system")
        before = snapshot(folder)
        os.rename(os.path.join(folder, "set.def"), os.path.join(folder, "m.def"))
        os.rename(os.path.join(folder, "set.info"), os.path.join(folder, "m.info"))
        with open(os.path.join(folder, "set.txt"), "rb") as f:
            data = f.read()
        os.mkfifo(os.path.join(folder, "m.txt"))
        process = subprocess.Popen([VARQEXPORT, "m.txt", "out"], cwd=folder, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
        stop = threading.Event()
        # nine tenths only: the run waits for the rest, in the midst of its work
        feeder = threading.Thread(target=feed_pipe,
                                  args=(os.path.join(folder, "m.txt"), data[:len(data) * 9 // 10], stop, True))
        feeder.start()
        started = wait_for(lambda: glob.glob(os.path.join(folder, "out_varqtmp*.shp")))
        process.send_signal(signal_number)
        stop.set()
        _, err = process.communicate(timeout=60)
        feeder.join()
        what = f"an export interrupted by {signal.Signals(signal_number).name}"
        if not started:
            fail(f"{what}: the shapefile set was never begun: {err.decode(errors='replace')[-300:]}")
        if process.returncode != -signal_number:
            fail(f"{what}: status {process.returncode}")
        if temporaries(folder):
            fail(f"{what}: temporaries left: {temporaries(folder)}")
        after = snapshot(folder)
        for name in ("out.shp", "out.shx", "out.dbf", "out.prj", "output.eff.imd"):
            if after.get(name) != before.get(name):
                fail(f"{what}: {name} changed")
    print("interrupted exports leave the old set whole and no temporaries")


def full_standard_output():
    """Standard output on a full device: status 1, and no set put in place."""
    for program in ("import", "export"):
        folder = fresh(f"full-{program}")
        if program == "import":
            arguments, output = [os.path.join(DATA, "sids"), "out.txt"], "out.txt"
        else:
            make_file_set("sids", folder, "m")
            arguments, output = ["m.txt", "out"], "out.shp"
        with open("/dev/full", "w") as full:
            status, _, err = run(program, arguments, folder, stdout=full)
        if status != 1 or "standard output" not in err:
            fail(f"varq{program} >/dev/full: status {status}: {err[-300:]}")
        if os.path.exists(os.path.join(folder, output)) or temporaries(folder):
            fail(f"varq{program} >/dev/full: output put in place, or temporaries left: {os.listdir(folder)}")
    print("a full standard output fails both programs")


def broken_main_file_in_a_pipe():
    """A main file given as a pipe, with a broken tuple: the run ends (no
    second read of the pipe) with the message a plain file gives."""
    text = ("begin%VARQ%\n"
            "County(id,x,y) :- id = 1,\n"
            "           0x - y <= 0,\n"
            "           1x - y >= > 2,\n"
            "           -1x - y >= -10.\n"
            "County1(id,x,y) :-  County(id,x,y), id=1.\n"
            "\n"
            "end%VARQ%\n")
    folder = fresh("pipe")
    for name in ("plain", "piped"):
        with open(os.path.join(folder, name + ".def"), "w") as f:
            f.write("a.\n")
        with open(os.path.join(folder, name + ".info"), "w") as f:
            f.write('begin%DEF%\nCountyInfo(A):- A = "a".\nend%DEF%\n')
    with open(os.path.join(folder, "plain.txt"), "w") as f:
        f.write(text)
    plain = run("export", ["plain.txt", "out"], folder)
    os.mkfifo(os.path.join(folder, "piped.txt"))
    feeder = threading.Thread(target=feed_pipe,
                              args=(os.path.join(folder, "piped.txt"), text.encode(), threading.Event()))
    feeder.start()
    try:
        piped = run("export", ["piped.txt", "out"], folder, timeout=30)
    except subprocess.TimeoutExpired:
        fail("an invalid main file in a pipe: the run hangs")
        # a reader that goes at once lets a feeder still writing go
        os.close(os.open(os.path.join(folder, "piped.txt"), os.O_RDONLY | os.O_NONBLOCK))
        return
    finally:
        feeder.join()
    if plain[0] != 1 or "plain.txt:4:" not in plain[2]:
        fail(f"an invalid main file: status {plain[0]}: {plain[2][-300:]}")
    if piped[0] != 1 or piped[2].replace("piped.txt", "plain.txt") != plain[2]:
        fail(f"an invalid main file in a pipe: status {piped[0]}: {piped[2][-300:]}")
    print("an invalid main file in a pipe is reported at its line")


def companions_go_with_the_set():
    """A stale .prj, .cpg or spatial index of the old set goes when the new
    set has none; one the new set has replaces it."""
    folder = fresh("companions")
    make_file_set("columbus", folder, "m")
    for name in ("out.prj", "out.cpg", "out.qix", "out.sbn"):
        with open(os.path.join(folder, name), "w") as f:
            f.write("old")
    status, _, err = run("export", ["m.txt", "out"], folder)
    left = [name for name in ("out.prj", "out.cpg", "out.qix", "out.sbn") if os.path.exists(os.path.join(folder, name))]
    if status != 0 or left or "\nvarqexport: removed 'out.prj'" not in "\n" + err:
        fail(f"export: stale companions {left} stay (status {status}): {err[-300:]}")
    with open(os.path.join(folder, "m.prj"), "w") as f:
        f.write('PROJCS["new"]')
    status, _, err = run("export", ["m.txt", "out"], folder)
    if status != 0 or read_text(os.path.join(folder, "out.prj")) != 'PROJCS["new"]':
        fail(f"export: the set's .prj is not carried (status {status}): {err[-300:]}")

    folder = fresh("companions-import")
    with open(os.path.join(folder, "out.prj"), "w") as f:
        f.write("old")
    status, _, err = run("import", [os.path.join(DATA, "sids"), "out.txt"], folder)
    if status != 0 or os.path.exists(os.path.join(folder, "out.prj")):
        fail(f"import: a stale .prj stays beside a set without one (status {status}): {err[-300:]}")
    print("companions are written or removed with their set")


def invalid_main_file_keeps_earlier_files():
    folder = fresh("earlier")
    make_file_set("columbus", folder, "m")
    if run("export", ["m.txt", "out"], folder)[0] != 0:
        fail("the first export failed")
    before = snapshot(folder)
    with open(os.path.join(folder, "bad.txt"), "w") as f:
        f.write("County(id,x,y) :- id = 1,\n 0x - y <= > 0.\n")
    shutil.copy(os.path.join(folder, "m.def"), os.path.join(folder, "bad.def"))
    shutil.copy(os.path.join(folder, "m.info"), os.path.join(folder, "bad.info"))
    status, _, _ = run("export", ["bad.txt", "out"], folder)
    after = snapshot(folder)
    for name in ("output.eff.imd", "out.shp", "out.shx", "out.dbf"):
        if after.get(name) != before.get(name):
            fail(f"an invalid main file changed the earlier run's {name} (status {status})")
    print("an invalid main file leaves the earlier run's files")


def working_files_keep_owner_group_and_mode():
    if os.geteuid() != 0:
        print("not root: the owner and group of working files were not tried")
        return
    for program, working in (("export", "first.imd"), ("import", "TempInput")):
        folder = fresh(f"owned-{program}")
        if program == "export":
            make_file_set("sids", folder, "m")
            arguments = ["m.txt", "out"]
        else:
            arguments = [os.path.join(DATA, "sids"), "out.txt"]
        path = os.path.join(folder, working)
        # emptied in place, and replaced; the run's own user with another group, and another user
        for size, owner in ((100, (0, 4322)), (6 << 20, (0, 4322)), (6 << 20, (4321, 4322))):
            with open(path, "wb") as f:
                f.write(b"x" * size)
            os.chown(path, *owner)
            os.chmod(path, 0o640)
            status, _, err = run(program, arguments, folder)
            info = os.stat(path)
            if status != 0 or (info.st_uid, info.st_gid, info.st_mode & 0o7777) != (*owner, 0o640):
                fail(f"varq{program}: {working} of {size} bytes: owner {info.st_uid}:{info.st_gid} "
                     f"mode {oct(info.st_mode & 0o7777)} (status {status}) {err[-200:]}")
    print("replaced working files keep owner, group and mode")


def main():
    same_file_refused()
    second_run_waits()
    runs_side_by_side()
    interrupted_export()
    full_standard_output()
    broken_main_file_in_a_pipe()
    companions_go_with_the_set()
    invalid_main_file_keeps_earlier_files()
    working_files_keep_owner_group_and_mode()
    print(f"run safety: {len(failures)} fault(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
