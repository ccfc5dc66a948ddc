#!/usr/bin/env bash
# The arm64 package and its check, from this checkout on an amd64 Debian:
#   1. installs what the cross build needs (tools/install-deps.sh --arm64: the
#      cross compiler, qemu-user and the arm64 libraries through multiarch);
#   2. builds the host tree (build/) and the arm64 tree (build-arm64/, with
#      cmake/aarch64-linux-gnu.cmake: the asset generator runs under qemu);
#   3. the two Data/ trees (and the icons) are byte-identical;
#   4. makes build-arm64/tarvel_0.1-1_arm64.deb and checks it: lintian finds
#      no error and no warning, and it holds an aarch64 binary;
#   5. plays tools/replay/demo.replay with both replay runners, the arm64 one
#      under qemu-user, and every screenshot is pixel-identical.
# Takes about 30 s with both trees built (the replay under qemu about 20 s of
# it), about 70 s with a fresh build-arm64/ (measured on 15 cores).
#   tests/arm64_check.sh            (./test.sh --arm64 runs it after the suite)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)
started=$SECONDS
fail() {
    echo "FAIL: arm64: $*"
    exit 1
}

tools/install-deps.sh --arm64

echo "== arm64: host and cross builds"
cmake -S . -B build >/dev/null
cmake --build build -j"$jobs" --target tarvel-replay game_data game_icons
# The toolchain file is read by a folder's first configure only.
toolchain=()
[ -f build-arm64/CMakeCache.txt ] || toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake)
cmake -S . -B build-arm64 "${toolchain[@]}" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DTARVEL_BENCH=OFF >/dev/null
cmake --build build-arm64 -j"$jobs"
built=$SECONDS

diff -r build/game/Data build-arm64/game/Data >/dev/null || fail "the Data/ trees differ"
diff -r build/icons build-arm64/icons >/dev/null || fail "the icons differ"
echo "ok: the arm64 generator (under qemu) drew the same Data/ tree and icons, byte for byte"

rm -f build-arm64/tarvel_*.deb
cpack --config build-arm64/CPackConfig.cmake -B build-arm64 >build-arm64/cpack.log 2>&1 ||
    { cat build-arm64/cpack.log; fail "cpack failed"; }
deb=build-arm64/tarvel_0.1-1_arm64.deb
[ -f "$deb" ] || fail "no $deb"
[ "$(dpkg-deb -f "$deb" Architecture)" = arm64 ] || fail "$deb: not for arm64"
lintian --fail-on error,warning "$deb" 2>/dev/null || fail "lintian: errors or warnings (above)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
file "$work/root/usr/games/tarvel" | grep -q "ARM aarch64" || fail "usr/games/tarvel is no arm64 program"
echo "ok: $deb: lintian clean, $(dpkg-deb -f "$deb" Depends | tr ',' '\n' | wc -l) dependencies, an aarch64 binary"

emulator=$(sed -n 's/^CMAKE_CROSSCOMPILING_EMULATOR:[A-Z]*=//p' build-arm64/CMakeCache.txt)
mkdir -p "$work/amd64" "$work/arm64"
replayed=$SECONDS
(cd "$work/amd64" && "$root/build/tarvel-replay" --game "$root/build/game" "$root/tools/replay/demo.replay") \
    >"$work/amd64.list" || fail "the amd64 replay failed"
host_seconds=$((SECONDS - replayed))
replayed=$SECONDS
(cd "$work/arm64" && "$emulator" "$root/build-arm64/tarvel-replay" --game "$root/build-arm64/game" \
    "$root/tools/replay/demo.replay") >"$work/arm64.list" || fail "the arm64 replay under qemu failed"
qemu_seconds=$((SECONDS - replayed))
shots=0
while IFS= read -r shot; do
    name=$(basename "$shot")
    [ -f "$work/arm64/$name" ] || fail "the arm64 replay wrote no $name"
    differing=$(compare -metric AE "$shot" "$work/arm64/$name" null: 2>&1) || true
    [ "$differing" = 0 ] || fail "$name: $differing pixels differ"
    shots=$((shots + 1))
done <"$work/amd64.list"
[ $shots -gt 0 ] || fail "the demo wrote no screenshot"
echo "ok: demo.replay: $shots screenshots pixel-identical (amd64 ${host_seconds} s, arm64 under qemu ${qemu_seconds} s)"
echo "arm64 check: $((SECONDS - started)) s (builds $((built - started)) s)"
