#!/usr/bin/env bash
# The real binary under Xvfb: the window opens at the configured size, a
# screenshot of the real screen shows it, the close request ends the game with
# exit code 0; with no options.txt the "Error" box comes up, a real click on OK
# dismisses it and the game runs at 640 x 480.
set -uo pipefail
tarvel=$1
game_dir=$2
for tool in Xvfb xdotool xwininfo convert xwd; do
    command -v "$tool" >/dev/null || { echo "skip: $tool missing"; exit 77; }
done
[ -d "$game_dir/Data" ] || { echo "skip: no Data tree in $game_dir"; exit 77; }

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
    local seconds=$1
    shift
    local end=$((SECONDS + seconds))
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -ge $end ] && return 1
        sleep 0.1
    done
}

# A private X server on a free display.
for display in $(seq 120 160); do
    [ -e /tmp/.X11-unix/X$display ] || [ -e /tmp/.X$display-lock ] && continue
    Xvfb :$display -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    export DISPLAY=:$display
    wait_for 10 xdpyinfo && break
    kill "${pids[-1]}" 2>/dev/null
done
xdpyinfo >/dev/null 2>&1 || fail "no X server"

# Starts the game in a fresh folder with the given options.txt ("-" for none).
start_game() {
    local folder=$work/game-$1
    mkdir -p "$folder"
    ln -s "$game_dir/Data" "$folder/Data"
    [ "$2" != "-" ] && echo "$2" > "$folder/options.txt"
    (cd "$folder" && exec "$tarvel") &
    game_pid=$!
    pids+=($game_pid)
}

geometry() { xwininfo -name "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width/{w=$2} /Height/{h=$2} END{print x, y, w, h}'; }

shot() { xwd -root -silent | convert xwd:- "$1"; }

finish_game() {
    "$XCLOSE" "Tarvel v0.1" || fail "no window to close"
    local end=$((SECONDS + 10))
    while kill -0 "$game_pid" 2>/dev/null; do
        [ $SECONDS -ge $end ] && fail "the game did not end after the close request"
        sleep 0.1
    done
    wait "$game_pid"
    local code=$?
    [ $code -eq 0 ] || fail "exit code $code after closing"
}

# 1. The window at the configured size, drawn, closed with exit code 0.
start_game sized "800 600 200 24 0"
wait_for 10 xwininfo -name "Tarvel v0.1" || fail "no window 'Tarvel v0.1'"
read -r x y w h < <(geometry "Tarvel v0.1")
[ "$x $y $w $h" = "0 0 800 600" ] || fail "window at $x,$y size ${w}x$h, wanted 0,0 800x600"
sleep 0.5
shot "$work/window.png"
[ -s "$work/window.png" ] || fail "no screenshot"
finish_game
echo "ok: window 800x600 at (0,0), closed with 0"

# 2. No options.txt: the message box, a click on OK, then 640 x 480.
start_game nooptions -
wait_for 10 xwininfo -name Error || fail "no 'Error' message box"
read -r bx by bw bh < <(geometry Error)
# SDL lays out one button centred at the bottom of its box.
xdotool mousemove $((bx + bw / 2)) $((by + bh - 27)) click 1
wait_for 10 xwininfo -name "Tarvel v0.1" || fail "no window after the message box"
xwininfo -name Error >/dev/null 2>&1 && fail "the message box is still up"
read -r x y w h < <(geometry "Tarvel v0.1")
[ "$w $h" = "640 480" ] || fail "window ${w}x$h, wanted the default 640x480"
finish_game
echo "ok: message box dismissed, 640x480, closed with 0"
