#!/usr/bin/env bash
# The whole test suite, from a clean checkout:
#   1. installs the Debian packages that are missing, the play and the test set
#      (tools/install-deps.sh --test);
#   2. builds and runs every test through CTest: unit tests on a real Mesa
#      context, end-to-end runs of the real binary under Xvfb, the short soak;
#   3. builds the suite again with AddressSanitizer, UndefinedBehaviorSanitizer
#      and LeakSanitizer (clang) and runs it (without the Xvfb runs);
#   4. a short libFuzzer run over the image readers and the replay script
#      language;
#   5. tarvel.exe cross-built for Windows with mingw-w64 and its zip played
#      under Wine on Xvfb (on an amd64 host: elsewhere it is built, not played);
#   6. the page built with Emscripten and played in headless Chromium;
#   7. with --arm64 only (amd64 hosts): the arm64 package, cross-built, and its
#      replay under qemu-user checked against this host's (tests/arm64_check.sh,
#      30 to 70 s more).
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)
jobs=$(nproc)
arm64=0
case "${1:-}" in
"") ;;
--arm64) arm64=1 ;;
*)
    echo "usage: $0 [--arm64]" >&2
    exit 2
    ;;
esac

tools/install-deps.sh --test
# Everything the tests need is installed now: a test that finds a GL context,
# ImageMagick or the Data tree missing fails instead of skipping. Only the
# image corpus tests skip, when ../shared/corpora is absent.
export TARVEL_REQUIRE_ALL=1

echo "== build and test"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 300 -LE "wine|web"

echo "== sanitizers"
export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-19/bin/llvm-symbolizer
# clang 19, not Debian's default clang 14: the leak check at exit walks every
# thread's dynamic TLS, and the runtimes of clang 14 and 16 guess where a
# block starts and ends from a glibc 2.19 layout. A block that glibc 2.36 got
# from malloc at an address 16 past a page boundary (libLLVM's, once the GL
# driver is loaded) is then read as ASan's own chunk header, and the tracer
# crashes on the nonsense range ("Tracer caught signal 11"). clang 19 asks the
# allocator for the block's bounds.
# CMake keeps the compiler of a build folder's first run: one made with
# another starts over.
if ! grep -qs '^CMAKE_CXX_COMPILER:.*clang++-19$' build-sanitize/CMakeCache.txt; then
    rm -rf build-sanitize
fi
CC=clang-19 CXX=clang++-19 cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug \
    -DTARVEL_SANITIZE=ON -DTARVEL_BENCH=OFF -DBUILD_TESTING=ON >/dev/null
cmake --build build-sanitize -j"$jobs"
ctest --test-dir build-sanitize --output-on-failure -j"$jobs" --timeout 600 -LE "e2e|package|guide"

if [ -x tests/fuzz/run_fuzz.sh ]; then
    echo "== fuzzing"
    tests/fuzz/run_fuzz.sh "$root/build-fuzz" "${TARVEL_FUZZ_SECONDS:-30}"
fi

echo "== Windows build under Wine"
# The same -Wall -Wextra build for Windows (build/win64), the zip, and the
# zip's tarvel.exe through the end-to-end checks under Wine.
started=$SECONDS
cmake --build build -j"$jobs" --target tarvel-win64-zip
host=$(dpkg --print-architecture)
if [ "$host" = amd64 ]; then
    ctest --test-dir build --output-on-failure --timeout 300 -L wine
    echo "Windows build and Wine run: $((SECONDS - started)) s"
else
    echo "Windows build made (build/win64/tarvel-0.1-win64.zip); not played: x86-64 Wine can't run on this $host host"
fi

echo "== the page in a browser"
# The page (build/web/tarvel-web and its zip) and the browser test.
started=$SECONDS
cmake --build build -j"$jobs" --target tarvel-web
ctest --test-dir build --output-on-failure --timeout 300 -L web
echo "Page build and browser run: $((SECONDS - started)) s"

if [ $arm64 -eq 1 ]; then
    echo "== arm64 package under qemu"
    tests/arm64_check.sh
fi
