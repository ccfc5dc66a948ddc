#!/usr/bin/env bash
# tarvel.exe, the Windows program, under Wine on a 1024 x 768 Xvfb screen,
# driven and checked like the Linux binary (lib.sh: xdotool only, screenshots
# of the real screen against the game's own art):
#   - the window "Tarvel v0.1" with an 800 x 600 client area shows the logo;
#     clicks pass the logo and the title, the menu comes, a click on its top
#     item starts the level; the close box ends the game with 0;
#   - no options.txt: the "Error" box, dismissed with a click on OK, then the
#     game runs at 640 x 480 and closes with 0;
#   - fullscreen at a size the screen lacks: the "Display Mode Not Compatible"
#     box, OK, exit 0; at the screen's own size: a 1024 x 768 popup at (0, 0);
#   - a 0 x 0 window: no window, exit 1;
#   - each box and each unshowable failure leaves its line on stderr, a clean
#     run nothing;
#   - tarvel.exe loads no DLL but the system's own (statically linked).
# Run as `bash wine_e2e.sh ZIP` with WINE (the wine64 loader) and XCLOSE in
# the environment: the game is played from the unpacked zip (tarvel.exe,
# options.txt and Data/ in one folder), as a player gets it. The Wine prefix is
# WINEPREFIX (default: in the test's temporary folder), made ready once at the
# start, and every Wine process of it is stopped at the end.
set -uo pipefail
zip=$1
source "$(dirname "$0")/lib.sh"

e2e_require Xvfb xdotool xwininfo xdpyinfo xwd convert cmake "${XCLOSE:-tarvel-xclose}"
[ -n "${WINE:-}" ] && [ -x "$WINE" ] || e2e_skip "no Wine (WINE=${WINE:-})"
[ -f "$zip" ] || e2e_skip "no $zip"
mkdir -p "$E2E_WORK/unpacked"
(cd "$E2E_WORK/unpacked" && cmake -E tar xf "$(realpath "$zip")") || e2e_fail "cannot unpack $zip"
game_dir=$(find "$E2E_WORK/unpacked" -mindepth 1 -maxdepth 1 -type d | head -n 1)
exe=$game_dir/tarvel.exe
[ -f "$exe" ] && [ -f "$game_dir/options.txt" ] || e2e_fail "no tarvel.exe and options.txt in $zip"
e2e_require_data "$game_dir"

# Statically linked: the only DLLs it loads are the system's own.
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
if command -v "$objdump" >/dev/null; then
    dlls=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'a-z' 'A-Z' | sort | tr '\n' ' ')
    for dll in $dlls; do
        case $dll in
        KERNEL32.DLL | USER32.DLL | GDI32.DLL | OPENGL32.DLL | GLU32.DLL | DINPUT8.DLL | WINMM.DLL | MSVCRT.DLL) ;;
        *) e2e_fail "tarvel.exe needs $dll, which a Windows machine doesn't have (all: $dlls)" ;;
        esac
    done
    echo "ok: tarvel.exe loads only system DLLs: $dlls"
fi
wineserver=${WINESERVER:-$(dirname "$WINE")/wineserver}
[ -x "$wineserver" ] || wineserver=$(command -v wineserver) || e2e_fail "no wineserver beside $WINE"

export WINEPREFIX=${WINEPREFIX:-$E2E_WORK/wine-prefix} WINEDEBUG=-all
wine_cleanup() {
    # Every process of the prefix, then the server itself: nothing of Wine
    # outlives the test.
    "$wineserver" -k 2>/dev/null
    timeout 10 "$wineserver" -w 2>/dev/null
    e2e_cleanup
}
trap wine_cleanup EXIT

data=$game_dir/Data
# Areas of the 800 x 600 client area (y down), as the Linux path test has them.
want_logo=$(e2e_art_mean "$data/SlideShows/Logo/Logo.tga" 0 60 800 400)
want_title=$(e2e_art_mean "$data/SlideShows/Logo/Title.tga" 0 60 800 400)
want_frame=$(e2e_art_mean "$data/Menu/menu_background.tga" 0 100 130 300)
want_scene1=$(e2e_art_mean "$data/Menu/scene1.tga" 320 0 180 360)
want_level=$(e2e_art_mean "$data/Level1/Scene1/plate003-0.tga" 560 20 220 380)

client_x=0 client_y=0

# Wine maps a window before it has settled on its frame and size: reads the
# window's geometry into geo_x geo_y geo_w geo_h until it is WANT ("W H" or
# "X Y W H"), or until E2E_TIMEOUT; status 1 then, with the last one read.
settle_window() {
    local want=$1 end=$((SECONDS + E2E_TIMEOUT)) words
    read -ra words <<<"$want"
    while :; do
        read -r geo_x geo_y geo_w geo_h < <(e2e_geometry "Tarvel v0.1")
        if [ ${#words[@]} -eq 4 ]; then
            [ "$geo_x $geo_y $geo_w $geo_h" = "$want" ] && return 0
        else
            [ "$geo_w $geo_h" = "$want" ] && return 0
        fi
        [ $SECONDS -ge $end ] && return 1
        sleep 0.1
    done
}
# Takes screenshots until an area of the client area is close to a reference.
wait_area() { e2e_wait_area "$1" $((client_x + $2)) $((client_y + $3)) "$4" "$5" "$6"; }
# Wine keeps a closed window's X window for a while, unmapped: a box is up
# while its window is viewable.
box_up() { xwininfo -name Error 2>/dev/null | grep -q 'Map State: IsViewable'; }
dismiss_box() {
    e2e_wait_for "$E2E_TIMEOUT" box_up || e2e_fail "$1: no 'Error' message box"
    e2e_press_ok
    e2e_wait_for "$E2E_TIMEOUT" eval '! box_up' || e2e_fail "$1: the box stayed up after OK"
}
# The game's stderr in FOLDER is exactly LINE (one line, or nothing).
expect_line() {
    local got
    # Windows' C runtime writes text with CR LF line ends.
    got=$(tr -d '\r' <"$1/stderr.txt" 2>/dev/null)
    [ "$got" = "$2" ] || e2e_fail "stderr was '$got', wanted '$2'"
}

# The game is started through Wine's loader, which becomes the game's process
# (same pid, the program's exit code); its stderr goes to stderr.txt in the
# game folder.
runner=$E2E_WORK/tarvel-wine
printf '#!/bin/sh\nexec "%s" "%s" 2>stderr.txt\n' "$WINE" "$(realpath "$exe")" >"$runner"
chmod +x "$runner"

e2e_start_xvfb 1024x768x24

# The prefix, once: a server that stays between the runs of the game (for 20 s
# after the last process ends, so that it goes away by itself even when this
# script is killed before its cleanup), so that each start finds Wine ready.
# No Mono or Gecko installers are asked for.
started=$SECONDS
mkdir -p "$WINEPREFIX"
"$wineserver" -p20 2>/dev/null || echo "(a server of $WINEPREFIX is running already: taking it)"
WINEDLLOVERRIDES="mscoree,mshtml=" "$WINE" wineboot --init >/dev/null 2>&1 ||
    e2e_fail "wineboot failed in $WINEPREFIX"
echo "ok: Wine prefix ready in $((SECONDS - started)) s"

# 1. The whole path, windowed.
folder=$(e2e_game_folder path "800 600 200 24 0" "$game_dir")
e2e_start_game "$runner" "$folder"
e2e_wait_window || e2e_fail "no window 'Tarvel v0.1'"
settle_window "800 600" || e2e_fail "client area ${geo_w}x$geo_h, wanted 800x600"
client_x=$geo_x client_y=$geo_y
# The pointer over the window (the devices follow the foreground window).
xdotool mousemove 400 560
wait_area "logo" 0 60 800 400 "$want_logo"
echo "ok: 'Tarvel v0.1', 800x600 at ($client_x,$client_y), shows the logo"
e2e_press
wait_area "title after a click" 0 60 800 400 "$want_title"
e2e_press
wait_area "menu frame" 0 100 130 300 "$want_frame"
wait_area "scene 1 preview" 465 93 180 360 "$want_scene1"
echo "ok: clicks pass the logo and the title; the menu"
# The game hit-tests the desktop position (the client area's offset is not
# taken off, as in the original design): the top item answers at desktop
# (300, 316) wherever the window's frame puts the client area.
xdotool mousemove 300 316
sleep 0.3
e2e_press
wait_area "level background" 560 20 220 380 "$want_level"
echo "ok: a click on the top item starts the level"
e2e_close_game
expect_line "$folder" ""
echo "ok: the close box ends the game with 0; nothing on stderr"

# 2. No options.txt: the box, a click on OK, then 640 x 480.
folder=$(e2e_game_folder nooptions - "$game_dir")
e2e_start_game "$runner" "$folder"
dismiss_box "no options.txt"
e2e_wait_window || e2e_fail "no options.txt: no game window after the box"
settle_window "640 480" || e2e_fail "no options.txt: client area ${geo_w}x$geo_h, wanted 640x480"
e2e_close_game
expect_line "$folder" "tarvel: Error: Can't Open Options file, reverting to defaults."
echo "ok: no options.txt: 'Error' box, OK, 640x480, closed with 0"

# 3. Fullscreen at a size the screen lacks, then at its own size.
folder=$(e2e_game_folder nomode "1000 700 200 24 1" "$game_dir")
e2e_start_game "$runner" "$folder"
dismiss_box "missing display mode"
e2e_expect_exit "missing display mode" 0
expect_line "$folder" "tarvel: Error: Display Mode Not Compatible"
echo "ok: fullscreen 1000x700 on a 1024x768 screen: box, OK, exit 0"

e2e_start_game "$runner" "$(e2e_game_folder fullscreen "1024 768 200 24 1" "$game_dir")"
e2e_wait_window || e2e_fail "fullscreen: no game window"
settle_window "0 0 1024 768" || e2e_fail "fullscreen: window at $geo_x,$geo_y ${geo_w}x$geo_h"
box_up && e2e_fail "fullscreen at the screen's size: a message box"
e2e_close_game
echo "ok: fullscreen at the screen's 1024x768: a popup at (0,0), closed with 0"

# 4. No window can be made.
folder=$(e2e_game_folder nowindow "0 0" "$game_dir")
e2e_start_game "$runner" "$folder"
e2e_expect_exit "0 x 0 window" 1
expect_line "$folder" "tarvel: can't make a window of 0 x 0 (each side from 1 to 16384)"
echo "ok: 0x0 window: exit 1"
