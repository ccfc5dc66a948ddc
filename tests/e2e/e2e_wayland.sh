#!/usr/bin/env bash
# The game on Wayland, natively (SDL's Wayland driver): a real compositor,
# weston, runs on an Xvfb through its x11 backend; xdotool drives its pointer
# and the Xvfb's root window shows what the compositor shows.
#   - the window comes with decorations (a title bar above the client area),
#     and the compositor's screenshot has the game's own colours: the window
#     is opaque even with alpha bits in its pixel format;
#   - the whole path by clicks, where a player points, the cursor sprite
#     where it is for a window at (0, 0) relative to the window; the recording
#     made meanwhile replays to the same last frame;
#   - moved by its title bar, the window takes the next click; minimised (the
#     title bar's button), SIGTERM ends it within 2 s, the recording's last
#     line the close request;
#   - fullscreen (SDL scales the game's mode to the output): clicks still land;
#   - the message box through a dialog program (zenity): a signal while it is
#     up ends the game with 0 and leaves no process; without one, the line on
#     stderr and the game plays on, until the title bar's close button.
set -uo pipefail
tarvel=$1
game_dir=$2
replay=$(dirname "$(realpath "$tarvel")")/tarvel-replay
source "$(dirname "$0")/lib.sh"

e2e_require Xvfb xdotool xdpyinfo xwd convert compare weston zenity pgrep
e2e_require_data "$game_dir"
[ -x "$replay" ] || e2e_fail "no tarvel-replay beside $tarvel"
data=$game_dir/Data

want_frame=$(e2e_art_mean "$data/Menu/menu_background.tga" 0 100 130 300)
want_scene1=$(e2e_art_mean "$data/Menu/scene1.tga" 320 0 180 360)
want_level=$(e2e_art_mean "$data/Level1/Scene1/plate003-0.tga" 560 20 220 380)

e2e_cursor_pieces "$data"
ref=$E2E_WORK/picture.png
figure=$E2E_WORK/figure.png

shot=$E2E_SHOT

e2e_start_xvfb 1024x768x24
# The compositor in a runtime folder of its own, on a socket named at run
# time; no panel, a plain background, never idle.
export XDG_RUNTIME_DIR=$E2E_WORK/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
socket=tarvel-e2e-$$-$RANDOM
printf '[core]\nidle-time=0\n[shell]\npanel-position=none\nbackground-color=0xff204060\n' \
    >"$E2E_WORK/weston.ini"
weston --backend=x11-backend.so --socket="$socket" --width=1024 --height=768 \
    --config="$E2E_WORK/weston.ini" >"$E2E_WORK/weston.log" 2>&1 &
E2E_PIDS+=($!)
e2e_wait_for "$E2E_TIMEOUT" test -S "$XDG_RUNTIME_DIR/$socket" ||
    e2e_fail "weston did not start: $(tail -3 "$E2E_WORK/weston.log")"
export WAYLAND_DISPLAY=$socket SDL_VIDEODRIVER=wayland
unset XCLOSE # no X window to close: SIGTERM, or the title bar's close button
# The game as in a Wayland session without X: no DISPLAY (with one, SDL would
# show its box on that X server).
game=$E2E_WORK/wayland-only
printf '#!/bin/sh\nunset DISPLAY\nexec "%s" "$@"\n' "$(realpath "$tarvel")" >"$game"
chmod +x "$game"
# The compositor's pointer follows the X pointer's motion: from the corner
# on, its position and the X one agree.
xdotool mousemove 0 0

# The window on the compositor's screen: its title bar is the one row of
# long runs of the decorations' title colour. Sets the client area's corner
# (cx, cy), the title bar's height and the window's width.
title_colour="#080706"
locate_window() {
    local box w h x y
    e2e_screenshot "$shot" || return 1
    box=$(convert "$shot" -fill white -opaque "$title_colour" -fill black +opaque white \
        -morphology Erode Rectangle:101x1 -format "%@" info:)
    read -r w h x y < <(echo "$box" | sed 's/[x+]/ /g')
    [ -n "$y" ] && [ "$w" -gt 500 ] && [ "$h" -ge 10 ] || return 1
    cx=$((x - 50))
    cy=$((y + h))
    title=$h
    width=$((w + 100))
}
# The pointer where it reads (x, y): counted from the window's outer corner,
# the top of its title bar.
point() { xdotool mousemove $((cx + $1)) $((cy - title + $2)); }
wait_area() { e2e_wait_area "$1" $((cx + $2)) $((cy + $3)) "$4" "$5" "$6"; }
# The colours as the game draws them: within 4 of the art (translucency
# would let the background through).
exact_colours() {
    local got
    got=$(e2e_mean "$shot" $((cx + $2)) $((cy + $3)) "$4" "$5")
    e2e_close_to "$got" "$6" 4 || e2e_fail "$1: the compositor shows ($got), the game draws ($6)"
}
sprite_error() {
    e2e_crop "$shot" $((cx + $1)) $((cy + $2)) 32 32 "$E2E_WORK/piece.png"
    convert "$E2E_WORK/piece.png" "$ref" -compose difference -composite "$figure" \
        -compose multiply -composite -separate -evaluate-sequence max \
        -format '%[fx:round(255*maxima)]' info:
}
sprite_at() { e2e_screenshot "$shot" && [ "$(sprite_error "$1" "$2")" -le 8 ]; }

# ---- the path, recorded ---------------------------------------------------------------
recording=$E2E_WORK/wayland.replay
folder=$(e2e_game_folder wayland "800 600 200 32 0" "$game_dir")
e2e_start_game "$game" "$folder" --record "$recording"
e2e_wait_for "$E2E_TIMEOUT" locate_window || e2e_fail "no decorated window on the compositor's screen"
echo "ok: a decorated window, client area at ($cx, $cy) under a $title px title bar"

# The slides pass by clicks or by themselves, whichever comes first.
point 400 560
xdotool click 1 click 1
wait_area "menu frame" 0 100 130 300 "$want_frame"
wait_area "scene 1 preview" 465 93 180 360 "$want_scene1"
# Pointed at again while no frame shows the sprite there: the compositor,
# starting for the first time on this system, can pass on a move late or not
# at all.
e2e_act_until "$E2E_TIMEOUT" "point 250 200 && e2e_nudge_pointer" "sprite_at 250 168" ||
    e2e_fail "no cursor sprite at window (250, 168) (error $(sprite_error 250 168); X pointer: $(xdotool getmouselocation 2>&1))"
echo "ok: the cursor sprite where it is for a window at (0, 0)"
point 300 316
sleep 0.2
xdotool click 1
wait_area "level" 560 20 220 380 "$want_level"
sleep 0.3
e2e_screenshot "$shot"
exact_colours "the level" 560 20 220 380 "$want_level"
echo "ok: slides, menu and level by clicks, the level in the game's own colours"

e2e_crop "$shot" $((cx + 640)) $((cy + 460)) 140 120 "$E2E_WORK/plate.png"
moved_up() {
    e2e_screenshot "$shot" && e2e_crop "$shot" $((cx + 640)) $((cy + 460 - $1)) 140 120 "$E2E_WORK/moved.png" &&
        e2e_same_piece "$E2E_WORK/plate.png" "$E2E_WORK/moved.png"
}
e2e_drag_up $((cx + 785)) $((cy - title + 500)) 100 moved_up || e2e_fail "the plate did not follow its grip 100 px up"
selector() { e2e_screenshot "$shot" && e2e_crop "$shot" $((cx + 747)) $((cy + 390)) 25 90 "$1"; }
selector "$E2E_WORK/selector-0.png"
xdotool click 3
turned() { selector "$E2E_WORK/selector-1.png" && ! e2e_same_piece "$E2E_WORK/selector-0.png" "$E2E_WORK/selector-1.png"; }
e2e_wait_for "$E2E_TIMEOUT" turned || e2e_fail "a right click did not turn the selector"
echo "ok: the panel dragged by its grip, the selector turned"

point 420 260
sleep 0.5
e2e_screenshot "$shot"
e2e_crop "$shot" "$cx" "$cy" 800 600 "$E2E_WORK/real.png"
kill -TERM "$E2E_GAME_PID"
e2e_expect_exit "SIGTERM" 0
[ "$(tail -n 1 "$recording")" = close ] || e2e_fail "the recording doesn't end with the close request"
"$replay" --game "$game_dir" --shot "$E2E_WORK/replayed.png" "$recording" >/dev/null ||
    e2e_fail "tarvel-replay ended with $?"
# The FPS line painted out: it counts the real machine's frames.
for f in real replayed; do
    convert "$E2E_WORK/$f.png" -fill black -draw "rectangle 0 570 200 599" "png:$E2E_WORK/$f-nofps.png"
done
diff=$(compare -metric AE "$E2E_WORK/real-nofps.png" "$E2E_WORK/replayed-nofps.png" null: 2>&1)
[ "$diff" = 0 ] || e2e_fail "the replayed last frame differs from the real one in $diff pixels"
echo "ok: the recording made on Wayland replays to the same last frame"

# ---- moved, then minimised ---------------------------------------------------------------
# Moving the window by its title bar takes the focus from it (weston); the
# click on "Start Game" that brings it back is a click. Minimised, the
# compositor sends the surface no frame callbacks: a swap that waited for one
# would stop the loop, and SIGTERM would go unseen.
recording=$E2E_WORK/minimised.replay
e2e_start_game "$game" "$(e2e_game_folder minimised "800 600 200 32 0" "$game_dir")" --record "$recording"
e2e_wait_for "$E2E_TIMEOUT" locate_window || e2e_fail "moved: no window"
point 400 560
xdotool click 1 click 1
wait_area "moved: menu frame" 0 100 130 300 "$want_frame"
was=$cy
e2e_drag $((cx + 300)) $((cy - title / 2)) $((cy - title / 2 + 20)) $((cy - title / 2 + 40)) \
    $((cy - title / 2 + 60)) $((cy - title / 2 + 80))
moved() { locate_window && [ "$cy" -ge $((was + 60)) ]; }
e2e_wait_for "$E2E_TIMEOUT" moved || e2e_fail "moved: the window didn't follow its title bar"
wait_area "moved: scene 1 preview" 465 93 180 360 "$want_scene1"
point 300 316
sleep 0.2
xdotool click 1
wait_area "moved: the level after one click on the top item" 560 20 220 380 "$want_level"
echo "ok: moved by its title bar, the window takes the next click as a click"
# The title bar's buttons, from its right end: close, maximise, minimise, 32 px each.
xdotool mousemove $((cx + width - 80)) $((cy - title / 2))
sleep 0.2
xdotool click 1
e2e_wait_for "$E2E_TIMEOUT" eval '! locate_window' || e2e_fail "minimised: the window is still shown"
sleep 1 # the game a while without frame callbacks
e2e_term_within minimised 2000
[ "$(tail -n 1 "$recording")" = close ] || e2e_fail "minimised: the recording doesn't end with the close request"
echo "ok: minimised, SIGTERM ends the game within 2 s with 0 and the recording's close"

# ---- fullscreen: SDL scales the game's 800 x 600 to the 1024 x 768 output ---------------
folder=$(e2e_game_folder full "800 600 200 24 1" "$game_dir")
e2e_start_game "$game" "$folder"
scaled() { echo $(($1 * 1024 / 800)) $(($2 * 768 / 600)); }
full_area() {
    local x y w h
    read -r x y < <(scaled "$2" "$3")
    read -r w h < <(scaled "$4" "$5")
    e2e_wait_area "fullscreen: $1" "$x" "$y" "$w" "$h" "$6"
}
xdotool mousemove $(scaled 400 560)
xdotool click 1 click 1
full_area "menu frame" 0 100 130 300 "$want_frame"
full_area "scene 1 preview" 465 93 180 360 "$want_scene1"
xdotool mousemove $(scaled 300 316)
sleep 0.2
xdotool click 1
full_area "level after a click on the top item" 560 20 220 380 "$want_level"
kill -TERM "$E2E_GAME_PID"
e2e_expect_exit "fullscreen, SIGTERM" 0
echo "ok: fullscreen is scaled to the output and the clicks land"

# ---- the message box ------------------------------------------------------------------
# No options.txt: the box. Through zenity it shows; SIGTERM while it is up.
e2e_start_game "$game" "$(e2e_game_folder box - "$game_dir")"
dialog() { pgrep -P "$E2E_GAME_PID" zenity; }
e2e_wait_for "$E2E_TIMEOUT" dialog || e2e_fail "no dialog program for the box"
box=$(dialog)
kill -TERM "$E2E_GAME_PID"
e2e_expect_exit "SIGTERM during the box" 0
for child in $box; do
    kill -0 "$child" 2>/dev/null && e2e_fail "the box's process $child is left"
done
echo "ok: the box through zenity; SIGTERM while it is up: exit 0, no process left"

# Without a dialog program: the line on stderr, and the game plays on (at the
# default 640 x 480), until the close button at the right end of the title
# bar.
E2E_GAME_PATH=$E2E_WORK/no-dialog-program
e2e_start_game "$game" "$(e2e_game_folder nobox - "$game_dir")"
E2E_GAME_PATH=
e2e_wait_for "$E2E_TIMEOUT" locate_window || e2e_fail "no box: no window either"
[ "$width" = 640 ] || e2e_fail "no box: a window $width px wide, wanted 640"
grep -qxF "tarvel: Error: Can't Open Options file, reverting to defaults." "$E2E_GAME_ERR" ||
    e2e_fail "no box: no line on stderr"
xdotool mousemove $((cx + width - title / 2)) $((cy - title / 2))
sleep 0.2
xdotool click 1
e2e_expect_exit "the close button" 0
echo "ok: no dialog program: the line on stderr, the game on, closed by its close button with 0"
