#!/usr/bin/env bash
# Builds the libFuzzer targets with clang 19 (fuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) into BUILD_DIR, writes the seed corpora and runs
# every target for SECONDS (default 30), all at once. Exits non-zero when a
# target finds a crash, a leak, undefined behaviour or a broken promise, or
# can't be built; each target's output is in BUILD_DIR/<target>.log.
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

# The targets run side by side, each for SECONDS on one core of its own (2 GiB
# of memory at most each), so the stage takes SECONDS, not SECONDS per target.
# Each one's status is collected when it ends; a crash or a signal ends that
# target only, and its log's last lines are printed as it is reported.
names=()
pids=()
# shellcheck disable=SC2317 # called from the traps
stop() {
    # An interrupted run takes the targets still running with it; a target
    # already waited for is not signalled again (its number may be reused).
    local pid
    for pid in "${pids[@]}"; do
        [ -n "$pid" ] && kill "$pid" 2>/dev/null
    done
    return 0
}
trap 'stop; exit 130' INT
trap 'stop; exit 143' TERM
for target in "$build"/fuzz_*; do
    [ -x "$target" ] && [ -f "$target" ] || continue
    name=$(basename "$target")
    corpus=$build/corpus/$name
    artifacts=$build/artifacts/$name
    mkdir -p "$corpus" "$artifacts"
    inputs=("$corpus")
    [ -d "$seeds/$name" ] && inputs+=("$seeds/$name")
    "$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$artifacts/" "${inputs[@]}" \
        >"$build/$name.log" 2>&1 &
    names+=("$name")
    pids+=("$!")
done
echo "== ${names[*]}: side by side for ${seconds}s"

status=0
for i in "${!names[@]}"; do
    name=${names[$i]}
    code=0
    wait "${pids[$i]}" || code=$?
    pids[i]=
    echo "== $name for ${seconds}s"
    if [ "$code" -ne 0 ]; then
        echo "!! $name failed; last lines of $build/$name.log:" >&2
        tail -n 40 "$build/$name.log" >&2
        status=1
    else
        grep -E '^stat::(number_of_executed_units|new_units_added|peak_rss_mb)' \
            "$build/$name.log" || true
    fi
done
exit $status
