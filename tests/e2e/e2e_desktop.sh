#!/usr/bin/env bash
# The game on a desktop as a player has it: a real stacking window manager
# (openbox) frames the window and puts it in the middle of a 1920 x 1080
# screen, and the window is moved later. The game counts the cursor from the
# window's outer top-left corner, so everything sits where it sits for a
# window at (0, 0), relative to the window:
#   - zero-length clicks (xdotool click) on the slides (which also pass by
#     themselves, so they prove nothing there) and on the menu's top item,
#     which only a click that is seen can start;
#   - the cursor sprite, drawn where the pointer reads;
#   - after a move: the panel dragged by its grip, folded by its side bar,
#     a cursor button pressed;
#   - a right click made while the game is stopped (SIGSTOP, click, SIGCONT)
#     turns the selector exactly once; then the close request ends it with 0.
# Pointer positions below are the ones e2e_path uses for a window at (0, 0)
# on a screen with no window manager, counted from the window's outer corner;
# screen areas are counted from the client area's corner.
set -uo pipefail
tarvel=$1
game_dir=$2
source "$(dirname "$0")/lib.sh"

e2e_require Xvfb xdotool xwininfo xdpyinfo xprop xwd convert compare openbox
e2e_require_data "$game_dir"
data=$game_dir/Data
for art in mouse.tga mouseMask.tga; do
    [ -f "$data/Mouse/$art" ] || e2e_skip "no Data/Mouse/$art"
done

want_frame=$(e2e_art_mean "$data/Menu/menu_background.tga" 0 100 130 300)
want_scene1=$(e2e_art_mean "$data/Menu/scene1.tga" 320 0 180 360)
want_level=$(e2e_art_mean "$data/Level1/Scene1/plate003-0.tga" 560 20 220 380)

# The cursor picture the game starts with (the strip's rightmost) and the
# pixels where its mask is solid, where the screen must show it exactly.
e2e_cursor_pieces "$data"
ref=$E2E_WORK/picture.png
figure=$E2E_WORK/figure.png

shot=$E2E_SHOT

e2e_start_xvfb 1920x1080x24
# Openbox with its own defaults (a config folder of the test's, so no user's
# settings count) and one rule: the game's window goes to the middle of the
# screen, as many desktops place a new window, whatever position it asks for.
mkdir -p "$E2E_WORK/config/openbox"
sed 's|<applications>|<applications><application title="Tarvel v0.1"><position force="yes"><x>center</x><y>center</y></position></application>|' \
    /etc/xdg/openbox/rc.xml >"$E2E_WORK/config/openbox/rc.xml"
# Openbox names itself on the root window before it takes requests: a window
# mapped in between (a fresh system's first start builds the font cache there)
# is never framed. It runs its --startup command once it manages windows.
XDG_CONFIG_HOME=$E2E_WORK/config openbox --sm-disable --startup "touch $E2E_WORK/wm-ready" \
    >/dev/null 2>&1 &
E2E_PIDS+=($!)
wm_running() {
    [ -e "$E2E_WORK/wm-ready" ] && xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"
}
e2e_wait_for "$E2E_TIMEOUT" wm_running || e2e_fail "openbox did not start"

folder=$(e2e_game_folder desktop "800 600 200 24 0" "$game_dir")
e2e_start_game "$tarvel" "$folder"
e2e_wait_window || e2e_fail "no window 'Tarvel v0.1'"
framed() { xprop -name "Tarvel v0.1" _NET_FRAME_EXTENTS | grep -q =; }
e2e_wait_for "$E2E_TIMEOUT" framed || e2e_fail "the window manager did not frame the window"

# The client area's corner (cx, cy) and the frame's outer corner (ox, oy).
place() {
    local w h left top
    read -r cx cy w h < <(e2e_geometry "Tarvel v0.1")
    read -r left _ top _ < <(xprop -name "Tarvel v0.1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    ox=$((cx - left))
    oy=$((cy - top))
    [ "$w $h" = "800 600" ] || e2e_fail "window ${w}x$h, wanted 800x600"
}
# The pointer at (x, y) counted from the outer corner.
point() { xdotool mousemove $((ox + $1)) $((oy + $2)); }
# A screen area counted from the client area's corner.
wait_area() { e2e_wait_area "$1" $((cx + $2)) $((cy + $3)) "$4" "$5" "$6"; }
crop() { e2e_crop "$shot" $((cx + $1)) $((cy + $2)) "$3" "$4" "$5"; }

# Largest difference (0..255) between the screen and the cursor picture over
# its solid pixels, for the sprite's top-left corner at client (x, y).
sprite_error() {
    crop "$1" "$2" 32 32 "$E2E_WORK/piece.png"
    convert "$E2E_WORK/piece.png" "$ref" -compose difference -composite "$figure" \
        -compose multiply -composite -separate -evaluate-sequence max \
        -format '%[fx:round(255*maxima)]' info:
}
# Points at (x, y + 32) counted from the outer corner until a screenshot
# shows the sprite's corner at client (x, y); the pointer is put there again
# while none does (a move the game didn't see yet).
point_until_sprite() {
    e2e_act_until "$E2E_TIMEOUT" "point $1 $(($2 + 32)) && e2e_nudge_pointer" \
        "e2e_screenshot '$shot' && [ \"\$(sprite_error $1 $2)\" -le 8 ]"
}

place
[ "$ox" -ge 100 ] && [ "$oy" -ge 100 ] || e2e_fail "the window is at ($ox, $oy), not placed by the window manager"
echo "ok: openbox placed the window at ($ox, $oy), client area at ($cx, $cy)"

point 400 560
xdotool click 1 click 1
wait_area "menu frame" 0 100 130 300 "$want_frame"
wait_area "the items, scene 1" 465 93 180 360 "$want_scene1"

# The pointer reading (250, 200) draws the sprite's top-left corner at window
# (250, 168), as for a window at (0, 0).
point_until_sprite 250 168 || e2e_fail "no cursor sprite at window (250, 168) (error $(sprite_error 250 168))"
echo "ok: the cursor sprite where it is for a window at (0, 0)"
point 300 316
sleep 0.2
xdotool click 1
wait_area "level after a zero-length click on the top item" 560 20 220 380 "$want_level"
echo "ok: a zero-length click on the top item started the level"

# The player moves the window.
wid=$(xdotool search --name "^Tarvel v0.1$" | head -1)
[ -n "$wid" ] || e2e_fail "no window id"
before="$ox $oy"
xdotool windowmove "$wid" 200 150
moved() {
    place
    [ "$ox $oy" != "$before" ]
}
e2e_wait_for "$E2E_TIMEOUT" moved || e2e_fail "the window did not move"
place
echo "ok: moved to ($ox, $oy)"
point_until_sprite 250 168 || e2e_fail "after the move: no sprite at window (250, 168)"
echo "ok: after the move the sprite is where it is for a window at (0, 0)"

e2e_screenshot "$shot"
crop 640 460 140 120 "$E2E_WORK/plate.png"
# The grip at (785, 500), 100 px up.
moved_up() {
    e2e_screenshot "$shot" && crop 640 $((460 - $1)) 140 120 "$E2E_WORK/moved.png" &&
        e2e_same_piece "$E2E_WORK/plate.png" "$E2E_WORK/moved.png"
}
e2e_drag_up $((ox + 785)) $((oy + 500)) 100 moved_up || e2e_fail "the plate did not follow its grip 100 px up"
echo "ok: the panel dragged by its grip"

# Folded by a press where the extension and the side bar overlap: back at its
# saved place.
point 18 420
sleep 0.2
xdotool click 1
folded() {
    e2e_screenshot "$shot" && crop 640 460 140 120 "$E2E_WORK/back.png" &&
        e2e_same_piece "$E2E_WORK/plate.png" "$E2E_WORK/back.png"
}
e2e_wait_for "$E2E_TIMEOUT" folded || e2e_fail "the press on the side bar did not fold the panel"
echo "ok: folded"
crop 100 460 300 100 "$E2E_WORK/folded.png"
point 621 520
sleep 0.2
xdotool click 1
unfolded() {
    e2e_screenshot "$shot" && crop 100 460 300 100 "$E2E_WORK/open.png" &&
        ! e2e_same_piece "$E2E_WORK/folded.png" "$E2E_WORK/open.png"
}
e2e_wait_for "$E2E_TIMEOUT" unfolded || e2e_fail "the panel did not unfold"

# Cursor button 1 (the pointer at 657, 517) changes the sprite's picture.
point 700 100
sleep 0.3
e2e_screenshot "$shot"
crop 700 68 32 32 "$E2E_WORK/cursor-before.png"
point 657 517
sleep 0.2
xdotool click 1
point 700 100
changed_cursor() {
    e2e_screenshot "$shot" && crop 700 68 32 32 "$E2E_WORK/cursor-after.png" &&
        ! e2e_same_piece "$E2E_WORK/cursor-before.png" "$E2E_WORK/cursor-after.png"
}
e2e_wait_for "$E2E_TIMEOUT" changed_cursor || e2e_fail "cursor button 1 did not change the cursor"
echo "ok: a zero-length click on cursor button 1 changed the cursor"

# The selector turns once a right click. One made while the game is stopped
# counts once: with four more the selector is back where it started.
selector() { e2e_screenshot "$shot" && crop 747 490 25 90 "$1"; }
turned_from() { selector "$E2E_WORK/selector-now.png" && ! e2e_same_piece "$1" "$E2E_WORK/selector-now.png"; }
selector "$E2E_WORK/selector-start.png"
kill -STOP "$E2E_GAME_PID"
xdotool click 3
kill -CONT "$E2E_GAME_PID"
e2e_wait_for "$E2E_TIMEOUT" turned_from "$E2E_WORK/selector-start.png" ||
    e2e_fail "a right click while the game was stopped was not seen"
for i in 1 2 3 4; do
    cp "$E2E_WORK/selector-now.png" "$E2E_WORK/selector-last.png"
    xdotool click 3
    e2e_wait_for "$E2E_TIMEOUT" turned_from "$E2E_WORK/selector-last.png" ||
        e2e_fail "right click $i after the stop did not turn the selector"
done
sleep 0.3
selector "$E2E_WORK/selector-end.png"
e2e_same_piece "$E2E_WORK/selector-start.png" "$E2E_WORK/selector-end.png" ||
    e2e_fail "the click made while the game was stopped counted more than once"
echo "ok: a click while the game was stopped counted once"

# Minimised (openbox unmaps the window): the loop turns on and sees SIGTERM.
xdotool windowminimize "$(xdotool search --name '^Tarvel v0.1$' | head -1)"
e2e_wait_for "$E2E_TIMEOUT" eval "xwininfo -name 'Tarvel v0.1' | grep -q IsUnMapped" ||
    e2e_fail "minimised: the window is still mapped"
sleep 1 # the game a while minimised
e2e_term_within minimised 2000
echo "ok: minimised, SIGTERM ends the game within 2 s with 0"
