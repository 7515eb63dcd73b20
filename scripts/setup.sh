#!/usr/bin/env bash
# Installs what the build, the tests and the benchmark need (Debian packages).
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    libshp-dev                                  # shapelib, the shapefile library we link
    libgeos-dev                                 # GEOS, the overlay that unites overlapping cells
    googletest libgtest-dev                     # unit tests
    clang libclang-rt-dev                       # libFuzzer targets
    gdal-bin python3 python3-shapely python3-pyshp   # independent readers in end-to-end tests
    librsvg2-bin                                # renders the --svg pictures in end-to-end tests
    python3-mapbox-earcut time                  # benchmark only
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
