#!/usr/bin/env bash
# A real game recorded and played back: the real binary with --record under
# Xvfb, driven with xdotool through the logo (a click, then the title's
# timeout), the menu (hovering over two items) and the level (a drag of the
# panel, collapse, expand, a cursor button, two right clicks), then closed.
# tarvel-replay plays the recording headless and writes its last frame, which
# must be the real window's frame after the input stopped, pixel for pixel
# (but for the FPS line, which counts the real machine's frames around the
# moment of the screenshot). A game ended by SIGTERM replays the same way,
# and so does one ended by SIGHUP or SIGQUIT (exit 0, the close line
# written). A reader that goes away (--record /dev/stdout | head -c 100) is
# one line on stderr and the game plays on to exit 0; --record= is refused
# with 2.
set -uo pipefail
tarvel=$1
game_dir=$2
replay=$(dirname "$(realpath "$tarvel")")/tarvel-replay
source "$(dirname "$0")/lib.sh"

e2e_require Xvfb xdotool xwininfo xdpyinfo xwd convert compare
e2e_require_data "$game_dir"
[ -x "$replay" ] || e2e_fail "no tarvel-replay beside $tarvel"
data=$game_dir/Data

want_title=$(e2e_art_mean "$data/SlideShows/Logo/Title.tga" 0 60 800 400)
want_frame=$(e2e_art_mean "$data/Menu/menu_background.tga" 0 100 130 300)
want_scene1=$(e2e_art_mean "$data/Menu/scene1.tga" 320 0 180 360)
want_scene3=$(e2e_art_mean "$data/Menu/scene3.tga" 320 0 180 360)
want_scene4=$(e2e_art_mean "$data/Menu/scene4.tga" 320 0 180 360)
want_level=$(e2e_art_mean "$data/Level1/Scene1/plate003-0.tga" 560 20 220 380)

# The FPS line (10..26 px above the bottom, from x 10) painted out.
without_fps() {
    convert "$1" -fill black -draw "rectangle 0 570 200 599" "png:$2"
}
# Plays a recording headless and checks its last frame against the real one.
check_replay() {
    local name=$1 recording=$2 real=$3 out=$E2E_WORK/$1-replayed.png diff
    "$replay" --game "$game_dir" --shot "$out" "$recording" >/dev/null ||
        e2e_fail "$name: tarvel-replay ended with $?"
    without_fps "$real" "$E2E_WORK/a.png"
    without_fps "$out" "$E2E_WORK/b.png"
    diff=$(compare -metric AE "$E2E_WORK/a.png" "$E2E_WORK/b.png" "$E2E_WORK/$name-diff.png" 2>&1)
    [ "$diff" = "0" ] || e2e_fail "$name: the replayed last frame differs from the real one in $diff pixels"
}
recording_ok() {
    [ -s "$1" ] || e2e_fail "no recording $1"
    [ "$(tail -n 1 "$1")" = close ] || e2e_fail "the recording $1 doesn't end with the close request"
}
into_level() {
    xdotool mousemove 400 560
    sleep 0.5
    e2e_press # past the logo
    e2e_wait_area "title" 0 60 800 400 "$want_title"
    # The title leaves after its 2 s; the page's static, then the items.
    e2e_wait_area "menu frame" 0 100 130 300 "$want_frame"
    e2e_wait_area "scene 1 preview" 465 93 180 360 "$want_scene1"
    xdotool mousemove 300 356 # item 3
    e2e_wait_area "scene 3 preview" 465 93 180 360 "$want_scene3"
    xdotool mousemove 300 396 # item 4
    e2e_wait_area "scene 4 preview" 465 93 180 360 "$want_scene4"
    xdotool mousemove 300 316 # the top item starts the level
    sleep 0.3
    e2e_press
    e2e_wait_area "level" 560 20 220 380 "$want_level"
}

out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$tarvel" --record= 2>&1 >/dev/null)
code=$?
[ $code -eq 2 ] || e2e_fail "--record=: exit $code, wanted 2"
grep -q -x "tarvel: --record needs FILE, not an empty name" <<<"$out" ||
    e2e_fail "--record=: doesn't say why: $out"
echo "ok: --record= is refused with 2 and a line"

e2e_start_xvfb 800x600x24
folder=$(e2e_game_folder record "800 600 200 24 0" "$game_dir")

# ---- the whole path, closed by the close box ------------------------------------
recording=$E2E_WORK/path.replay
e2e_start_game "$tarvel" "$folder" --record "$recording"
e2e_wait_window || e2e_fail "no window 'Tarvel v0.1'"
started=$SECONDS
into_level
# Drag by the handle 100 px up, collapse at the bar, expand again.
e2e_drag 785 500 480 460 440 420 400
sleep 0.2
xdotool mousemove 18 420
sleep 0.1
e2e_press # collapse
sleep 0.2
xdotool mousemove 621 520
sleep 0.1
e2e_press # expand
sleep 0.2
xdotool mousemove 657 517
sleep 0.1
e2e_press # cursor button 1
e2e_press 3
e2e_press 3 # the selector twice
xdotool mousemove 420 260
sleep 0.5
e2e_screenshot "$E2E_WORK/path-real.png"
e2e_close_game
played=$((SECONDS - started))
recording_ok "$recording"
check_replay path "$recording" "$E2E_WORK/path-real.png"
echo "ok: the recorded path replays to the real last frame ($(wc -c <"$recording") bytes," \
    "$(wc -l <"$recording") lines for about $played s of play)"

# ---- a game ended by SIGTERM --------------------------------------------------------
recording=$E2E_WORK/term.replay
e2e_start_game "$tarvel" "$folder" --record "$recording"
e2e_wait_window || e2e_fail "no window 'Tarvel v0.1'"
into_level
xdotool mousemove 700 300
sleep 0.5
e2e_screenshot "$E2E_WORK/term-real.png"
kill -TERM "$E2E_GAME_PID"
e2e_expect_exit SIGTERM 0
recording_ok "$recording"
check_replay term "$recording" "$E2E_WORK/term-real.png"
echo "ok: a game ended by SIGTERM leaves a complete recording that replays to its last frame"

# ---- a closed terminal, and SIGQUIT -----------------------------------------------
for signal in HUP QUIT; do
    recording=$E2E_WORK/$signal.replay
    e2e_start_game "$tarvel" "$folder" --record "$recording"
    e2e_wait_window || e2e_fail "no window 'Tarvel v0.1'"
    xdotool mousemove 300 200
    sleep 0.3
    xdotool mousemove 500 400
    sleep 0.3
    kill -"$signal" "$E2E_GAME_PID"
    e2e_expect_exit "SIG$signal" 0
    recording_ok "$recording"
    [ -s "$E2E_GAME_ERR" ] && e2e_fail "SIG$signal: stderr not empty: $(cat "$E2E_GAME_ERR")"
    "$replay" --game "$game_dir" "$recording" >/dev/null 2>"$E2E_WORK/replay.err" ||
        e2e_fail "SIG$signal: the recording doesn't replay: $(cat "$E2E_WORK/replay.err")"
done
echo "ok: SIGHUP and SIGQUIT end the game with 0 and a complete recording that replays"

# ---- a reader that goes away ---------------------------------------------------------
err=$E2E_WORK/stdout.err
read_off=$E2E_WORK/head.done
(
    set -o pipefail
    cd "$folder" && "$tarvel" --record /dev/stdout 2>"$err" |
        { head -c 100 >/dev/null; exec 0<&-; touch "$read_off"; }
) &
pipeline=$!
E2E_PIDS+=("$pipeline")
e2e_wait_window || e2e_fail "--record /dev/stdout: no window"
# The pointer moves until the reader has its 100 bytes and is gone; the game
# writes again at the latest at its end.
x=100
e2e_wait_for "$E2E_TIMEOUT" eval 'x=$((x % 700 + 10)); xdotool mousemove $x 300; [ -f "$read_off" ]' ||
    e2e_fail "--record /dev/stdout | head -c 100: head never got its 100 bytes"
"$XCLOSE" "Tarvel v0.1" || e2e_fail "--record /dev/stdout: the game is gone before its close"
e2e_wait_for "$E2E_TIMEOUT" eval "! kill -0 $pipeline" || e2e_fail "--record /dev/stdout: the game did not end"
wait "$pipeline"
code=$?
[ $code -eq 0 ] || e2e_fail "--record /dev/stdout | head -c 100: exit $code, wanted 0 ($(cat "$err"))"
[ "$(cat "$err")" = "tarvel: recording to /dev/stdout stopped: Broken pipe" ] ||
    e2e_fail "--record /dev/stdout | head -c 100: stderr is not the one line: $(cat "$err")"
echo "ok: --record /dev/stdout | head -c 100: one line, and the game plays on to exit 0"
