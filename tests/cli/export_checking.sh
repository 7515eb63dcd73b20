#!/usr/bin/env bash
# varqexport up to the grammar check and just after it: usage, inputs that cannot be opened,
# staging, the token stream file, and invalid main files (messages on both
# streams, exit status, the files left behind).
set -uo pipefail

: "${VARQEXPORT:?}" "${VARQ_TEST_DATA:?}"
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# run ARGS...: runs varqexport in a fresh folder ./run, leaving out, err, status
run() {
    rm -rf run && mkdir run
    [ -d data ] && cp -r data run/
    (cd run && "$VARQEXPORT" "$@" >../out 2>../err)
    status=$?
}

expect_status() { [ "$status" -eq "$1" ] || fail "$2: status $status, expected $1 (stderr: $(cat err))"; }
expect_file() { cmp -s "$1" "$2" || fail "$3: $1 differs from the expected text"; }
expect_none() {
    local name
    for name in "$@"; do
        [ ! -e "run/$name" ] || fail "$name was written"
    done
}

staged_files=(first.imd def.imd 'DBF$$$.fld' second.imd output.eff.imd)

# --- usage -------------------------------------------------------------------
rm -rf data
for arguments in "" "only-one.txt"; do
    run $arguments
    expect_status 2 "usage with '$arguments'"
    grep -qx 'usage: varqexport \[options\] <main file> <shapefile base name>' err || fail "no usage line: $(cat err)"
    [ ! -s out ] || fail "usage printed on standard output"
    expect_none "${staged_files[@]}"
done
# an output name without a stem would give hidden files (.shp, out/.shp)
mkdir -p data
printf 'R(a) :- id = 1, 1x - y >= 0.\n' >data/set.txt
printf '1.\n' >data/set.def
for output in "" "." ".." "od/" "od/.."; do
    run data/set.txt "$output"
    expect_status 2 "output name '$output'"
    grep -qx 'usage: varqexport \[options\] <main file> <shapefile base name>' err \
        || fail "no usage line for '$output': $(cat err)"
    grep -qx "varqexport: the output name '$output' has no name for the files of the shapefile set" err \
        || fail "output name '$output' not named: $(cat err)"
    expect_none "${staged_files[@]}" .shp .shx .dbf od
done
rm -rf data

# --- inputs that cannot be opened ---------------------------------------------
mkdir -p data
printf 'R(a) :- id = 1, 1x - y >= 0.\n' >data/set.txt
run data/set.txt out
expect_status 1 "missing .def"
grep -q "data/set.def" err || fail "missing .def not named: $(cat err)"
[ ! -s out ] || fail "output before the missing .def: $(cat out)"
expect_none "${staged_files[@]}"

run data/nothing.txt out
expect_status 1 "missing main file"
grep -q "data/nothing.txt" err || fail "missing main file not named: $(cat err)"
expect_none "${staged_files[@]}"

# a main file that is one of the working files is refused, not overwritten
rm -rf data && mkdir data
printf 'R(a) :- id = 1, 1x - y >= 0.\n' >data/first.imd
: >data/first.def
(rm -rf run && mkdir run && cd run && cp ../data/first.* . && "$VARQEXPORT" first.imd out >../out 2>../err)
status=$?
expect_status 1 "main file named first.imd"
printf 'R(a) :- id = 1, 1x - y >= 0.\n' >expected
expect_file run/first.imd expected "main file named first.imd"

# a token stream file that cannot be created stops the run at the checker's start-up
printf 'R(a) :- id = 1, 1x - y >= 0.\n' >data/set.txt
: >data/set.def
(rm -rf run && mkdir -p run/second.imd && cd run && "$VARQEXPORT" ../data/set.txt out >../out 2>../err)
status=$?
expect_status 1 "second.imd cannot be created"
tail -n 1 out | grep -qx 'Parser Initialization Failed' || fail "no start-up failure message: $(cat out)"
grep -q "cannot create 'second.imd'" err || fail "second.imd not named: $(cat err)"

# --- invalid main files -------------------------------------------------------
rm -rf data && mkdir data
cat >data/bad.txt <<'SET'
begin%VARQ%
County(id,x,y) :- id = 1,
           1x - y > 0,
           2x - y <= 1,
           3x - y >= 2.
County1(id,x,y) :-  County(id,x,y), id=1.
end%VARQ%
SET
printf 'a,b,c,1.\n' >data/bad.def
printf 'begin%%DEF%%\nCountyInfo(A,B,C,ID):- A = "a" ,B = "b" ,C = "c",ID = 1.\nend%%DEF%%\n' >data/bad.info
printf '%s\n' 'Initial File Processing Done...' data/bad.info 'Parsing the VARQ Format File ....' \
    'Invaild VARQ File ' >expected-out
run data/bad.txt out
expect_status 1 "invalid main file"
expect_file out expected-out "invalid main file, standard output"
printf "varqexport: data/bad.txt:3: unexpected '>'\n" >expected-err
expect_file err expected-err "invalid main file, standard error"
printf 'County\n(\nid\n,\nx\n,\ny\n)\n:-\nid\n=\n1\n,\n1x\n-y\n>\n' >expected
expect_file run/second.imd expected "invalid main file, second.imd"
expect_none output.eff.imd out.shp out.shx out.dbf

# a last tuple broken off at the end of the input is invalid too
printf 'begin%%VARQ%%\nCounty(id,x,y) :- id = 1,\n 1x - y >= 0,\n 2x - y <= 1,\n 3x - y >= 2.\n' >data/cut.txt
printf 'County(id,x,y) :- id = 2,\n' >>data/cut.txt
cp data/bad.def data/cut.def
cp data/bad.info data/cut.info
run data/cut.txt out
expect_status 1 "truncated main file"
printf "varqexport: data/cut.txt:6: unexpected end of file\n" >expected-err
expect_file err expected-err "truncated main file, standard error"
tail -n 1 out | cmp -s - <(printf 'Invaild VARQ File \n') || fail "truncated main file: $(cat out)"

# a main file without tuples is an empty layer: an empty polygon shapefile set
: >data/empty.txt
: >data/empty.def
run data/empty.txt out
expect_status 0 "empty main file"
grep -q "cannot open 'data/empty.info'" err || fail "missing .info not warned about: $(cat err)"
grep -q "0 objects read, 0 written" err || fail "empty main file, summary: $(cat err)"
[ "$(ogrinfo -ro -so run/out.shp out 2>/dev/null | grep -E '^(Geometry|Feature Count):' | tr '\n' ' ')" = \
    "Geometry: Polygon Feature Count: 0 " ] || fail "empty main file: $(ogrinfo -ro -so run/out.shp out 2>&1)"

# --- a valid file set gets through the check -------------------------------------
rm -rf data && mkdir data
cp "$VARQ_TEST_DATA"/sample/triangles.* data/
run ./data/triangles.txt out
printf '%s\n' 'Initial File Processing Done...' ./data/triangles.info 'Parsing the VARQ Format File ....' \
    'Parsing Done : Valid VARQ File ...' >expected-out
head -n 4 out | cmp -s - expected-out || fail "valid file set, standard output: $(cat out)"
grep -v -e '%' -e '(.*(' data/triangles.txt | sed 's/\.$/;/' >expected
expect_file run/first.imd expected "valid file set, first.imd"
expect_file run/def.imd data/triangles.def "valid file set, def.imd"
printf 'NAME,REGION,AREA,ID\n' >expected
expect_file 'run/DBF$$$.fld' expected "valid file set, DBF\$\$\$.fld"
# four tuples of 28 tokens each, then the end read twice
[ "$(wc -l <run/second.imd)" -eq 114 ] || fail "second.imd has $(wc -l <run/second.imd) lines, expected 114"
printf '%s\n' County '(' id , x , y ')' :- id = 1 , 0.25x -y '<=' 2.5 , 4x -y '<=' 55 , 1x -y '>=' 10 ';' \
    >expected
head -n 28 run/second.imd | cmp -s - expected || fail "second.imd: first tuple differs"
tail -c 4 run/second.imd | cmp -s - <(printf '\0\n\0\n') || fail "second.imd does not end with two NUL lines"
grep -q "warning:" err && fail "valid file set warned: $(cat err)"
grep -qx "varqexport: 3 objects read, 3 written, 4 triangles; no warnings" err || fail "summary line: $(cat err)"

# --- failures after the check, while the passes run side by side ------------------
# a value line that would make its polygon line invalid (a raw '(' in the values)
# fails the translation, naming the .def file and its line; no shapefile set,
# no temporaries
rm -rf data && mkdir data
cp "$VARQ_TEST_DATA"/sample/triangles.* data/
sed -i '2s/^/((/' data/triangles.def
run data/triangles.txt out
expect_status 1 "value with a parenthesis"
grep -qx 'Parsing Done : Valid VARQ File ...' out || fail "value with a parenthesis: check messages: $(cat out)"
grep -q 'Translation Done' out && fail "value with a parenthesis: the translation went on: $(cat out)"
grep -qx "varqexport: data/triangles.def:2: a value holds '(', .*%28)" err \
    || fail "value with a parenthesis not named: $(cat err)"
expect_none out.shp out.shx out.dbf
ls run | grep -q varqtmp && fail "value with a parenthesis: temporaries left: $(ls run)"
# a shapefile set that cannot be created: the translation's messages come
# first, then the writer's
sed -i '2s/^((//' data/triangles.def
run data/triangles.txt nodir/out
expect_status 1 "shapefile in a missing folder"
printf '%s\n' 'Translation Done .....' 'Conversion Process Done' >expected
grep -x -e 'Translation Done .....' -e 'Conversion Process Done' out | cmp -s - expected \
    || fail "shapefile in a missing folder: translation messages: $(cat out)"
tail -n 1 out | grep -qx "Unable to create shapefile" || fail "shapefile in a missing folder: $(tail -n 2 out)"
grep -q "varqexport: cannot create 'nodir/out.shp'" err || fail "missing folder not named: $(cat err)"
# an output.eff.imd that cannot be created ends the run after the check
rm -rf run && mkdir -p run/output.eff.imd && cp -r data run/
(cd run && "$VARQEXPORT" ./data/triangles.txt out >../out 2>../err)
status=$?
expect_status 1 "output.eff.imd cannot be created"
grep -q "cannot create 'output.eff.imd'" err || fail "output.eff.imd not named: $(cat err)"
grep -qx 'Parsing Done : Valid VARQ File ...' out || fail "output.eff.imd: check messages: $(cat out)"
expect_none out.shp out.shx out.dbf

# --- any size, any line length ----------------------------------------------------
rm -rf data && mkdir data
python3 - <<'PY'
with open("data/big.txt", "w") as main, open("data/big.def", "w") as values:
    main.write("begin%VARQ%\n")
    for n in range(1, 100001):
        main.write("County(id,x,y) :- id = %d,\n           1x - y >= 0,\n           2x - y <= 1,\n"
                   "           -0.5x - y >= -3.\n" % n)
        main.write("County%d(id,x,y) :-  County(id,x,y), id=%d.\n" % (n, n))
    # one tuple on a single line of several megabytes
    main.write("County(id,x,y) :- id = 0, " + "1x - y >= 0, " * 400000 + "2x - y <= 1, -0.5x - y >= -3.\n")
    main.write("\nend%VARQ%\n")
    values.write("v" * 3000000 + ";\nlast.\n")
PY
printf 'begin%%DEF%%\nCountyInfo(V):- V = "x".\n' >data/big.info
run data/big.txt out
sed -n 4p out | grep -qx 'Parsing Done : Valid VARQ File ...' \
    || fail "big file set: $(head -c 300 out) $(head -c 300 err)"
[ "$(wc -l <run/def.imd)" -eq 2 ] || fail "big file set: def.imd has $(wc -l <run/def.imd) lines"
cmp -s run/def.imd data/big.def || fail "big file set: def.imd differs"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all checks passed"
