#!/usr/bin/env bash
# Start-up failures of the real binary under Xvfb (an 800 x 600 screen), each
# with its message box found by name ("Error"), dismissed with a real click on
# its OK button, and what follows:
#   - options.txt that starts with a word: "Can't Read Options File..." box,
#     then the game runs at the default 640 x 480 and closes with 0;
#   - a colour depth no pixel format has: "ChoosePixelFormat failed" box, then
#     the game ends by itself with 0;
#   - fullscreen at a size the screen lacks: "Display Mode Not Compatible" box,
#     then exit 0 without a frame; at the screen's own size fullscreen works;
#   - no Data tree at all (played with --game, so the launcher doesn't look
#     for the binary's own game folder): no box, one stderr line for each
#     picture that failed, never repeated, the game runs with nothing to draw
#     and closes with 0;
#   - a window size of 0 x 0: no box, no window, one stderr line, exit 1.
set -uo pipefail
tarvel=$1
game_dir=$2
source "$(dirname "$0")/lib.sh"

e2e_require Xvfb xdotool xwininfo xdpyinfo
e2e_require_data "$game_dir"
e2e_start_xvfb 800x600x24

# Waits for the "Error" box, clicks its OK button and waits for the box to go.
dismiss_box() {
    e2e_wait_window Error || e2e_fail "$1: no 'Error' message box"
    e2e_press_ok
    e2e_wait_for "$E2E_TIMEOUT" eval '! xwininfo -name Error' || e2e_fail "$1: the box stayed up after OK"
}

# 1. options.txt garbage.
e2e_start_game "$tarvel" "$(e2e_game_folder garbage "abc 800 600" "$game_dir")"
dismiss_box "garbage options"
e2e_wait_window || e2e_fail "garbage options: no game window after the box"
read -r x y w h < <(e2e_geometry "Tarvel v0.1")
[ "$w $h" = "640 480" ] || e2e_fail "garbage options: window ${w}x$h, wanted 640x480"
sleep 0.5
kill -0 "$E2E_GAME_PID" || e2e_fail "garbage options: the game died"
e2e_close_game
echo "ok: garbage options.txt: box, OK, 640x480, closed with 0"

# 2. No pixel format for 99999 & 0xFF = 159 bits.
e2e_start_game "$tarvel" "$(e2e_game_folder colour "800 600 200 99999 0" "$game_dir")"
dismiss_box "absurd colour depth"
e2e_expect_exit "absurd colour depth" 0
echo "ok: absurd colour depth: 'ChoosePixelFormat failed' box, OK, exit 0"

# 3. Fullscreen at a size the screen lacks, then at its own size.
e2e_start_game "$tarvel" "$(e2e_game_folder nomode "1024 768 200 24 1" "$game_dir")"
dismiss_box "missing display mode"
e2e_expect_exit "missing display mode" 0
echo "ok: fullscreen 1024x768 on an 800x600 screen: box, OK, exit 0"

e2e_start_game "$tarvel" "$(e2e_game_folder fullscreen "800 600 200 24 1" "$game_dir")"
e2e_wait_window || e2e_fail "fullscreen: no game window"
xwininfo -name Error >/dev/null 2>&1 && e2e_fail "fullscreen at the screen's size: a message box"
read -r x y w h < <(e2e_geometry "Tarvel v0.1")
[ "$x $y $w $h" = "0 0 800 600" ] || e2e_fail "fullscreen: window at $x,$y ${w}x$h"
sleep 0.5
e2e_close_game
echo "ok: fullscreen at the screen's 800x600: no box, closed with 0"

# 4. No Data tree: every picture fails, the game runs on.
folder=$E2E_WORK/nodata
mkdir -p "$folder"
echo "800 600 200 24 0" >"$folder/options.txt"
e2e_start_game "$tarvel" "$E2E_WORK" --game "$folder"
e2e_wait_window || e2e_fail "no Data: no game window"
sleep 1
xwininfo -name Error >/dev/null 2>&1 && e2e_fail "no Data: a message box"
kill -0 "$E2E_GAME_PID" || e2e_fail "no Data: the game died"
e2e_close_game
grep -qxF "tarvel: ERROR : [Data/Font/baseFont.tga] File Not Found!" "$E2E_GAME_ERR" ||
    e2e_fail "no Data: no stderr line for the font"
grep -qxF "tarvel: ERROR : [Data/Mouse/mouse.tga] File Not Found!" "$E2E_GAME_ERR" ||
    e2e_fail "no Data: no stderr line for the cursor"
grep -vqE '^tarvel: ERROR : \[Data/[A-Za-z0-9/_.-]+\] File Not Found!$' "$E2E_GAME_ERR" &&
    e2e_fail "no Data: a stderr line that is not a missing picture"
[ -z "$(sort "$E2E_GAME_ERR" | uniq -d)" ] || e2e_fail "no Data: a missing picture reported twice"
echo "ok: no Data tree: runs, no box, one stderr line per missing picture, closed with 0"

# 5. No window can be made.
e2e_start_game "$tarvel" "$(e2e_game_folder nowindow "0 0" "$game_dir")"
e2e_expect_exit "0 x 0 window" 1
xwininfo -name Error >/dev/null 2>&1 && e2e_fail "0 x 0 window: a message box"
[ "$(cat "$E2E_GAME_ERR")" = "tarvel: can't make a window of 0 x 0 (each side from 1 to 16384)" ] ||
    e2e_fail "0 x 0 window: stderr is not the one line about the window"
echo "ok: 0x0 window: no box, one stderr line, exit 1"
