#!/usr/bin/env bash
# Builds the libFuzzer targets with clang 19 (fuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) into BUILD_DIR, writes the seed corpora and runs
# every target for SECONDS (default 30). Exits non-zero when a target finds a
# crash, a leak, undefined behaviour or a broken promise, or can't be built.
#
#   tests/fuzz/run_fuzz.sh BUILD_DIR [SECONDS]
set -euo pipefail

if [ $# -lt 1 ]; then
    echo "usage: $0 BUILD_DIR [SECONDS]" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
build=$(mkdir -p "$1" && cd "$1" && pwd)
seconds=${2:-30}

# CMake keeps the compiler of a build folder's first run: one made with
# another starts over.
if ! grep -qs '^CMAKE_CXX_COMPILER:.*clang++-19$' "$build/CMakeCache.txt"; then
    rm -rf "${build:?}/CMakeCache.txt" "$build/CMakeFiles"
fi
CC=clang-19 CXX=clang++-19 cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"

seeds=$build/seeds
rm -rf "$seeds"
python3 "$here/make_seeds.py" "$seeds"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-/usr/lib/llvm-19/bin/llvm-symbolizer}

status=0
for target in "$build"/fuzz_*; do
    [ -x "$target" ] && [ -f "$target" ] || continue
    name=$(basename "$target")
    corpus=$build/corpus/$name
    artifacts=$build/artifacts/$name
    mkdir -p "$corpus" "$artifacts"
    inputs=("$corpus")
    [ -d "$seeds/$name" ] && inputs+=("$seeds/$name")
    echo "== $name for ${seconds}s"
    if ! "$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$artifacts/" "${inputs[@]}" \
        >"$build/$name.log" 2>&1; then
        echo "!! $name failed; last lines of $build/$name.log:" >&2
        tail -n 40 "$build/$name.log" >&2
        status=1
    else
        grep -E '^stat::(number_of_executed_units|new_units_added|peak_rss_mb)' \
            "$build/$name.log" || true
    fi
done
exit $status
