#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time
# (FUZZ_SECONDS, default 60) on a copy of its seed corpus in fuzz/corpus/.
# A crash stops the script with the input left in build-fuzz/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
bash scripts/setup.sh

cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVARQ_FUZZ=ON -DVARQ_TESTS=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)"

mkdir -p build-fuzz/crashes
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
for program in build-fuzz/fuzz/fuzz_*; do
    name=$(basename "$program")
    name=${name#fuzz_}
    work=build-fuzz/corpus/$name
    rm -rf "$work"
    mkdir -p "$work"
    if [ -d "fuzz/corpus/$name" ]; then
        cp -r "fuzz/corpus/$name/." "$work/"
    fi
    echo "== fuzzing $name for ${seconds}s"
    "$program" "$work" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 -max_len=65536 \
        -artifact_prefix=build-fuzz/crashes/"$name"- -print_final_stats=1 2>&1 | tail -n 12
done
