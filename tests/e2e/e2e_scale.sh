#!/usr/bin/env bash
# The game shown at a scale, its pointer mapped back to the game's pixels: the
# real binary under Xvfb with real pointer input.
#   --scale 2 on 2000 x 1500: a 1600 x 1200 window, the logo filling it, the
#     cursor sprite at twice its place, the menu's items hovered and started
#     at twice theirs, and the recording made there replayed pixel for pixel
#     at 800 x 600, and at 1600 x 1200 with tarvel-replay --scale 2.
#   Xft.dpi: 192 on the root window (xrdb -merge): the same window with no
#     option; 384 on that screen: scale 2 again, with a line. TARVEL_SCALE
#     and GDK_SCALE; the values refused.
#   --scale fit with a fullscreen options.txt on 1920 x 1080: no mode switch
#     and no box, the picture 1440 x 1080 centred, the clicks landing.
#   A fit window resized (xdotool's ConfigureWindow, what a window manager
#     does): the picture letterboxed in it and the pointer following.
#   Fullscreen without --scale on a display without 800 x 600: the box, and a
#     line naming --scale fit.
set -uo pipefail
tarvel=$1
game_dir=$2
replay=$(dirname "$(realpath "$tarvel")")/tarvel-replay
source "$(dirname "$0")/lib.sh"

e2e_require Xvfb xdotool xwininfo xdpyinfo xwd convert compare xrdb xrandr
e2e_require_data "$game_dir"
[ -x "$replay" ] || e2e_fail "no tarvel-replay beside $tarvel"
data=$game_dir/Data

want_logo=$(e2e_art_mean "$data/SlideShows/Logo/Logo.tga" 200 100 400 300)
want_title=$(e2e_art_mean "$data/SlideShows/Logo/Title.tga" 0 60 800 400)
want_frame=$(e2e_art_mean "$data/Menu/menu_background.tga" 0 100 130 300)
want_scene1=$(e2e_art_mean "$data/Menu/scene1.tga" 320 0 180 360)
want_scene3=$(e2e_art_mean "$data/Menu/scene3.tga" 320 0 180 360)
want_level=$(e2e_art_mean "$data/Level1/Scene1/plate003-0.tga" 560 20 220 380)

# The picture's place on the screen: game pixel (x, y) is screen
# (OX + x * NUM / DEN, OY + y * NUM / DEN).
OX=0 OY=0 NUM=1 DEN=1
sx() { echo $((OX + $1 * NUM / DEN)); }
sy() { echo $((OY + $1 * NUM / DEN)); }
sl() { echo $(($1 * NUM / DEN)); }
# e2e_wait_area for the game's piece (X, Y, W, H), where the picture shows it.
wait_game_area() {
    e2e_wait_area "$1" "$(sx "$2")" "$(sy "$3")" "$(sl "$4")" "$(sl "$5")" "$6"
}
# The pointer at game pixel (X, Y).
point_game() { e2e_move_pointer "$(sx "$1")" "$(sy "$2")"; }

# The slides pass by themselves (2 s each): a burst started before the game
# catches the logo, then the menu's items over scene 1 stay.
start_with_burst() {
    e2e_burst_start
    e2e_start_game "$tarvel" "$@"
    e2e_wait_window || e2e_fail "$*: no window 'Tarvel v0.1'"
}
until_menu() {
    wait_game_area "logo" 200 100 400 300 "$want_logo"
    e2e_burst_stop
    wait_game_area "scene 1 preview" 465 93 180 360 "$want_scene1"
}
# Item 3 hovered, then the top item pressed: the level.
into_level() {
    point_game 300 356 # item 3
    wait_game_area "scene 3 preview (item 3 hovered)" 465 93 180 360 "$want_scene3"
    point_game 300 316 # the top item starts the level
    sleep 0.3
    e2e_press
    wait_game_area "level" 560 20 220 380 "$want_level"
}
window_is() {
    local geometry
    geometry=$(e2e_geometry "Tarvel v0.1")
    [ "$geometry" = "$1" ] || e2e_fail "$2: the window is at '$geometry', wanted '$1'"
}
# The FPS line painted out.
without_fps() {
    convert "$1" -fill black -draw "rectangle 0 570 200 599" "png:$2"
}

# ---- --scale 2 -------------------------------------------------------------------------
# -noreset: the root window keeps the resources xrdb sets after xrdb leaves.
e2e_start_xvfb 2000x1500x24 -noreset
folder=$(e2e_game_folder scale "800 600 200 24 0" "$game_dir")
recording=$E2E_WORK/scale2.replay
OX=0 OY=0 NUM=2 DEN=1
point_game 780 40
start_with_burst "$folder" --scale 2 --record "$recording"
window_is "0 0 1600 1200" "--scale 2"
wait_game_area "logo over the whole window" 0 0 800 600 \
    "$(e2e_art_mean "$data/SlideShows/Logo/Logo.tga" 0 0 800 600)"
until_menu
echo "ok: --scale 2 makes a 1600 x 1200 window and the logo fills it"

# The cursor sprite: 32 x 32 game pixels above and right of the pointer's
# game pixel, 64 x 64 on the screen.
e2e_cursor_pieces "$data"
sprite_error() {
    e2e_crop "$E2E_SHOT" "$(sx "$1")" "$(sy $(($2 - 32)))" 64 64 "$E2E_WORK/piece.png"
    convert "$E2E_WORK/piece.png" -sample 50% "$E2E_WORK/picture.png" -compose difference \
        -composite "$E2E_WORK/figure.png" -compose multiply -composite -separate \
        -evaluate-sequence max -format '%[fx:round(255*maxima)]' info:
}
point_game 250 200
e2e_wait_for "$E2E_TIMEOUT" eval 'e2e_screenshot "$E2E_SHOT" && [ "$(sprite_error 250 200)" -le 8 ]' ||
    e2e_fail "--scale 2: no cursor sprite at screen (500, 336) (error $(sprite_error 250 200))"
echo "ok: the cursor sprite sits at twice the pointer's game pixel, twice its size"

into_level
echo "ok: at scale 2 the items hover and start at twice their places"
point_game 420 260
sleep 0.5
e2e_screenshot "$E2E_WORK/scale2-real.png"
e2e_close_game
[ -s "$E2E_GAME_ERR" ] && e2e_fail "--scale 2: stderr not empty"
grep -q '^# shown at scale 2' "$recording" || e2e_fail "the recording doesn't note its scale"
"$replay" --game "$game_dir" --shot "$E2E_WORK/scale2-replayed.png" "$recording" >/dev/null ||
    e2e_fail "the scale 2 recording doesn't replay"
convert "$E2E_WORK/scale2-real.png" -crop 1600x1200+0+0 +repage -sample 50% "png:$E2E_WORK/half.png"
without_fps "$E2E_WORK/half.png" "$E2E_WORK/a.png"
without_fps "$E2E_WORK/scale2-replayed.png" "$E2E_WORK/b.png"
diff=$(compare -metric AE "$E2E_WORK/a.png" "$E2E_WORK/b.png" null: 2>&1)
[ "$diff" = 0 ] || e2e_fail "the replayed frame differs from the scale 2 window's in $diff pixels"
echo "ok: the recording made at scale 2 replays pixel for pixel at 800 x 600"
"$replay" --game "$game_dir" --scale 2 --shot "$E2E_WORK/scale2-replayed-large.png" "$recording" \
    >/dev/null || e2e_fail "tarvel-replay --scale 2 failed"
convert "$E2E_WORK/scale2-real.png" -crop 1600x1200+0+0 +repage -fill black \
    -draw "rectangle 0 1140 400 1199" "png:$E2E_WORK/a.png"
convert "$E2E_WORK/scale2-replayed-large.png" -fill black -draw "rectangle 0 1140 400 1199" \
    "png:$E2E_WORK/b.png"
diff=$(compare -metric AE "$E2E_WORK/a.png" "$E2E_WORK/b.png" null: 2>&1)
[ "$diff" = 0 ] || e2e_fail "tarvel-replay --scale 2's shot differs from the real window in $diff pixels"
echo "ok: tarvel-replay --scale 2 writes the 1600 x 1200 frame the window showed"

# ---- the desktop's own scale -----------------------------------------------------------
echo "Xft.dpi: 192" | xrdb -nocpp -merge || e2e_fail "xrdb -merge failed"
xrdb -query | grep -q "^Xft.dpi:.192" || e2e_fail "xrdb holds no Xft.dpi: $(xrdb -query)"
start_with_burst "$folder"
window_is "0 0 1600 1200" "Xft.dpi: 192 and no option"
until_menu
e2e_close_game
echo "ok: Xft.dpi: 192 on the root window gives scale 2 with no option"
# A screen too small for the scale: a lower one, with a line.
echo "Xft.dpi: 384" | xrdb -nocpp -merge
e2e_start_game "$tarvel" "$folder"
e2e_wait_window || e2e_fail "Xft.dpi 384: no window"
window_is "0 0 1600 1200" "Xft.dpi: 384 on 2000 x 1500"
e2e_close_game
grep -q "scale 4) is larger than the screen's 2000 x 1500; scale 2$" "$E2E_GAME_ERR" ||
    e2e_fail "scale 4 on 2000 x 1500: no line for the lowered scale: $(cat "$E2E_GAME_ERR")"
echo "ok: a desktop scale too large for the screen is lowered to 2, with a line"
xrdb -remove

# ---- the scale from the environment, and values refused ---------------------------------
for case in "TARVEL_SCALE=2" "GDK_SCALE=2" "TARVEL_SCALE=abc"; do
    export "$case"
    e2e_start_game "$tarvel" "$folder"
    unset "${case%%=*}"
    e2e_wait_window || e2e_fail "$case: no window"
    if [ "$case" = TARVEL_SCALE=abc ]; then
        window_is "0 0 800 600" "$case"
    else
        window_is "0 0 1600 1200" "$case"
    fi
    e2e_close_game
done
[ "$(cat "$E2E_GAME_ERR")" = "tarvel: TARVEL_SCALE=abc is neither 1 to 8 nor fit; the desktop's scale is used" ] ||
    e2e_fail "TARVEL_SCALE=abc: not the one line: $(cat "$E2E_GAME_ERR")"
for value in 0 9 x; do
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$tarvel" --scale "$value" 2>&1 >/dev/null)
    code=$?
    [ $code -eq 2 ] || e2e_fail "--scale $value: exit $code, wanted 2"
    [ "$out" = "tarvel: --scale takes 1 to 8 or fit, not '$value'" ] ||
        e2e_fail "--scale $value: not the one line: $out"
done
echo "ok: TARVEL_SCALE=2 and GDK_SCALE=2 give scale 2; TARVEL_SCALE=abc a line and the default; --scale 0, 9, x a line and 2"

# ---- a fit window resized --------------------------------------------------------------
OX=0 OY=0 NUM=1 DEN=1
start_with_burst "$folder" --scale fit
window_is "0 0 800 600" "--scale fit on a 96-dpi desktop"
until_menu
xdotool search --name "Tarvel v0.1" windowsize 1000 1000
e2e_wait_for "$E2E_TIMEOUT" eval '[ "$(e2e_geometry "Tarvel v0.1")" = "0 0 1000 1000" ]' ||
    e2e_fail "the fit window was not resized"
OX=0 OY=125 NUM=5 DEN=4
wait_game_area "scene 1 preview in the resized window" 465 93 180 360 "$want_scene1"
into_level
[ "$(e2e_mean "$E2E_SHOT" 0 0 1000 120)" = "0 0 0" ] || e2e_fail "no black bar above the picture"
[ "$(e2e_mean "$E2E_SHOT" 0 880 1000 120)" = "0 0 0" ] || e2e_fail "no black bar below the picture"
# Down to nothing and back: play goes on.
xdotool search --name "Tarvel v0.1" windowsize 1 1
sleep 0.5
xdotool search --name "Tarvel v0.1" windowsize 1000 1000
wait_game_area "level after a 1 x 1 window" 560 20 220 380 "$want_level"
e2e_close_game
echo "ok: a fit window resized to 1000 x 1000 letterboxes the picture and the clicks land; 1 x 1 is survived"

# ---- fullscreen at --scale fit ---------------------------------------------------------
kill "${E2E_PIDS[0]}" 2>/dev/null
wait "${E2E_PIDS[0]}" 2>/dev/null
e2e_start_xvfb 1920x1080x24
mode_before=$(xrandr | grep '\*')
fullscreen=$(e2e_game_folder full "800 600 200 24 1" "$game_dir")
OX=240 OY=0 NUM=9 DEN=5
start_with_burst "$fullscreen" --scale fit
window_is "0 0 1920 1080" "fullscreen --scale fit"
[ "$(xrandr | grep '\*')" = "$mode_before" ] || e2e_fail "the display mode changed"
until_menu
into_level
[ "$(e2e_mean "$E2E_SHOT" 0 0 235 1080)" = "0 0 0" ] || e2e_fail "no black bar left of the picture"
[ "$(e2e_mean "$E2E_SHOT" 1685 0 235 1080)" = "0 0 0" ] || e2e_fail "no black bar right of the picture"
[ "$(xrandr | grep '\*')" = "$mode_before" ] || e2e_fail "the display mode changed"
e2e_close_game
[ -s "$E2E_GAME_ERR" ] && e2e_fail "fullscreen --scale fit: stderr not empty (a box?)"
echo "ok: fullscreen at --scale fit keeps the display's mode, shows 1440 x 1080 centred, and the clicks land"

# ---- fullscreen without a scale, on a display without the game's mode -----------------
xrandr | grep -q ' 800x600 ' && e2e_skip "this Xvfb offers 800 x 600: no refused mode to check"
e2e_start_game "$tarvel" "$fullscreen"
e2e_press_ok
e2e_expect_exit "fullscreen without a scale" 0
grep -qx "tarvel: the display has no 800 x 600 mode; --scale fit plays fullscreen in the desktop's own mode" \
    "$E2E_GAME_ERR" || e2e_fail "no line naming --scale fit: $(cat "$E2E_GAME_ERR")"
echo "ok: without a scale, a display without the mode shows its box, and a line names --scale fit"
