#!/usr/bin/env bash
# Sets everything up, builds, and runs every test twice: in a normal build with
# warnings as errors, then under AddressSanitizer and UndefinedBehaviorSanitizer;
# then the end-to-end tests once more with both programs under ThreadSanitizer
# (varqexport runs its passes on threads of their own).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
cmake -S . -B build -DVARQ_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake -S . -B build-sanitize -DVARQ_WERROR=ON -DVARQ_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
cmake --build build-sanitize -j "$jobs"
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

# a report from ThreadSanitizer makes the program exit with status 66, which
# every end-to-end test takes as a failure
export TSAN_OPTIONS=halt_on_error=1:exitcode=66:second_deadlock_stack=1
cmake -S . -B build-thread -DVARQ_WERROR=ON -DVARQ_THREAD_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-thread -j "$jobs" --target varqimport varqexport
ctest --test-dir build-thread --output-on-failure -j "$jobs" -R '^cli[.]'
