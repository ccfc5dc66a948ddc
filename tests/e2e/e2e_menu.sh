#!/usr/bin/env bash
# The real binary under Xvfb, driven by xdotool: the logo slide shows, a click
# brings the title, a click the menu page with its static, then the items over
# scene 1; the pointer over the third item turns it yellow and shows scene 3.
# Each screen is checked on screenshots against the art it must show.
set -uo pipefail
tarvel=$1
game_dir=$2
source "$(dirname "$0")/lib.sh"

e2e_require Xvfb xdotool xwininfo xdpyinfo xwd convert awk
e2e_require_data "$game_dir"
data=$game_dir/Data
for art in SlideShows/Logo/Logo.tga SlideShows/Logo/Title.tga Menu/menu_background.tga \
    Menu/scene1.tga Menu/scene3.tga Menu/text.tga Menu/textMask.tga; do
    [ -f "$data/$art" ] || e2e_skip "no Data/$art"
done


# The references, upright: each picture's top-left texels are what the game
# shows (the slides and the background 800 x 600 from the window's top-left
# corner, the scenes 512 x 360 from desktop (145, 93)).
ref() {
    e2e_tga_png "$data/$1" "$E2E_WORK/$3-whole.png" &&
        convert "$E2E_WORK/$3-whole.png" -crop "$2+0+0" +repage "png:$E2E_WORK/$3.png" ||
        e2e_fail "cannot read $1"
}
ref SlideShows/Logo/Logo.tga 800x600 logo
ref SlideShows/Logo/Title.tga 800x600 title
ref Menu/menu_background.tga 800x600 background
ref Menu/scene1.tga 512x360 scene1
ref Menu/scene3.tga 512x360 scene3

shot=$E2E_WORK/shot.png
# Mean difference (0..255) between the screen's W x H piece at (X, Y) and the
# reference's at (RX, RY).
region_error() {
    local x=$1 y=$2 w=$3 h=$4 reference=$5 rx=$6 ry=$7
    convert \( "$shot" -crop "${w}x${h}+${x}+${y}" +repage \) \
        \( "$E2E_WORK/$reference.png" -crop "${w}x${h}+${rx}+${ry}" +repage \) \
        -compose difference -composite -colorspace gray -format '%[fx:round(255*mean)]' info:
}
# Pixels of the screen's W x H piece at (X, Y) whose r, g, b pass an awk test.
count_pixels() {
    convert "$shot" -crop "${3}x${4}+${1}+${2}" +repage -depth 8 txt:- |
        awk -F'[(),]+' -v test="$5" 'NR > 1 {
            r = $3; g = $4; b = $5
            if (test == "white" && r >= 250 && g >= 250 && b >= 250) n++
            if (test == "light" && r > 200 && g > 200 && b > 200) n++
            if (test == "yellow" && r > 200 && g > 200 && b < 90) n++
        } END { print n + 0 }'
}

# The checked pieces keep clear of the HUD (bottom left) and of the cursor
# sprite (32 x 32 above and right of the pointer).
logo_shown() { e2e_screenshot "$shot" && [ "$(region_error 200 100 400 300 logo 200 100)" -le 6 ]; }
# The title and the static stay two seconds each: they are looked for in a
# burst of captures started before the click, in order.
title_captured() { e2e_burst_next "$shot" && [ "$(region_error 200 100 400 300 title 200 100)" -le 6 ]; }
# Static: the background round the preview area and white points inside it
# (right of the items: desktop 440..650 x 100..445).
static_captured() {
    e2e_burst_next "$shot" && [ "$(region_error 670 460 120 80 background 670 460)" -le 6 ] &&
        [ "$(count_pixels 440 100 210 345 white)" -gt 1000 ]
}
# Scene k in the preview's right part, with no static.
scene_shown() {
    e2e_screenshot "$shot" && [ "$(region_error 440 100 210 345 "scene$1" 295 7)" -le 6 ] &&
        [ "$(count_pixels 440 100 210 345 white)" -lt 200 ]
}
# Item k spans desktop x 170..426, y 600 - y_k - 32 .. 600 - y_k with
# y_k = 300 - 40 (k - 2); its text is white, or yellow while it is hovered.
item_top() { echo $((600 - (300 - 40 * ($1 - 2)) - 32)); }
item_pixels() { count_pixels 170 "$(item_top "$1")" 230 32 "$2"; }
items_white() {
    local k
    for k in 2 3 4 5; do
        [ "$(item_pixels $k light)" -gt 40 ] && [ "$(item_pixels $k yellow)" -lt 5 ] || return 1
    done
}
item3_yellow() {
    [ "$(item_pixels 3 yellow)" -gt 40 ] && [ "$(item_pixels 3 light)" -lt 5 ] &&
        [ "$(item_pixels 4 light)" -gt 40 ] && [ "$(item_pixels 2 light)" -gt 40 ]
}

# A press the game's once-per-turn snapshot cannot miss: down, held for a
# tenth of a second, up.
click() {
    xdotool mousedown 1
    sleep 0.1
    xdotool mouseup 1
}

e2e_start_xvfb 800x600x24
folder=$(e2e_game_folder menu "800 600 200 24 0" "$game_dir")
e2e_start_game "$tarvel" "$folder"
e2e_wait_window || e2e_fail "no window 'Tarvel v0.1'"
# Inside the window (button events go to the window under the pointer), in the
# top-right corner, clear of every checked piece.
e2e_move_pointer 780 40

# The logo lasts 2 s: look for it often.
e2e_wait_for "$E2E_TIMEOUT" logo_shown || e2e_fail "no logo slide (error $(region_error 200 100 400 300 logo 200 100))"
echo "ok: the logo slide"
e2e_burst_start
click
e2e_wait_for "$E2E_TIMEOUT" title_captured || e2e_fail "no title slide after a click (error $(region_error 200 100 400 300 title 200 100))"
echo "ok: a click shows the title slide"
click
e2e_wait_for "$E2E_TIMEOUT" static_captured || e2e_fail "no static on the menu page after a second click"
e2e_burst_stop
echo "ok: a click opens the menu page with static"
e2e_wait_for "$E2E_TIMEOUT" eval 'scene_shown 1 && items_white' ||
    e2e_fail "no items over scene 1 after the static (error $(region_error 440 100 210 345 scene1 295 7))"
echo "ok: the items over scene 1"

# The hit point is the sprite's top-left corner, 32 above the pointer: item 3
# (window y 260..292) is hit for 340 < y < 372.
e2e_move_pointer 400 356
e2e_wait_for "$E2E_TIMEOUT" eval 'scene_shown 3 && item3_yellow' ||
    e2e_fail "item 3 not yellow over scene 3 (error $(region_error 440 100 210 345 scene3 295 7), yellow $(item_pixels 3 yellow))"
echo "ok: the pointer on item 3 turns it yellow and shows scene 3"

e2e_close_game
echo "ok: closed with 0"
