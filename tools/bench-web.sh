#!/usr/bin/env bash
# Frames a second in the level: the page in headless Chromium (SwiftShader,
# the browser's frame cap lifted) against the same game built natively on
# Mesa's llvmpipe (the replay runner, offscreen, unthrottled), round by
# round in turn, and their ratio:
#   tools/bench-web.sh [ROUNDS]        (after ./test.sh, or the tarvel-web target)
# The native figure is 1000 level frames' wall time, less a run without them.
# The browser: $CHROMIUM if set, else chromium or chromium-browser on the
# PATH, passed on as an absolute path (puppeteer-core takes no bare name).
# Then the page's first load: navigation to the first frame over a 10 Mbit/s
# link with 40 ms latency (DevTools' network conditions), and the bytes sent.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
replay=build/tarvel-replay
game=build/game
page=build/web/tarvel-web
[ -x "$replay" ] && [ -f "$page/tarvel.wasm" ] || {
    echo "build the game and the page first (cmake --build build --target tarvel-web)" >&2
    exit 1
}
[ -d tests/web/node_modules/puppeteer-core ] || {
    echo "no puppeteer-core in tests/web/node_modules (npm ci there; tools/install-deps.sh --test does it)" >&2
    exit 1
}
chromium=${CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
[ -n "$chromium" ] && chromium=$(command -v "$chromium" || true)
[ -n "$chromium" ] && [ -x "$chromium" ] || {
    echo "no chromium found: install Debian's chromium, or set CHROMIUM to the browser's absolute path" >&2
    exit 1
}
case $chromium in /*) ;; *) chromium=$PWD/$chromium ;; esac
export CHROMIUM=$chromium
echo "browser: $CHROMIUM"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for frames in 1 1001; do
    cat >"$work/level$frames.replay" <<SCRIPT
step 16
move 400 300
frame 2
click
wait 1000
click
wait 2500
move 300 316
wait 100
click
wait 500
frame $frames
SCRIPT
done
seconds() { /usr/bin/time -f %e "$replay" --game "$game" "$1" 2>&1 >/dev/null | tail -1; }
native=() web=()
for ((round = 1; round <= rounds; ++round)); do
    short=$(seconds "$work/level1.replay")
    long=$(seconds "$work/level1001.replay")
    native+=("$(awk -v a="$short" -v b="$long" 'BEGIN { printf "%.1f", 1000 / (b - a) }')")
    web+=("$(cd tests/web && node bench_page.mjs "../../$page" 10 1 | sed -n 's/^median: \([0-9.]*\).*/\1/p')")
    echo "round $round: native ${native[-1]}, page ${web[-1]} frames a second"
done
median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }
n=$(median "${native[@]}") w=$(median "${web[@]}")
echo "median: native $n, page $w frames a second; page / native = $(awk -v a="$w" -v b="$n" 'BEGIN { printf "%.2f", a / b }')"
chromium=$(command -v chromium || command -v chromium-browser || true)
if [ -n "$chromium" ]; then
    (cd tests/web && CHROMIUM=$chromium node load_page.mjs --first-load "../../$page" "$work" |
        sed -n 's/^\(ok  \|FAIL\) *\(the first frame\|the page sends\)/first load: \1 \2/p')
fi
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
