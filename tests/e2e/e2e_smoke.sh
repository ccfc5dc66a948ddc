#!/usr/bin/env bash
# The real binary under Xvfb: the window opens at the configured size at the
# desktop's origin, a screenshot of the real screen shows it, the close request
# ends the game with exit code 0; with no options.txt the "Error" box comes up,
# a real click on OK dismisses it and the game runs at 640 x 480; SIGTERM ends
# it as cleanly as the close box.
set -uo pipefail
tarvel=$1
game_dir=$2
source "$(dirname "$0")/lib.sh"

e2e_require Xvfb xdotool xwininfo xdpyinfo xwd convert
e2e_require_data "$game_dir"

e2e_start_xvfb 800x600x24

# 1. The window at the configured size, drawn, closed with exit code 0.
e2e_start_game "$tarvel" "$(e2e_game_folder sized "800 600 200 24 0" "$game_dir")"
e2e_wait_window || e2e_fail "no window 'Tarvel v0.1'"
read -r x y w h < <(e2e_geometry "Tarvel v0.1")
[ "$x $y $w $h" = "0 0 800 600" ] || e2e_fail "window at $x,$y size ${w}x$h, wanted 0,0 800x600"
e2e_screenshot "$E2E_WORK/window.png"
[ -s "$E2E_WORK/window.png" ] || e2e_fail "no screenshot"
e2e_close_game
echo "ok: window 800x600 at (0,0), closed with 0"

# 2. No options.txt: the message box, a click on OK, then 640 x 480.
e2e_start_game "$tarvel" "$(e2e_game_folder nooptions - "$game_dir")"
e2e_wait_window Error || e2e_fail "no 'Error' message box"
e2e_press_ok
e2e_wait_window "Tarvel v0.1" || e2e_fail "no window after the message box"
xwininfo -name Error >/dev/null 2>&1 && e2e_fail "the message box is still up"
read -r x y w h < <(e2e_geometry "Tarvel v0.1")
[ "$w $h" = "640 480" ] || e2e_fail "window ${w}x$h, wanted the default 640x480"
e2e_close_game
echo "ok: message box dismissed, 640x480, closed with 0"

# 3. SIGTERM is a close request too: the same clean end, exit code 0.
e2e_start_game "$tarvel" "$(e2e_game_folder terminated "800 600 200 24 0" "$game_dir")"
e2e_wait_window || e2e_fail "no window 'Tarvel v0.1'"
kill -TERM "$E2E_GAME_PID"
e2e_expect_exit SIGTERM 0
echo "ok: SIGTERM ends the game with 0"
