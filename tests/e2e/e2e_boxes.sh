#!/usr/bin/env bash
# The message box when it can't be shown, and signals while it is up:
#   - an X server without core fonts (Xvfb -fp built-ins) can't show SDL's
#     box: its text is on stderr, and the game goes on as after OK (default
#     640 x 480 after a garbage options.txt) and closes with 0;
#   - SIGTERM or SIGINT while the box is up, before the display is opened (no
#     options.txt) and after the window is made (a colour depth no pixel
#     format has): the box goes, the box's process with it, and the game ends
#     with 0.
set -uo pipefail
tarvel=$1
game_dir=$2
source "$(dirname "$0")/lib.sh"

e2e_require Xvfb xwininfo xdpyinfo
e2e_require_data "$game_dir"

# 1. No core fonts: no box, the line, the game as after OK. SDL would show its
# box through a dialog program (zenity) where it finds one, so the game's PATH
# has none.
e2e_start_xvfb 800x600x24 -fp built-ins
E2E_GAME_PATH=$E2E_WORK/no-dialog-program
e2e_start_game "$tarvel" "$(e2e_game_folder boxless "abc 800 600" "$game_dir")"
E2E_GAME_PATH=
e2e_wait_window || e2e_fail "box-less server: no game window"
xwininfo -name Error >/dev/null 2>&1 && e2e_fail "box-less server: a box after all"
read -r x y w h < <(e2e_geometry "Tarvel v0.1")
[ "$w $h" = "640 480" ] || e2e_fail "box-less server: window ${w}x$h, wanted 640x480"
e2e_close_game
[ "$(cat "$E2E_GAME_ERR")" = "tarvel: Error: Can't Read Options File, reverting to defaults." ] ||
    e2e_fail "box-less server: stderr is not the box's one line"
echo "ok: box-less server: the text on stderr, the game on as after OK, closed with 0"

# 2. Signals while the box is up (a server with fonts: the box shows).
kill "${E2E_PIDS[0]}" && wait "${E2E_PIDS[0]}" 2>/dev/null
E2E_PIDS=()
e2e_start_xvfb 800x600x24
for signal in TERM INT TERM/window; do
    if [ "$signal" = TERM/window ]; then
        signal=TERM
        line="tarvel: Error: ChoosePixelFormat failed"
        e2e_start_game "$tarvel" "$(e2e_game_folder late "800 600 200 99999 0" "$game_dir")"
    else
        line="tarvel: Error: Can't Open Options file, reverting to defaults."
        e2e_start_game "$tarvel" "$(e2e_game_folder "early$signal" - "$game_dir")"
    fi
    e2e_wait_window Error || e2e_fail "SIG$signal: no box"
    children=$(pgrep -P "$E2E_GAME_PID")
    [ -n "$children" ] || e2e_fail "SIG$signal: the box has no process of its own"
    kill -"$signal" "$E2E_GAME_PID"
    e2e_expect_exit "SIG$signal" 0
    xwininfo -name Error >/dev/null 2>&1 && e2e_fail "SIG$signal: the box is still up"
    for child in $children; do
        kill -0 "$child" 2>/dev/null && e2e_fail "SIG$signal: the box's process $child is left"
    done
    grep -qxF "$line" "$E2E_GAME_ERR" || e2e_fail "SIG$signal: no stderr line for the box"
    echo "ok: SIG$signal during '${line#tarvel: Error: }': box and its process gone, exit 0"
done
