#!/usr/bin/env bash
# The whole test suite, from a clean checkout:
#   1. installs the Debian packages that are missing, the play and the test set
#      (tools/install-deps.sh --test);
#   2. builds and runs every test through CTest: unit tests on a real Mesa
#      context, end-to-end runs of the real binary under Xvfb, the short soak;
#   3. builds the suite again with AddressSanitizer, UndefinedBehaviorSanitizer
#      and LeakSanitizer (clang) and runs it (without the Xvfb runs);
#   4. a short libFuzzer run over the image readers;
#   5. tarvel.exe cross-built for Windows with mingw-w64 and its zip played
#      under Wine on Xvfb.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)
jobs=$(nproc)

tools/install-deps.sh --test

echo "== build and test"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 300 -LE wine

echo "== sanitizers"
export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Mesa's software rasteriser draws on the calling thread: LeakSanitizer's
# stop-the-world tracer trips over llvmpipe's worker threads on small machines
# (it crashes itself, "Tracer caught signal 11", and fails the test).
export LP_NUM_THREADS=0
CC=clang CXX=clang++ cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug \
    -DTARVEL_SANITIZE=ON -DTARVEL_BENCH=OFF -DBUILD_TESTING=ON >/dev/null
cmake --build build-sanitize -j"$jobs"
ctest --test-dir build-sanitize --output-on-failure -j"$jobs" --timeout 600 -LE e2e

if [ -x tests/fuzz/run_fuzz.sh ]; then
    echo "== fuzzing"
    tests/fuzz/run_fuzz.sh "$root/build-fuzz" "${TARVEL_FUZZ_SECONDS:-30}"
fi

echo "== Windows build under Wine"
# The same -Wall -Wextra build for Windows (build/win64), the zip, and the
# zip's tarvel.exe through the end-to-end checks under Wine.
started=$SECONDS
cmake --build build -j"$jobs" --target tarvel-win64-zip
ctest --test-dir build --output-on-failure --timeout 300 -L wine
echo "Windows build and Wine run: $((SECONDS - started)) s"
