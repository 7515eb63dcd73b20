#!/usr/bin/env bash
# The benchmark: varqimport and varqexport against GDAL's ogr2ogr, our triangulation against
# the earcut library, on large generated layers. See bench/README.md.
#
# usage: bench/run.sh [--runs N] [--quick] [--layers "A B C D E F"] [--timeout SECONDS] [--build-dir DIR]
#   --runs N       runs of every command, the table shows medians (default 5, or $RUNS)
#   --quick        one run of every command, to try the benchmark
#   --layers L     which layers to run (default "A B C D E F")
#   --timeout S    a command still running after S seconds is stopped and shown as timed out
#                  (default 300)
#   --build-dir D  the Release build folder (default build-bench in the project)
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bench="$root/bench"
runs=${RUNS:-5}
layers="A B C D E F"
timeout_seconds=300
build="$root/build-bench"

while [ $# -gt 0 ]; do
    case "$1" in
        --runs) runs=$2; shift 2 ;;
        --quick) runs=1; shift ;;
        --layers) layers=$2; shift 2 ;;
        --timeout) timeout_seconds=$2; shift 2 ;;
        --build-dir) build=$2; shift 2 ;;
        -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
        *) echo "run.sh: unknown option '$1' (see --help)" >&2; exit 2 ;;
    esac
done
case "$runs" in ''|*[!0-9]*|0) echo "run.sh: --runs needs a positive number" >&2; exit 2 ;; esac

data="$bench/data"
out="$bench/out"
logs="$out/logs"
results="$out/results.tsv"
python=/usr/bin/python3

require() {
    if ! command -v "$1" >/dev/null 2>&1; then
        echo "run.sh: $1 is missing; bash scripts/setup.sh installs it" >&2
        exit 1
    fi
}
require /usr/bin/time
require cmake
require timeout

# Release build of the programs and the bench tools; a target that does not build shows up as
# failed rows, the others still run
build_programs() {
    mkdir -p "$out"
    if [ ! -f "$build/CMakeCache.txt" ]; then
        cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVARQ_TESTS=OFF >"$out/build.log" 2>&1 ||
            { echo "run.sh: cmake failed, see $out/build.log" >&2; exit 1; }
    fi
    for target in varqimport varqexport make_layers triangulate_rings; do
        if ! cmake --build "$build" -j2 --target "$target" >>"$out/build.log" 2>&1; then
            echo "run.sh: $target did not build, see $out/build.log" >&2
        fi
    done
}

generate_data() {
    mkdir -p "$data"
    local layer
    for layer in $layers; do
        if [ ! -f "$data/$layer.shp" ] || [ ! -f "$data/$layer.shx" ] || [ ! -f "$data/$layer.dbf" ]; then
            "$build/bench/make_layers" "$root/tests/data/sids" "$data" "$layer" ||
                { echo "run.sh: could not generate layer $layer" >&2; exit 1; }
        fi
    done
}

# run_case CASE FOLDER COMMAND...: runs COMMAND in FOLDER (emptied first) under /usr/bin/time -v
# and appends "case run status wall seconds peak-kB" to the results. For a triangulation driver
# the seconds are the ones it prints (time spent in triangulation), else the wall time.
run_case() {
    local name=$1 folder=$2
    shift 2
    local log="$logs/$name.run$run"
    rm -rf "$folder" && mkdir -p "$folder"
    local start=$EPOCHREALTIME
    (cd "$folder" && exec /usr/bin/time -v -o "$log.time" timeout "$timeout_seconds" "$@") \
        >"$log.out" 2>"$log.err" </dev/null
    local status=$?
    local end=$EPOCHREALTIME
    local wall peak seconds
    wall=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')
    peak=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$log.time" 2>/dev/null)
    seconds=$wall
    if [[ $name == *.triangulation.* ]]; then
        seconds=$(sed -n 's/^seconds=\([0-9.]*\).*/\1/p' "$log.out" | head -1)
        [ -n "$seconds" ] || { [ "$status" -ne 0 ] || status=255; seconds=$wall; }
    fi
    printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$run" "$status" "$wall" "$seconds" "${peak:-0}" >>"$results"
    local shown="$seconds s"
    [ "$status" -eq 0 ] || shown="failed (status $status), see $log.err"
    [ "$status" -ne 124 ] || shown="timed out after $timeout_seconds s"
    printf '  run %d/%d  %-28s %s\n' "$run" "$runs" "$name" "$shown"
}

# sets `folder` and `command` for one side ("ours" or "theirs") of one step of a layer; the
# exports read what the imports of the same run wrote
set_case() {
    local layer=$1 step=$2 side=$3
    local shp="$data/$layer.shp"
    folder="$out/$layer/$step.$side"
    case "$step.$side" in
        import.ours) command=("$build/import/varqimport" "$shp" "$layer.txt") ;;
        import.theirs) command=(ogr2ogr -f CSV -lco GEOMETRY=AS_WKT "$layer.csv" "$shp") ;;
        export.ours) command=("$build/export/varqexport" ../import.ours/"$layer.txt" "${layer}_back") ;;
        export.theirs)
            command=(ogr2ogr -f "ESRI Shapefile" "${layer}_back.shp" ../import.theirs/"$layer.csv"
                     -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO -oo MAX_LINE_SIZE=-1) ;;
        triangulation.ours) command=("$build/bench/triangulate_rings" "$shp") ;;
        triangulation.theirs) command=("$python" "$bench/earcut_rings.py" "$shp") ;;
    esac
}

# the six commands of one layer, ours and theirs of each step in turns
run_layer() {
    local layer=$1 first=$2 second=theirs step side folder
    local -a command
    [ "$first" = ours ] || second=ours
    for step in import export triangulation; do
        for side in "$first" "$second"; do
            set_case "$layer" "$step" "$side"
            run_case "$layer.$step.$side" "$folder" "${command[@]}"
        done
    done
}

print_table() {
    "$python" - "$results" "$runs" "$data" <<'EOF'
import os
import statistics
import sys

import shapefile

rows = {}
with open(sys.argv[1]) as results:
    for line in results:
        name, run, status, wall, seconds, peak = line.rstrip("\n").split("\t")
        rows.setdefault(name, []).append((int(status), float(seconds), int(peak)))

steps = {
    "import": "varqimport vs ogr2ogr shp->CSV",
    "export": "varqexport vs ogr2ogr CSV->shp",
    "triangulation": "triangulation alone vs earcut",
}
# the performance targets: (ratio at most, our peak memory below in MB)
targets = {
    ("A", "import"): (1.0, 100), ("A", "export"): (1.5, 100),
    ("C", "import"): (None, 500), ("C", "export"): (None, 500),
    ("A", "triangulation"): (1.0, None), ("B", "triangulation"): (1.0, None),
    ("C", "triangulation"): (1.0, None), ("D", "triangulation"): (1.0, None),
    ("E", "triangulation"): (1.0, None), ("F", "triangulation"): (1.0, None),
    ("D", "import"): (1.0, None), ("E", "import"): (1.0, None),
}

def summary(name):
    """(median seconds or None, peak MB or None, failure text or None)"""
    runs = rows.get(name)
    if not runs:
        return None, None, "not run"
    failed = [status for status, _, _ in runs if status != 0]
    peak = max(p for _, _, p in runs) * 1024 / 1e6 if runs else None
    if failed:
        status = failed[0]
        text = "timed out" if status == 124 else f"failed (status {status})"
        if len(failed) < len(runs):
            text += f" in {len(failed)}/{len(runs)} runs"
        return None, peak, text
    return statistics.median(s for _, s, _ in runs), peak, None

def cell(seconds, failure):
    return failure if failure else f"{seconds:.3f}"

layers = []
for name in rows:
    layer = name.split(".")[0]
    if layer not in layers:
        layers.append(layer)

print(f"Medians of {sys.argv[2]} run(s); seconds are wall time of the whole program, except the")
print("triangulation rows: time inside the triangulation calls only. Peak memory: largest")
print("maximum resident set size of any run (/usr/bin/time -v), MB = 10^6 bytes.")
print()
print("| layer | step | ours (s) | theirs (s) | ours/theirs | ours peak MB | theirs peak MB | target | met |")
print("|---|---|---:|---:|---:|---:|---:|---|---|")
for layer in layers:
    for step, label in steps.items():
        ours, ours_peak, ours_fail = summary(f"{layer}.{step}.ours")
        theirs, theirs_peak, theirs_fail = summary(f"{layer}.{step}.theirs")
        ratio = f"{ours / theirs:.2f}" if ours is not None and theirs else "-"
        max_ratio, max_mb = targets.get((layer, step), (None, None))
        wanted, met = [], []
        if max_ratio is not None:
            wanted.append(f"ratio <= {max_ratio:g}")
            met.append(ours is not None and theirs is not None and ours / theirs <= max_ratio)
        if max_mb is not None:
            wanted.append(f"< {max_mb} MB")
            met.append(ours_fail is None and ours_peak is not None and ours_peak < max_mb)
        verdict = ("yes" if all(met) else "no") if met else "-"
        mb = lambda value: f"{value:.0f}" if value is not None else "-"
        print(f"| {layer} | {label} | {cell(ours, ours_fail)} | {cell(theirs, theirs_fail)} | {ratio} "
              f"| {mb(ours_peak)} | {mb(theirs_peak)} | {', '.join(wanted) or '-'} | {verdict} |")

def rings(layer):
    """Rings of the layer's records (parts of every shape)."""
    reader = shapefile.Reader(os.path.join(sys.argv[3], layer + ".shp"))
    return sum(len(shape.parts) for shape in reader.iterShapes())

# a record of nested rings should cost at most twice as much per ring as a record of islands
if "E" in layers and "F" in layers:
    e, _, e_fail = summary("E.import.ours")
    f, _, f_fail = summary("F.import.ours")
    if e_fail is None and f_fail is None:
        e_ring, f_ring = e / rings("E"), f / rings("F")
        verdict = "yes" if f_ring < 2 * e_ring else "no"
        print()
        print(f"varqimport per ring: F {f_ring * 1e6:.1f} us, E {e_ring * 1e6:.1f} us, "
              f"F/E {f_ring / e_ring:.2f} (target < 2: {verdict})")
EOF
}

# what the last run left behind, to see that both sides did the whole job
print_outputs() {
    local layer step side folder count
    echo "Outputs of the last run (size of the folder; records of the shapefile written back):"
    for layer in $layers; do
        for step in import export; do
            for side in ours theirs; do
                folder="$out/$layer/$step.$side"
                [ -d "$folder" ] || continue
                count=""
                if [ "$step" = export ] && [ -f "$folder/${layer}_back.shp" ]; then
                    count=$(ogrinfo -ro -so -al "$folder/${layer}_back.shp" 2>/dev/null |
                        sed -n 's/^Feature Count: //p')
                    count=", ${count:-?} records"
                fi
                printf '  %s %-6s %-6s %s%s\n' "$layer" "$step" "$side" "$(du -sh "$folder" | cut -f1)" "$count"
            done
        done
    done
}

build_programs
generate_data
mkdir -p "$logs"
: >"$results"
echo "Layers:"
for layer in $layers; do
    printf '  %s: %s\n' "$layer" "$(ls -l "$data/$layer.shp" | awk '{ printf "%.1f MB .shp", $5 / 1e6 }')"
done
for run in $(seq 1 "$runs"); do
    # ours first in odd runs, theirs first in even ones
    first=ours
    [ $((run % 2)) -eq 1 ] || first=theirs
    for layer in $layers; do
        run_layer "$layer" "$first"
    done
done
echo
print_table | tee "$out/table.md"
echo
print_outputs
echo
echo "Raw results: $results; logs: $logs; table: $out/table.md"
