#!/usr/bin/env bash
# tarvel.exe, the Windows program, and its zip. First without Wine:
#   - the zip holds one folder: tarvel.exe, options.txt, Data/, README.txt
#     and LICENSE.txt, both with CR LF line ends, LICENSE.txt the
#     repository's LICENSE, README.txt quoting the shipped options.txt;
#   - tarvel.exe's resources (wrestool, icoutils): an icon group of 16, 32, 48
#     and 256 px, version details with the project's version and the
#     licence's copyright line, a manifest that is DPI-aware per monitor.
# Then under Wine on a 1024 x 768 Xvfb screen, driven and checked like the
# Linux binary (lib.sh: xdotool only, screenshots of the real screen against
# the game's own art):
#   - the window "Tarvel v0.1" with an 800 x 600 client area shows the logo;
#     clicks pass the logo and the title, the menu comes, a click on its top
#     item starts the level; the close box ends the game with 0;
#   - no options.txt: the "Error" box, dismissed with a click on OK, then the
#     game runs at 640 x 480 and closes with 0;
#   - fullscreen at a size the screen lacks: the "Display Mode Not Compatible"
#     box, OK, exit 0; at the screen's own size: a 1024 x 768 popup at (0, 0);
#   - tarvel.exe copied alone: the "Tarvel" box saying to extract the whole
#     folder is all it shows, then exit 1 with the box's one line;
#   - started from another folder with a stray argument (a shortcut's): the
#     folder beside tarvel.exe is played, the argument ignored;
#   - started as from Explorer (no console): an unknown option's lines in
#     one "Tarvel" box, then exit 2; --game= likewise, the box naming the
#     empty value first;
#   - a recording made with --record (a relative name, over an older file, in
#     a folder "cjk-日本" outside the ANSI code page) replays with the Linux
#     tarvel-replay to the window's last frame (outside the FPS line);
#   - --record into a folder that isn't there and an --options FILE that
#     isn't there: a line each naming the cause as Linux does, the "Error"
#     box, then the game plays;
#   - a 640 x 0 and a 0 x 0 window: the system's answer is played, and closes
#     with 0; or, if it makes no window, exit 1 with one line;
#   - each box and each unshowable failure leaves its line on stderr, a clean
#     run nothing;
#   - tarvel.exe loads no DLL but the system's own (statically linked).
# Run as `bash wine_e2e.sh ZIP` with WINE (the wine64 loader), XCLOSE,
# REPLAY (the Linux tarvel-replay) and TARVEL_VERSION in the environment: the
# game is played from the unpacked zip (tarvel.exe, options.txt and Data/ in
# one folder), as a player gets it. The Wine prefix is
# WINEPREFIX (default: in the test's temporary folder), made ready once at the
# start, and every Wine process of it is stopped at the end.
set -uo pipefail
zip=$1
source "$(dirname "$0")/lib.sh"

e2e_require Xvfb xdotool xwininfo xdpyinfo xwd convert compare cmake wrestool icotool \
    "${XCLOSE:-tarvel-xclose}"
[ -n "${WINE:-}" ] && [ -x "$WINE" ] || e2e_skip "no Wine (WINE=${WINE:-})"
[ -f "$zip" ] || e2e_skip "no $zip"
[ -n "${TARVEL_VERSION:-}" ] || e2e_fail "no TARVEL_VERSION"
[ -x "${REPLAY:-}" ] || e2e_fail "no tarvel-replay (REPLAY=${REPLAY:-})"
repo=$(realpath "$(dirname "$0")/../..")
mkdir -p "$E2E_WORK/unpacked"
(cd "$E2E_WORK/unpacked" && cmake -E tar xf "$(realpath "$zip")") || e2e_fail "cannot unpack $zip"
top=$(ls -A "$E2E_WORK/unpacked")
[ "$top" = "tarvel-$TARVEL_VERSION-win64" ] || e2e_fail "the zip's top level is '$top', not one folder"
game_dir=$E2E_WORK/unpacked/$top
exe=$game_dir/tarvel.exe
e2e_require_data "$game_dir"

# The zip's folder: the game folder, the readme and the licence, nothing else.
files=$(cd "$game_dir" && ls -A | LC_ALL=C sort | tr '\n' ' ')
[ "$files" = "Data LICENSE.txt README.txt options.txt tarvel.exe " ] ||
    e2e_fail "the zip's folder holds '$files'"
for text in README.txt LICENSE.txt; do
    [ "$(grep -vc $'\r$' "$game_dir/$text")" = 0 ] || e2e_fail "$text has lines without CR LF"
done
sed 's/$/\r/' "$repo/LICENSE" | cmp -s - "$game_dir/LICENSE.txt" ||
    e2e_fail "LICENSE.txt is not the repository's LICENSE with CR LF"
options=$(tr -d '\r\n' <"$game_dir/options.txt")
grep -qF "  $options"$'\r' "$game_dir/README.txt" || e2e_fail "README.txt doesn't show options.txt's '$options'"
grep -qF "Tarvel $TARVEL_VERSION"$'\r' "$game_dir/README.txt" || e2e_fail "README.txt doesn't name the version"
echo "ok: the zip: one folder of $files; the texts with CR LF"

# The resources Explorer shows: the icon, the version details, the manifest.
wrestool -x -t 14 "$exe" >"$E2E_WORK/group.ico" 2>/dev/null || e2e_fail "tarvel.exe has no icon group"
sizes=$(icotool -l "$E2E_WORK/group.ico" | sed -n 's/.*--width=\([0-9]*\) --height=\([0-9]*\) --bit-depth=32 .*/\1x\2/p' |
    sort -n | tr '\n' ' ')
[ "$sizes" = "16x16 32x32 48x48 256x256 " ] || e2e_fail "the icon group holds '$sizes'"
wrestool -x --raw -t 16 "$exe" >"$E2E_WORK/version.bin" 2>/dev/null || e2e_fail "tarvel.exe has no version details"
# The fixed part (after its signature FEEF04BD): the file's version as four
# 16-bit numbers, the high half of each word first.
read -r ms ls < <(od -An -v -tx4 -w4 "$E2E_WORK/version.bin" |
    awk '$1 == "feef04bd" { getline; getline ms; getline ls; print ms, ls; exit }')
[ -n "${ls:-}" ] || e2e_fail "the version details have no fixed part"
fixed=$((16#${ms:0:4})).$((16#${ms:4:4})).$((16#${ls:0:4})).$((16#${ls:4:4}))
want=$TARVEL_VERSION
while [ "$(tr -cd . <<<"$want" | wc -c)" -lt 3 ]; do want=$want.0; done
[ "$fixed" = "$want" ] || e2e_fail "the file version is '$fixed', wanted $want"
# The strings: each value follows its name.
value_of() { strings -el -n 1 "$E2E_WORK/version.bin" | awk -v key="$1" 'found { print; exit } $0 == key { found = 1 }'; }
for key in FileVersion ProductVersion; do
    [ "$(value_of $key)" = "$TARVEL_VERSION" ] || e2e_fail "$key is '$(value_of $key)'"
done
copyright=$(grep -m1 '^Copyright ' "$repo/LICENSE")
[ "$(value_of LegalCopyright)" = "$copyright" ] || e2e_fail "LegalCopyright is '$(value_of LegalCopyright)'"
manifest=$(wrestool -x --raw -t 24 "$exe" 2>/dev/null)
grep -q '<dpiAware[^>]*>true/pm</dpiAware>' <<<"$manifest" || e2e_fail "the manifest doesn't say it is DPI-aware per monitor"
[ "$(grep -c '<supportedOS ' <<<"$manifest")" -ge 1 ] || e2e_fail "the manifest names no supported OS"
echo "ok: tarvel.exe's icon ($sizes), version $fixed, '$copyright', manifest"

# Statically linked: the only DLLs it loads are the system's own.
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
if command -v "$objdump" >/dev/null; then
    dlls=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'a-z' 'A-Z' | sort | tr '\n' ' ')
    for dll in $dlls; do
        case $dll in
        KERNEL32.DLL | USER32.DLL | GDI32.DLL | SHELL32.DLL | OPENGL32.DLL | GLU32.DLL | DINPUT8.DLL | WINMM.DLL | MSVCRT.DLL) ;;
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
# The prefix outlives the test: a 200 % desktop (stage 9) is set only for its
# stage, and any left by a run that was killed is taken away first.
normal_dpi() {
    "$WINE" reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f >/dev/null 2>&1
}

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
# A left click held until the screen shows what it does (the game takes a
# press when a frame sees it, however long the frames take on a busy machine),
# then released: wait_area's arguments.
click_until() {
    xdotool mousedown 1
    wait_area "$@"
    xdotool mouseup 1
}
# The pointer to (X, Y), then screenshots until a frame shows it: the cursor
# position the game prints at (30, 30) from the bottom left changes. By then
# the game has seen every button change made before the move, so the next
# press is a press to it however busy the machine is.
coords() {
    e2e_screenshot "$E2E_WORK/coords-screen.png"
    e2e_crop "$E2E_WORK/coords-screen.png" $((client_x + 30)) $((client_y + 550)) 200 20 "$E2E_WORK/$1"
}
coords_moved() {
    coords coords-now.png
    [ "$(compare -metric AE "$E2E_WORK/coords-before.png" "$E2E_WORK/coords-now.png" null: 2>&1)" != 0 ]
}
move_seen() {
    coords coords-before.png
    xdotool mousemove "$1" "$2"
    e2e_wait_for "$E2E_TIMEOUT" coords_moved || e2e_fail "no frame shows the pointer at ($1, $2)"
}
# Wine keeps a closed window's X window for a while, unmapped: a box is up
# while its window is viewable.
# The game's boxes are named "Error", the launcher's "Tarvel".
box_up() { xwininfo -name "${1:-Error}" 2>/dev/null | grep -q 'Map State: IsViewable'; }
dismiss_box() {
    local name=${2:-Error}
    e2e_wait_for "$E2E_TIMEOUT" box_up "$name" || e2e_fail "$1: no '$name' message box"
    e2e_press_ok "$name"
    e2e_wait_for "$E2E_TIMEOUT" eval "! box_up '$name'" || e2e_fail "$1: the box stayed up after OK"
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
# make_runner NAME EXE [START]: a script that starts EXE with its arguments;
# with START, through Wine's `start /wait`, which gives the program no
# standard handles, as Explorer does (and answers the program's exit code).
make_runner() {
    local runner=$E2E_WORK/$1
    if [ -n "${3:-}" ]; then
        printf '#!/bin/sh\nexec "%s" start /wait /unix "%s" "$@" 2>stderr.txt\n' "$WINE" "$(realpath "$2")"
    else
        printf '#!/bin/sh\nexec "%s" "%s" "$@" 2>stderr.txt\n' "$WINE" "$(realpath "$2")"
    fi >"$runner"
    chmod +x "$runner"
    printf '%s\n' "$runner"
}
runner=$(make_runner tarvel-wine "$exe")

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
normal_dpi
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
click_until "title after a click" 0 60 800 400 "$want_title"
click_until "menu frame" 0 100 130 300 "$want_frame"
wait_area "scene 1 preview" 465 93 180 360 "$want_scene1"
echo "ok: clicks pass the logo and the title; the menu"
# The game hit-tests the count from the window's outer corner (the client
# area's offset is not taken off, on every backend, so recordings and scripts
# click at the same numbers): the top item answers at desktop (300, 316)
# wherever the window's frame puts the client area.
move_seen 300 316
click_until "level background" 560 20 220 380 "$want_level"
echo "ok: a click on the top item starts the level"
# Hidden (no window manager here to minimise it: the X window unmapped, as one
# does): the loop turns on and takes the close request within 2 s.
xdotool windowunmap "$(xdotool search --name '^Tarvel v0.1$' | head -1)"
e2e_wait_for "$E2E_TIMEOUT" eval "xwininfo -name 'Tarvel v0.1' | grep -q IsUnMapped" ||
    e2e_fail "hidden: the window is still mapped"
sleep 1 # the game a while hidden
e2e_close_game "Tarvel v0.1" 2
expect_line "$folder" ""
echo "ok: hidden, the close box ends the game with 0 within 2 s; nothing on stderr"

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
expect_line "$folder" "tarvel: the display has no 1000 x 700 mode; --scale fit plays fullscreen in the desktop's own mode
tarvel: Error: Display Mode Not Compatible"
echo "ok: fullscreen 1000x700 on a 1024x768 screen: box, OK, exit 0, a line naming --scale fit"

e2e_start_game "$runner" "$folder" --scale fit
e2e_wait_window || e2e_fail "fullscreen 1000x700 --scale fit: no game window"
settle_window "0 0 1024 768" || e2e_fail "fullscreen --scale fit: window at $geo_x,$geo_y ${geo_w}x$geo_h"
box_up && e2e_fail "fullscreen --scale fit: a message box"
# 1000 x 700 fitted in 1024 x 768: 1024 x 716 from y 26, black bars above
# and below.
bars_black() {
    e2e_screenshot "$E2E_SHOT" && [ "$(e2e_mean "$E2E_SHOT" 0 0 1024 24)" = "0 0 0" ] &&
        [ "$(e2e_mean "$E2E_SHOT" 0 744 1024 24)" = "0 0 0" ] &&
        [ "$(e2e_mean "$E2E_SHOT" 0 100 1024 500)" != "0 0 0" ]
}
e2e_wait_for "$E2E_TIMEOUT" bars_black || e2e_fail "fullscreen --scale fit: no picture between black bars"
e2e_close_game
expect_line "$folder" ""
echo "ok: fullscreen 1000x700 --scale fit: no box, the desktop's mode, the picture fitted"

e2e_start_game "$runner" "$(e2e_game_folder fullscreen "1024 768 200 24 1" "$game_dir")"
e2e_wait_window || e2e_fail "fullscreen: no game window"
settle_window "0 0 1024 768" || e2e_fail "fullscreen: window at $geo_x,$geo_y ${geo_w}x$geo_h"
box_up && e2e_fail "fullscreen at the screen's size: a message box"
e2e_close_game
echo "ok: fullscreen at the screen's 1024x768: a popup at (0,0), closed with 0"

# 4. tarvel.exe copied out on its own: the plain-words box is all there is
# (nothing of the game could be seen without its pictures), then exit 1.
mkdir -p "$E2E_WORK/alone"
cp "$exe" "$E2E_WORK/alone/"
e2e_start_game "$(make_runner tarvel-alone "$E2E_WORK/alone/tarvel.exe")" "$E2E_WORK/alone"
dismiss_box "no Data/" Tarvel
e2e_expect_exit "no Data/" 1
box_up && e2e_fail "no Data/: an 'Error' box after the 'Tarvel' one"
xwininfo -name "Tarvel v0.1" >/dev/null 2>&1 && e2e_fail "no Data/: a game window"
expect_line "$E2E_WORK/alone" "tarvel: Tarvel can't find its pictures: there is no Data folder beside it. Extract the whole folder from the zip, then start tarvel.exe from the extracted folder."
echo "ok: tarvel.exe alone: only the 'Tarvel' box to extract the whole folder, one line, exit 1"

# 5. A shortcut's start: another folder and an argument. The folder beside
# tarvel.exe is played (its 800 x 600 and its pictures), the argument ignored.
mkdir -p "$E2E_WORK/elsewhere"
e2e_start_game "$runner" "$E2E_WORK/elsewhere" 'C:\users\player\Desktop\notes.txt'
e2e_wait_window || e2e_fail "another start folder: no window"
settle_window "800 600" || e2e_fail "another start folder: client area ${geo_w}x$geo_h, wanted 800x600"
client_x=$geo_x client_y=$geo_y
wait_area "logo from another start folder" 0 60 800 400 "$want_logo"
box_up Tarvel && e2e_fail "another start folder: a 'Tarvel' box"
e2e_close_game
expect_line "$E2E_WORK/elsewhere" ""
echo "ok: from another folder with a stray argument: the folder beside tarvel.exe, argument ignored"

# 6. No console: an unknown option's lines in one box, then exit 2.
e2e_start_game "$(make_runner tarvel-explorer "$exe" start)" "$game_dir" --bogus
dismiss_box "no console" Tarvel
e2e_expect_exit "no console, --bogus" 2
echo "ok: started without a console, --bogus: one 'Tarvel' box, exit 2"

# 6b. No console, --game=: one box, its text from the line saying why on (Wine
# traces a message box's text, "\r\n" for each line end, on the loader's
# stderr).
mkdir -p "$E2E_WORK/empty-name"
sed 's/^exec /WINEDEBUG=-all,+msgbox exec /' "$E2E_WORK/tarvel-explorer" >"$E2E_WORK/tarvel-explorer-traced"
chmod +x "$E2E_WORK/tarvel-explorer-traced"
e2e_start_game "$E2E_WORK/tarvel-explorer-traced" "$E2E_WORK/empty-name" --game=
dismiss_box "no console, --game=" Tarvel
e2e_expect_exit "no console, --game=" 2
boxes=$(grep -a 'trace:msgbox:MSGBOX_OnInit' "$E2E_WORK/empty-name/stderr.txt") ||
    e2e_fail "no console, --game=: Wine traced no message box"
[ "$(printf '%s\n' "$boxes" | wc -l)" = 1 ] || e2e_fail "no console, --game=: more than one box: $boxes"
case $boxes in
*'L"tarvel: --game needs DIR, not an empty name\r\nusage: tarvel'*) ;;
*) e2e_fail "no console, --game=: the box does not start with why: $boxes" ;;
esac
echo "ok: started without a console, --game=: one 'Tarvel' box naming the empty value, exit 2"

# 6c. --record into a folder that isn't there, --options FILE that isn't:
# each cause in Linux's words, then the game's box, and the game plays.
folder=$(e2e_game_folder missing-names "800 600 200 24 0" "$game_dir")
e2e_start_game "$runner" "$folder" --record nowhere/wine.replay --options missing.txt
dismiss_box "missing names"
e2e_wait_window || e2e_fail "missing names: no game window after the box"
e2e_close_game
tr -d '\r' <"$folder/stderr.txt" >"$E2E_WORK/missing-names.err"
[ "$(sed -n 1p "$E2E_WORK/missing-names.err")" = "tarvel: can't record to nowhere/wine.replay: No such file or directory" ] &&
    grep -qxE "tarvel: the settings file [A-Z]:.*[\\]missing-names[\\]missing\\.txt can't be read: No such file or directory" <(sed -n 2p "$E2E_WORK/missing-names.err") &&
    [ "$(sed -n '3,$p' "$E2E_WORK/missing-names.err")" = "tarvel: Error: Can't Open Options file, reverting to defaults." ] ||
    e2e_fail "missing names: stderr '$(cat "$E2E_WORK/missing-names.err")'"
echo "ok: --record into a missing folder, a missing --options FILE: 'No such file or directory' each, the box, the game"

# 7. A recording under Wine, replayed on Linux to the window's last frame,
# made in a folder whose name the ANSI code page can't hold, by a relative
# name. The file is there already: the recording takes its place.
folder=$(e2e_game_folder "record-cjk-日本" "800 600 200 24 0" "$game_dir")
echo "an older recording" >"$folder/wine.replay"
e2e_start_game "$runner" "$folder" --record wine.replay
e2e_wait_window || e2e_fail "--record: no window"
settle_window "800 600" || e2e_fail "--record: client area ${geo_w}x$geo_h, wanted 800x600"
client_x=$geo_x client_y=$geo_y
xdotool mousemove 400 560
wait_area "--record: logo" 0 60 800 400 "$want_logo"
click_until "--record: title" 0 60 800 400 "$want_title"
click_until "--record: scene 1 preview" 465 93 180 360 "$want_scene1"
move_seen 300 316
click_until "--record: level" 560 20 220 380 "$want_level"
# The selector twice (a press no frame sees is missing from the recording as
# well: the comparison holds either way).
e2e_press 3
e2e_press 3
xdotool mousemove 420 260
# A press of W with nothing between its down and its up: the keyboard's
# buffered transitions hand it out over two reads, so the recording holds both.
xdotool keydown w keyup w
# The FPS line (10..26 px above the bottom, from x 10) painted out of a frame.
without_fps() { convert "$1" -fill black -draw "rectangle 0 570 200 599" "png:$2"; }
# The window's last frame: screenshots of the client area until two in a row
# agree, so the game has drawn what the input left.
settled=
for ((i = 0; i < E2E_TIMEOUT * 2; ++i)); do
    sleep 0.5
    e2e_screenshot "$E2E_WORK/screen.png"
    e2e_crop "$E2E_WORK/screen.png" "$client_x" "$client_y" 800 600 "$E2E_WORK/client.png"
    without_fps "$E2E_WORK/client.png" "$E2E_WORK/real-$((i % 2)).png"
    [ "$i" -gt 0 ] || continue
    if [ "$(compare -metric AE "$E2E_WORK/real-0.png" "$E2E_WORK/real-1.png" null: 2>&1)" = 0 ]; then
        settled=$E2E_WORK/real-0.png
        break
    fi
done
[ -n "$settled" ] || e2e_fail "--record: the window's frame didn't settle"
e2e_close_game
recording=$folder/wine.replay
[ -s "$recording" ] && [ "$(tail -n 1 "$recording")" = close ] ||
    e2e_fail "--record: no complete recording in $folder (stderr: '$(tr -d '\r' <"$folder/stderr.txt")')"
leftover=$(find "$folder" -name '*.recording-*')
[ -z "$leftover" ] || e2e_fail "--record: left behind: $leftover"
[ "$(grep -E '^key w (down|up)$' "$recording" | tr '\n' ' ')" = "key w down key w up " ] ||
    e2e_fail "--record: the short press of W isn't 'key w down' then 'key w up': $(grep '^key ' "$recording" | tr '\n' ' ')"
"$REPLAY" --game "$game_dir" --shot "$E2E_WORK/replayed.png" "$recording" >/dev/null ||
    e2e_fail "--record: tarvel-replay ended with $?"
without_fps "$E2E_WORK/replayed.png" "$E2E_WORK/replayed-nofps.png"
diff=$(compare -metric AE "$settled" "$E2E_WORK/replayed-nofps.png" "$E2E_WORK/record-diff.png" 2>&1)
[ "$diff" = 0 ] || e2e_fail "--record: the replayed last frame differs from the window's in $diff pixels"
expect_line "$folder" ""
echo "ok: a recording under Wine ($(wc -l <"$recording") lines, a short press of W in it) replays on Linux to the window's last frame"

# 8. Sizes the layer hands to the system as they are: a window the system
# makes is played and closes with 0; one it refuses ends with 1 and one line.
for size in "640 0" "0 0"; do
    folder=$(e2e_game_folder "size-${size/ /x}" "$size 200 24 0" "$game_dir")
    e2e_start_game "$runner" "$folder"
    e2e_wait_for "$E2E_TIMEOUT" eval "xwininfo -name 'Tarvel v0.1' || ! kill -0 $E2E_GAME_PID" ||
        e2e_fail "$size: neither a window nor an exit"
    if kill -0 "$E2E_GAME_PID" 2>/dev/null; then
        e2e_close_game
        expect_line "$folder" ""
        echo "ok: options '$size': the system's window, played and closed with 0"
    else
        e2e_expect_exit "options '$size'" 1
        [ "$(tr -d '\r' <"$folder/stderr.txt" | wc -l)" = 1 ] &&
            grep -q "^tarvel: can't make a window of ${size/ / x }: error " "$folder/stderr.txt" ||
            e2e_fail "options '$size': stderr '$(cat "$folder/stderr.txt")'"
        echo "ok: options '$size': no window from the system, exit 1 with one line"
    fi
done

# 9. A desktop at 200 % (LogPixels 192) on a screen that holds 1600 x 1200:
# the DPI-aware game makes a window of twice its size, shows its picture
# sharp in it, and its clicks land at twice their places.
# The prefix's sessions start afresh (the system DPI is read once a session),
# and the setting is taken away again however the stage ends.
"$wineserver" -k 2>/dev/null
timeout 10 "$wineserver" -w 2>/dev/null
kill "${E2E_PIDS[0]}" 2>/dev/null
e2e_start_xvfb 2000x1500x24
"$wineserver" -p20 2>/dev/null
trap 'normal_dpi; wine_cleanup' EXIT
"$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 192 /f >/dev/null 2>&1 ||
    e2e_fail "can't set LogPixels"
folder=$(e2e_game_folder dpi "800 600 200 24 0" "$game_dir")
e2e_start_game "$runner" "$folder"
e2e_wait_window || e2e_fail "LogPixels 192: no window"
settle_window "1600 1200" || e2e_fail "LogPixels 192: client area ${geo_w}x$geo_h, wanted 1600x1200"
client_x=$geo_x client_y=$geo_y
xdotool mousemove $((client_x + 1560)) $((client_y + 80))
# The slides pass by themselves; the menu's items over scene 1 stay.
e2e_wait_area "LogPixels 192: scene 1" $((client_x + 930)) $((client_y + 186)) 360 720 "$want_scene1"
# The top item at the count (300, 316) from the outer corner, which is at
# desktop (0, 0): the client area's offset (client_x, client_y) from it is
# counted as it is at any scale, the rest is twice the game's pixels.
fx=$client_x fy=$client_y
xdotool mousemove $((client_x + 2 * (300 - fx))) $((client_y + 2 * (316 - fy)))
sleep 0.3
xdotool mousedown 1
e2e_wait_area "LogPixels 192: the level" $((client_x + 1120)) $((client_y + 40)) 440 760 "$want_level"
xdotool mouseup 1
e2e_close_game
expect_line "$folder" ""
echo "ok: LogPixels 192: a 1600x1200 client area, the picture at twice its size, the top item starts the level"
normal_dpi
