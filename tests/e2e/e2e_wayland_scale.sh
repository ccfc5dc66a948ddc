#!/usr/bin/env bash
# The game on a Wayland output at scale 2 (weston's x11 backend on an Xvfb,
# --scale=2): the window is made with a buffer at the output's scale, so the
# compositor shows the game's pixels as 2 x 2 blocks, sharp, with no option;
# the window is 1600 x 1200 on the screen, and the clicks land where the
# player points. Then fullscreen with --scale fit on the same output: the
# output's own mode, the picture fitted into its 2100 x 1600 pixels between
# black bars, sharp enough to read, and the clicks landing.
set -uo pipefail
tarvel=$1
game_dir=$2
source "$(dirname "$0")/lib.sh"

e2e_require Xvfb xdotool xdpyinfo xwd convert weston
e2e_require_data "$game_dir"
data=$game_dir/Data

want_scene1=$(e2e_art_mean "$data/Menu/scene1.tga" 320 0 180 360)
want_scene3=$(e2e_art_mean "$data/Menu/scene3.tga" 320 0 180 360)
want_level=$(e2e_art_mean "$data/Level1/Scene1/plate003-0.tga" 560 20 220 380)
e2e_cursor_pieces "$data"
shot=$E2E_SHOT

e2e_start_xvfb 2200x1700x24
export XDG_RUNTIME_DIR=$E2E_WORK/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
socket=tarvel-e2e-$$-$RANDOM
printf '[core]\nidle-time=0\n[shell]\npanel-position=none\nbackground-color=0xff204060\n' \
    >"$E2E_WORK/weston.ini"
# 1050 x 800 at scale 2: 2100 x 1600 pixels.
weston --backend=x11-backend.so --socket="$socket" --width=1050 --height=800 --scale=2 \
    --config="$E2E_WORK/weston.ini" >"$E2E_WORK/weston.log" 2>&1 &
E2E_PIDS+=($!)
e2e_wait_for "$E2E_TIMEOUT" test -S "$XDG_RUNTIME_DIR/$socket" ||
    e2e_fail "weston did not start: $(tail -3 "$E2E_WORK/weston.log")"
export WAYLAND_DISPLAY=$socket SDL_VIDEODRIVER=wayland
unset XCLOSE
game=$E2E_WORK/wayland-only
printf '#!/bin/sh\nunset DISPLAY\nexec "%s" "$@"\n' "$(realpath "$tarvel")" >"$game"
chmod +x "$game"
xdotool mousemove 0 0

# The window's title bar: the one row of long runs of its title colour. Sets
# the client area's corner (cx, cy) on the screen, the bar's height and the
# window's width, in screen pixels.
title_colour="#080706"
locate_window() {
    local box w h x y
    e2e_screenshot "$shot" || return 1
    box=$(convert "$shot" -fill white -opaque "$title_colour" -fill black +opaque white \
        -morphology Erode Rectangle:201x1 -format "%@" info:)
    read -r w h x y < <(echo "$box" | sed 's/[x+]/ /g')
    [ -n "$y" ] && [ "$w" -gt 1000 ] && [ "$h" -ge 20 ] || return 1
    cx=$((x - 100))
    cy=$((y + h))
    title=$h
    width=$((w + 200))
}
# Game pixel (x, y) of the picture on the screen: two screen pixels a game
# pixel. The pointer the game reads counts from the window's outer corner,
# 24 window units (48 pixels) of title bar above the client area.
# weston's X11 backend can drop a motion that arrives as the pointer enters
# its window, so each point is moved again, with a nudge, until the screen
# shows what it does.
point() { xdotool mousemove $((cx + 2 * $1)) $((cy + 2 * ($2 - 24))) && e2e_nudge_pointer; }
wait_area() { e2e_wait_area "$1" $((cx + 2 * $2)) $((cy + 2 * $3)) $((2 * $4)) $((2 * $5)) "$6"; }
# The area of game pixels is near the colour: one screenshot.
area_near() {
    e2e_screenshot "$shot" &&
        e2e_close_to "$(e2e_mean "$shot" $((cx + 2 * $1)) $((cy + 2 * $2)) $((2 * $3)) $((2 * $4)))" "$5"
}
sprite_error() {
    e2e_crop "$shot" $((cx + 2 * $1)) $((cy + 2 * ($2 - 32))) 64 64 "$E2E_WORK/piece.png"
    convert "$E2E_WORK/piece.png" -sample 50% "$E2E_WORK/picture.png" -compose difference \
        -composite "$E2E_WORK/figure.png" -compose multiply -composite -separate \
        -evaluate-sequence max -format '%[fx:round(255*maxima)]' info:
}

folder=$(e2e_game_folder wayland "800 600 200 24 0" "$game_dir")
e2e_start_game "$game" "$folder"
e2e_wait_for "$E2E_TIMEOUT" locate_window || e2e_fail "no window with a title bar on the output"
[ "$width" -ge 1590 ] && [ "$width" -le 1610 ] ||
    e2e_fail "the window is $width pixels wide on a scale 2 output, wanted 1600"
wait_area "scene 1 preview" 465 93 180 360 "$want_scene1"
echo "ok: on a scale 2 output the window is 1600 pixels wide, the picture filling it"
# A sharp picture: the sprite's every game pixel a 2 x 2 block of its own
# colour (a compositor's scaling of a scale 1 buffer would blend them).
e2e_act_until "$E2E_TIMEOUT" "point 250 200" \
    'e2e_screenshot "$shot" && [ "$(sprite_error 250 200)" -le 8 ]' ||
    e2e_fail "no sharp 2 x 2 cursor sprite (error $(sprite_error 250 200); X pointer: $(xdotool getmouselocation 2>&1))"
echo "ok: the picture is sharp, each game pixel a 2 x 2 block"
e2e_act_until "$E2E_TIMEOUT" "point 300 356" "area_near 465 93 180 360 '$want_scene3'" ||
    e2e_fail "scene 3 preview (item 3 hovered): not shown, wanted about ($want_scene3)"
point 300 316
sleep 0.2
e2e_press
wait_area "the level after a click on the top item" 560 20 220 380 "$want_level"
echo "ok: the items hover and start where the player points"
e2e_term_within "the game at scale 2" 5000
[ -s "$E2E_GAME_ERR" ] && e2e_fail "stderr not empty: $(cat "$E2E_GAME_ERR")"
echo "ok: ended by SIGTERM with 0, nothing on stderr"

# Fullscreen on the scale 2 output with --scale fit: weston's output window
# (2100 x 1600 pixels at the Xvfb's corner) is the screen. 800 x 600 fitted
# into it is 2100 x 1575, 2.625 pixels a game pixel, from row 12. The
# fullscreen window's corner is the desktop's, so the game's pointer counts
# from the picture's corner, in game pixels.
folder=$(e2e_game_folder wayland-full "800 600 200 24 1" "$game_dir")
e2e_start_game "$game" "$folder" --scale fit
fpoint() {
    xdotool mousemove $((($1 * 2625 + 500) / 1000)) $((12 + ($2 * 2625 + 500) / 1000)) &&
        e2e_nudge_pointer
}
farea_near() {
    e2e_screenshot "$shot" && e2e_close_to "$(e2e_mean "$shot" $(($1 * 2625 / 1000)) \
        $((12 + $2 * 2625 / 1000)) $(($3 * 2625 / 1000)) $(($4 * 2625 / 1000)))" "$5"
}
farea() {
    e2e_wait_area "$1" $(($2 * 2625 / 1000)) $((12 + $3 * 2625 / 1000)) $(($4 * 2625 / 1000)) \
        $(($5 * 2625 / 1000)) "$6"
}
e2e_act_until "$E2E_TIMEOUT" "fpoint 300 356" "farea_near 465 93 180 360 '$want_scene3'" ||
    e2e_fail "fullscreen: scene 3 preview (item 3 hovered): not shown, wanted about ($want_scene3)"
e2e_screenshot "$shot"
for bar in "1000 0" "1000 11" "1000 1588" "1000 1599"; do
    [ "$(e2e_pixel "$shot" $bar)" = "0 0 0" ] || e2e_fail "fullscreen: ($bar) is $(e2e_pixel "$shot" $bar), not the black bar"
done
[ "$(e2e_pixel "$shot" 1000 13)" != "0 0 0" ] && [ "$(e2e_pixel "$shot" 1000 1586)" != "0 0 0" ] ||
    e2e_fail "fullscreen: the picture doesn't reach rows 13 and 1586"
echo "ok: fullscreen with --scale fit fills the scale 2 output's 2100 pixels, black bars of 12 rows"
fpoint 300 316
sleep 0.2
e2e_press
farea "fullscreen: the level after a click on the top item" 560 20 220 380 "$want_level"
echo "ok: fullscreen at a fitted scale, the items hover and start where the player points"
e2e_term_within "the fullscreen game at scale 2" 5000
[ -s "$E2E_GAME_ERR" ] && e2e_fail "fullscreen: stderr not empty: $(cat "$E2E_GAME_ERR")"
echo "ok: the fullscreen game ended by SIGTERM with 0, nothing on stderr"
