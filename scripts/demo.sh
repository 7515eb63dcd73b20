#!/usr/bin/env bash
# Sets everything up, builds, and runs the main job on bundled sample data: the
# North Carolina counties (tests/data/sids) from shapefile to constraint
# database and back, in build/demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
bash scripts/setup.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" --target varqimport varqexport

mkdir -p build/demo
cd build/demo
echo "== varqimport: shapefile -> constraint database (sids.txt, sids.def, sids.info)"
"$top/build/import/varqimport" "$top/tests/data/sids.shp" sids.txt
echo "== varqexport: constraint database -> shapefile (sids_back.shp, .shx, .dbf)"
"$top/build/export/varqexport" sids.txt sids_back
echo "== the shapefile that came back, as GDAL reads it"
ogrinfo -so -al sids_back.shp | sed -n '1,20p'
echo "== files in $(pwd)"
ls -l
