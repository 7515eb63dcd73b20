# Runs both programs on the corpus of broken inputs in tests/data/bad/ (the
# table is cases.txt there): every case must end with its status and its
# message, within a time limit and a memory limit, without a crash or a
# sanitizer report, and a failed run must leave no final output.
import os
import re
import resource
import shutil
import subprocess
import sys
import threading
import time

PROGRAMS = {"export": os.environ["VARQEXPORT"], "import": os.environ["VARQIMPORT"]}
BAD = os.path.join(os.environ["VARQ_TEST_DATA"], "bad")
FINAL_OUTPUTS = ["out.shp", "out.shx", "out.dbf", "out.txt", "out.def", "out.info"]
SECONDS = 300
ADDRESS_SPACE = 6 << 30  # bytes, when not under AddressSanitizer
RESIDENT_LIMIT_KB = 3 << 20


def sanitized(program):
    """AddressSanitizer and ThreadSanitizer reserve terabytes of address space:
    no address-space limit can be set under them, and they run big inputs ten
    times slower."""
    with open(program, "rb") as binary:
        content = binary.read()
        return b"__asan_init" in content or b"__tsan_init" in content


def read_cases():
    cases = []
    with open(os.path.join(BAD, "cases.txt"), encoding="utf-8") as table:
        for number, line in enumerate(table, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            fields = [field.strip() for field in line.split(" | ")]
            if len(fields) not in (5, 6) or fields[1] not in PROGRAMS:
                sys.exit(f"cases.txt:{number}: malformed case: {line}")
            name, program, arguments, status, expected = fields[:5]
            cases.append({"name": name, "program": program, "arguments": arguments.split(),
                          "status": int(status), "expected": re.compile(expected.encode(), re.S),
                          "open": fields[5] if len(fields) == 6 else None})
    return cases


def make_inputs(folder, tuples):
    os.makedirs(folder)
    for entry in os.listdir(BAD):
        if entry not in ("cases.txt", "make_inputs.py", "README.md"):
            shutil.copy(os.path.join(BAD, entry), folder)
    subprocess.run(["/usr/bin/python3", os.path.join(BAD, "make_inputs.py"), folder, str(tuples)],
                   check=True)


def stem(name):
    return name.lstrip(".").split(".")[0]


def link_inputs(inputs, folder, arguments):
    """Links every input file whose stem an argument names into the run folder."""
    wanted = {stem(argument) for argument in arguments}
    for entry in os.listdir(inputs):
        if stem(entry) in wanted:
            os.symlink(os.path.join(inputs, entry), os.path.join(folder, entry))


def run(command, folder, limit_memory):
    """Runs the command in the folder; returns status (negative: signal),
    output, error output, seconds and peak resident memory in kB."""
    def limits():
        if limit_memory:
            resource.setrlimit(resource.RLIMIT_AS, (ADDRESS_SPACE, ADDRESS_SPACE))

    with open(os.path.join(folder, "stdout"), "wb") as out, open(os.path.join(folder, "stderr"), "wb") as err:
        started = time.monotonic()
        process = subprocess.Popen(command, cwd=folder, stdout=out, stderr=err, stdin=subprocess.DEVNULL,
                                   preexec_fn=limits)
        timer = threading.Timer(SECONDS, process.kill)
        timer.start()
        _, wait_status, usage = os.wait4(process.pid, 0)
        timer.cancel()
        process.returncode = os.waitstatus_to_exitcode(wait_status)
        seconds = time.monotonic() - started
    with open(os.path.join(folder, "stdout"), "rb") as out, open(os.path.join(folder, "stderr"), "rb") as err:
        return process.returncode, out.read(), err.read(), seconds, usage.ru_maxrss


def check(case, status, stdout, stderr, seconds, peak_kb, folder):
    """Faults that fail a case whatever it is, then the case's own expectations."""
    hard, soft = [], []
    if seconds >= SECONDS:
        hard.append(f"still running after {SECONDS} s")
    elif status < 0 or status >= 128:
        hard.append(f"ended by signal (status {status})")
    if re.search(rb"Sanitizer|runtime error:|terminate called|std::bad_alloc", stderr):
        hard.append("sanitizer or runtime report: " + stderr[-600:].decode(errors="replace"))
    if peak_kb > RESIDENT_LIMIT_KB:
        hard.append(f"peak memory {peak_kb // 1024} MB")
    if status != case["status"]:
        soft.append(f"status {status}, expected {case['status']}")
    # every message names the program, once
    name = os.path.basename(PROGRAMS[case["program"]]).encode() + b": "
    unnamed = [line for line in stderr.splitlines() if not line.startswith(name) or line.startswith(name * 2)]
    if unnamed:
        soft.append("a message without the program's name, or with it twice: "
                    + unnamed[0][:200].decode(errors="replace"))
    if not case["expected"].search(stdout + b"\n" + stderr):
        soft.append(f"no /{case['expected'].pattern.decode()}/ in the output; stderr: "
                    + stderr[:400].decode(errors="replace") + " stdout: " + stdout[-300:].decode(errors="replace"))
    if status != 0:
        left = [name for name in FINAL_OUTPUTS if os.path.exists(os.path.join(folder, name))]
        if left:
            soft.append("a failed run left " + ", ".join(left))
    return hard, soft


def main():
    program = PROGRAMS["export"]
    under_sanitizer = sanitized(program)
    # the sanitizers make the big objects ten times slower: a tenth of them there
    tuples = 100000 if under_sanitizer else 1000000
    work = os.path.abspath("bad_inputs")
    shutil.rmtree(work, ignore_errors=True)
    inputs = os.path.join(work, "inputs")
    make_inputs(inputs, tuples)

    failures, known, passed = [], [], 0
    for case in read_cases():
        folder = os.path.join(work, case["name"])
        os.makedirs(folder)
        link_inputs(inputs, folder, case["arguments"])
        command = [PROGRAMS[case["program"]], *case["arguments"]]
        status, stdout, stderr, seconds, peak_kb = run(command, folder, not under_sanitizer)
        hard, soft = check(case, status, stdout, stderr, seconds, peak_kb, folder)
        figures = f"{seconds:.1f} s, {peak_kb // 1024} MB"
        if hard or (soft and not case["open"]):
            failures.append(case["name"])
            print(f"FAIL {case['name']} ({figures}): " + "; ".join(hard + soft))
        elif soft:
            known.append(case["name"])
            print(f"OPEN {case['name']} ({figures}): {case['open']}  [{'; '.join(soft)}]")
        else:
            passed += 1
            note = "  (marked open, now passes: remove the mark)" if case["open"] else ""
            print(f"ok   {case['name']} ({figures}){note}")
    print(f"bad inputs: {passed} pass, {len(failures)} fail, {len(known)} open")
    if failures:
        print("failed: " + ", ".join(failures))
        return 1
    # the big inputs and what was made of them take a few hundred megabytes
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
