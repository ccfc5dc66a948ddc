#!/usr/bin/env bash
# tarvel-replay --strict: a game folder with one RLE-compressed picture (made
# as an artist would, with ImageMagick) fails the run and is named once on
# stderr, beside the reader's own message; the shipped art passes in silence.
# Run as `bash replay_strict.sh TARVEL_REPLAY GAME_DIR`.
set -uo pipefail
replay=$(realpath "$1")
game_dir=$2
source "$(dirname "$0")/e2e/lib.sh"
work=$E2E_WORK
e2e_require convert
e2e_require_data "$game_dir"

# The logo slide: built twice at start (the menu makes its slide show again
# on its first update), so a second line would show a file reported twice.
printf 'step 16\nwait 500\nclick\nwait 500\nclick\nwait 500\n' >"$work/start.replay"

mkdir -p "$work/rle"
cp -r "$game_dir/Data" "$work/rle/"
cp "$game_dir/options.txt" "$work/rle/"
logo=Data/SlideShows/Logo/Logo.tga
convert "$game_dir/$logo" -compress RLE "$work/rle/$logo" || e2e_fail "convert can't write RLE"
[ "$(od -An -tu1 -j2 -N1 "$work/rle/$logo" | tr -d ' ')" = 10 ] || e2e_fail "the fixture is no RLE file"

"$replay" --game "$work/rle" --strict "$work/start.replay" >/dev/null 2>"$work/err"
code=$?
[ $code -eq 1 ] || e2e_fail "--strict with an RLE file: exit $code, wanted 1: $(cat "$work/err")"
want="tarvel: [$logo] ERROR : Unsuported Image Type (Color Depth or Compression) - RLE-compressed TGA: save uncompressed"
strict="tarvel-replay: --strict: 1 picture failed to load"
[ "$(cat "$work/err")" = "$want"$'\n'"$strict" ] ||
    e2e_fail "stderr: $(cat "$work/err"), wanted exactly: $want, then: $strict"
echo "ok: --strict fails on the RLE file and names it once"

"$replay" --game "$work/rle" "$work/start.replay" >/dev/null 2>"$work/err"
code=$?
[ $code -eq 0 ] || e2e_fail "without --strict: exit $code, wanted 0"
[ "$(cat "$work/err")" = "$want" ] || e2e_fail "without --strict the line is missing: $(cat "$work/err")"
echo "ok: without --strict the run goes on and still says so"

"$replay" --game "$game_dir" --strict "$work/start.replay" >/dev/null 2>"$work/err"
code=$?
[ $code -eq 0 ] || e2e_fail "--strict on the shipped art: exit $code: $(cat "$work/err")"
[ ! -s "$work/err" ] || e2e_fail "the shipped art leaves lines on stderr: $(cat "$work/err")"
echo "ok: the shipped art passes --strict in silence"
