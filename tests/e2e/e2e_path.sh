#!/usr/bin/env bash
# The whole path as a user plays it: the real binary under Xvfb, driven with
# xdotool only (real pointer motion, real button presses), checked on
# screenshots of the real screen against the game's own art:
#   logo, click, title, click, static, items; hover turns item 3 yellow and
#   shows scene 3; a click on the top item opens the level with its background
#   and the panel at its start place; the drag handle moves the panel; the side
#   bar collapses and expands it; a cursor button changes the cursor sprite;
#   right clicks cycle the selector; the close request ends the game with 0.
# Then fullscreen at the screen's own size, and at a size the screen lacks
# (the "Display Mode Not Compatible" box, then exit 0).
set -uo pipefail
tarvel=$1
game_dir=$2
source "$(dirname "$0")/lib.sh"

e2e_require Xvfb xdotool xwininfo xdpyinfo xwd convert
e2e_require_data "$game_dir"
data=$game_dir/Data

# ---- reference pictures from the art ---------------------------------------

# Screen areas (desktop coordinates, y down; the 800 x 600 window is at 0, 0).
# The slides: a band across the middle, clear of the HUD text and the cursor.
want_logo=$(e2e_art_mean "$data/SlideShows/Logo/Logo.tga" 0 60 800 400)
want_title=$(e2e_art_mean "$data/SlideShows/Logo/Title.tga" 0 60 800 400)
# The menu page's frame, left of the preview.
want_frame=$(e2e_art_mean "$data/Menu/menu_background.tga" 0 100 130 300)
# The right part of the preview (the items stand over its left part): the
# preview's top-left is at window (145, 147 + 360), desktop (145, 93).
want_scene1=$(e2e_art_mean "$data/Menu/scene1.tga" 320 0 180 360)
want_scene3=$(e2e_art_mean "$data/Menu/scene3.tga" 320 0 180 360)
# The level background right of the foreground figure and above the panel.
want_level=$(e2e_art_mean "$data/Level1/Scene1/plate003-0.tga" 560 20 220 380)

shot=$E2E_SHOT
# Fraction (0..1) of an area's pixels that are yellow (red and green high,
# blue low), or white.
yellow_share() {
    convert "$1" -crop "${4}x${5}+${2}+${3}" +repage \
        -fx 'r>0.7 && g>0.7 && b<0.45 ? 1 : 0' -format '%[fx:mean]' info:
}
white_share() {
    convert "$1" -crop "${4}x${5}+${2}+${3}" +repage \
        -fx 'r>0.9 && g>0.9 && b>0.9 ? 1 : 0' -format '%[fx:mean]' info:
}

e2e_start_xvfb 800x600x24

# ---- the whole path, windowed ----------------------------------------------------------
folder=$(e2e_game_folder path "800 600 200 24 0" "$game_dir")
e2e_start_game "$tarvel" "$folder"
e2e_wait_window || e2e_fail "no window 'Tarvel v0.1'"
xdotool mousemove 400 560

e2e_wait_area "logo" 0 60 800 400 "$want_logo"
echo "ok: the logo"
# The title and the page's static stay two seconds each: their captures are
# taken in a burst and looked at in order.
e2e_burst_start
e2e_press
e2e_wait_area "title after a click" 0 60 800 400 "$want_title"
echo "ok: the title"
e2e_press
# The page: its frame, and 2 s of static in the preview (dark, sparse white points).
e2e_wait_area "menu frame" 0 100 130 300 "$want_frame"
e2e_burst_stop
points=$(white_share "$shot" 320 93 180 360)
[ "$(awk "BEGIN{print ($points > 0.02)}")" = 1 ] || e2e_fail "no static in the preview ($points white)"
echo "ok: the menu page with static ($points of the preview white points)"
# Then the items and scene 1, no item hovered.
e2e_wait_area "scene 1 preview" 465 93 180 360 "$want_scene1"
echo "ok: scene 1 while no item is hovered"

# Item 3 stands at window (170, 260), 256 x 32: desktop rows 308..340. The hit
# point is the cursor sprite's top-left corner, 32 px above the pointer.
xdotool mousemove 300 356
e2e_wait_area "scene 3 preview over item 3" 465 93 180 360 "$want_scene3"
yellow=$(yellow_share "$shot" 170 308 256 32)
[ "$(awk "BEGIN{print ($yellow > 0.02)}")" = 1 ] ||
    e2e_fail "item 3 is not yellow (yellow share $yellow)"
others=$(yellow_share "$shot" 170 348 256 32)
[ "$(awk "BEGIN{print ($others < 0.005)}")" = 1 ] || e2e_fail "item 4 is yellow too ($others)"
echo "ok: item 3 yellow ($yellow), scene 3 shown"

# The top item (window y 300..332, desktop rows 268..300) starts the level.
xdotool mousemove 300 316
sleep 0.3
e2e_press
e2e_wait_area "level background" 560 20 220 380 "$want_level"
echo "ok: the level"

# The panel at (627, 5.9): desktop rows 445..594 of columns 627..800. Its
# plate is opaque art, so its piece of the screen is the same whatever moves.
e2e_crop "$shot" 640 460 140 120 "$E2E_WORK/plate.png"
panel=$(e2e_mean "$shot" 640 460 140 120)
e2e_close_to "$panel" "$want_level" 20 && e2e_fail "no panel at its start place ($panel)"
echo "ok: the panel at its start place ($panel)"

# Drag by the handle (plate offset 148, 115; desktop 776..794 x 492..511) 100 px up.
moved_up() {
    e2e_screenshot "$shot" && e2e_crop "$shot" 640 $((460 - $1)) 140 120 "$E2E_WORK/moved.png" &&
        e2e_same_piece "$E2E_WORK/plate.png" "$E2E_WORK/moved.png"
}
e2e_drag_up 785 500 100 moved_up ||
    e2e_fail "the plate did not move 100 px up with the drag"
echo "ok: dragged 100 px up"
# Now at window y 105.9: desktop rows 345..494.

# The extension covers x 13..627 while expanded; the side bar at -616 covers
# 11..23. A press where they overlap collapses the panel back to its saved
# place, (627, 5.9), and the extension goes.
e2e_crop "$shot" 100 360 300 100 "$E2E_WORK/extension.png"
xdotool mousemove 18 420
sleep 0.1
e2e_press
sleep 0.2
e2e_screenshot "$shot"
e2e_crop "$shot" 640 460 140 120 "$E2E_WORK/back.png"
e2e_same_piece "$E2E_WORK/plate.png" "$E2E_WORK/back.png" ||
    e2e_fail "the collapse did not return the panel to its saved place"
e2e_crop "$shot" 100 460 300 100 "$E2E_WORK/gone.png"
e2e_same_piece "$E2E_WORK/extension.png" "$E2E_WORK/gone.png" && e2e_fail "the extension is still drawn"
echo "ok: collapsed"

# Collapsed, the side bar is at 615..627: a press there expands again (x 615).
xdotool mousemove 621 520
sleep 0.1
e2e_press
sleep 0.2
e2e_screenshot "$shot"
e2e_crop "$shot" 100 460 300 100 "$E2E_WORK/again.png"
e2e_same_piece "$E2E_WORK/gone.png" "$E2E_WORK/again.png" && e2e_fail "the panel did not expand"
echo "ok: expanded"

# The panel is now at x 615, y 5.9. The cursor sprite over plain background
# before and after pressing cursor button 1 (plate offset 29, 97, 26 x 25:
# the hit point rule puts the pointer at x 645..669, y 505..529).
xdotool mousemove 700 100
sleep 0.3
e2e_screenshot "$shot"
e2e_crop "$shot" 700 68 32 32 "$E2E_WORK/cursor-before.png"
xdotool mousemove 657 517
sleep 0.1
e2e_press
xdotool mousemove 700 100
sleep 0.3
e2e_screenshot "$shot"
e2e_crop "$shot" 700 68 32 32 "$E2E_WORK/cursor-after.png"
e2e_same_piece "$E2E_WORK/cursor-before.png" "$E2E_WORK/cursor-after.png" &&
    e2e_fail "cursor button 1 did not change the cursor picture"
echo "ok: cursor button 1 changes the cursor"

# The selector (plate offset 132, 12, 25 x 94: desktop x 747..772, y 488..582)
# changes with each right press and comes back after five.
e2e_crop "$shot" 747 490 25 90 "$E2E_WORK/selector-0.png"
e2e_press 3
e2e_screenshot "$shot"
e2e_crop "$shot" 747 490 25 90 "$E2E_WORK/selector-1.png"
e2e_same_piece "$E2E_WORK/selector-0.png" "$E2E_WORK/selector-1.png" &&
    e2e_fail "a right press did not turn the selector"
for i in 2 3 4 5; do e2e_press 3; done
sleep 0.2
e2e_screenshot "$shot"
e2e_crop "$shot" 747 490 25 90 "$E2E_WORK/selector-5.png"
e2e_same_piece "$E2E_WORK/selector-0.png" "$E2E_WORK/selector-5.png" ||
    e2e_fail "five right presses did not bring the selector back"
echo "ok: right presses cycle the selector"

e2e_close_game
echo "ok: closed with 0"

# ---- fullscreen ---------------------------------------------------------------------
folder=$(e2e_game_folder full "800 600 200 24 1" "$game_dir")
e2e_start_game "$tarvel" "$folder"
e2e_wait_window || e2e_fail "no fullscreen window"
e2e_wait_area "fullscreen logo" 0 60 800 400 "$want_logo"
e2e_close_game
echo "ok: fullscreen at the screen's size, closed with 0"

folder=$(e2e_game_folder badmode "640 480 200 24 1" "$game_dir")
e2e_start_game "$tarvel" "$folder"
e2e_wait_window Error || e2e_fail "no message box for a mode the screen lacks"
e2e_press_ok
e2e_expect_exit "after 'Display Mode Not Compatible'" 0
echo "ok: 'Display Mode Not Compatible', then exit 0"
