#!/usr/bin/env bash
# The launcher's options and the game folder it plays, with the real binary:
#   - --help, -h, --version, -V and an unknown option answer without a display;
#     an argument that isn't an option is ignored;
#   - --game DIR from another folder plays DIR (its options.txt's size);
#   - with neither Data/ nor options.txt in the working directory the build
#     tree's game folder is played, and the same for an installed tree
#     (cmake --install into a scratch prefix) with its share/games/tarvel;
#     one stderr line says so only when stderr is a terminal;
#   - the installed game as the desktop entry starts it, from a home holding a
#     Data/ folder, plays the installed folder; a player's own options.txt
#     (~/.config/tarvel, or under XDG_CONFIG_HOME) is read for the installed
#     folder only, --options FILE before it; a folder with only an
#     options.txt plays that folder and reports its missing pictures;
#   - a player's own file or an --options FILE the game refuses (missing, a
#     folder, a FIFO, unreadable, no number first): the game's "Error" box,
#     then 640 x 480, and one stderr line before the box's naming the file
#     and why;
#   - the window's WM_CLASS is the desktop entry's StartupWMClass;
#   - an unreachable display and SDL's offscreen driver each end with 1 and
#     one stderr line.
set -uo pipefail
tarvel=$1
game_dir=$2
source "$(dirname "$0")/lib.sh"

e2e_require Xvfb xwininfo xdpyinfo xprop xdotool cmake script
e2e_require_data "$game_dir"
tarvel=$(realpath "$tarvel")
build=$(dirname "$tarvel")

# 1. Answers without a window: no display at all.
for flag in --help -h; do
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$tarvel" $flag 2>"$E2E_WORK/help.err")
    code=$?
    [ $code -eq 0 ] || e2e_fail "$flag: exit $code"
    grep -q -- "--game DIR" <<<"$out" || e2e_fail "$flag: no usage on stdout"
    [ -s "$E2E_WORK/help.err" ] && e2e_fail "$flag: stderr not empty"
done
for flag in --version -V; do
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$tarvel" $flag 2>&1)
    code=$?
    [ $code -eq 0 ] && [ "$out" = "Tarvel 0.1" ] || e2e_fail "$flag: exit $code, '$out'"
done
for args in "--bogus" "-x" "stray --bogus" "--game"; do
    # shellcheck disable=SC2086
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$tarvel" $args 2>&1 >/dev/null)
    code=$?
    [ $code -eq 2 ] || e2e_fail "'$args': exit $code, wanted 2"
    grep -q "^usage: tarvel" <<<"$out" || e2e_fail "'$args': no usage on stderr"
done
# A file dropped on the program, a shortcut's argument: not an option, ignored.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$tarvel" stray.txt --version 2>&1)
code=$?
[ $code -eq 0 ] && [ "$out" = "Tarvel 0.1" ] || e2e_fail "stray.txt --version: exit $code, '$out'"
echo "ok: --help, -h, --version, -V, unknown options: no display needed, exit 0, 0, 2; stray arguments ignored"

e2e_start_xvfb 800x600x24
elsewhere=$E2E_WORK/elsewhere
mkdir -p "$elsewhere"

# 2. --game from another folder.
folder=$(e2e_game_folder small "640 400 200 24 0" "$game_dir")
e2e_start_game "$tarvel" "$elsewhere" --game "$folder"
e2e_wait_window || e2e_fail "--game: no window"
read -r x y w h < <(e2e_geometry "Tarvel v0.1")
[ "$w $h" = "640 400" ] || e2e_fail "--game: window ${w}x$h, wanted the folder's 640x400"
e2e_close_game
[ -s "$E2E_GAME_ERR" ] && e2e_fail "--game: stderr not empty"
echo "ok: --game DIR from another folder plays DIR, nothing on stderr"

# 3. Neither Data/ nor options.txt here: the game folder of the build tree,
# then of an install. Nothing on a stderr that is a file; on a terminal
# (script(1) gives the game one) one line naming the folder.
expect_own_folder() {
    local label=$1 binary=$2 wanted=$3 err
    e2e_start_game "$binary" "$elsewhere"
    e2e_wait_window || e2e_fail "$label: no window"
    read -r x y w h < <(e2e_geometry "Tarvel v0.1")
    [ "$w $h" = "800 600" ] || e2e_fail "$label: window ${w}x$h, wanted the game folder's 800x600"
    e2e_close_game
    [ -s "$E2E_GAME_ERR" ] && e2e_fail "$label: stderr (a file) not empty"
    err=$E2E_WORK/terminal.out
    (cd "$elsewhere" && exec script -qfec "$(printf '%q' "$binary")" /dev/null </dev/null >"$err") &
    E2E_GAME_PID=$!
    E2E_PIDS+=("$E2E_GAME_PID")
    e2e_wait_window || e2e_fail "$label on a terminal: no window"
    e2e_close_game
    [ "$(tr -d '\r' <"$err")" = "tarvel: no Data/ or options.txt here; playing the game folder $wanted" ] ||
        e2e_fail "$label on a terminal: not the one line naming $wanted: '$(cat "$err")'"
}
expect_own_folder "build tree" "$tarvel" "$(realpath "$game_dir")"
prefix=$E2E_WORK/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null || e2e_fail "cmake --install failed"
for file in games/tarvel share/games/tarvel/options.txt share/games/tarvel/Data/Menu/menu.tga \
    share/applications/tarvel.desktop share/icons/hicolor/48x48/apps/tarvel.png \
    share/man/man6/tarvel.6.gz share/doc/tarvel/copyright; do
    [ -f "$prefix/$file" ] || e2e_fail "install: no $file"
done
installed=$prefix/games/tarvel
expect_own_folder "installed" "$installed" "$prefix/share/games/tarvel"
echo "ok: nothing here: the build tree's and the installed game folder; one line on a terminal only"

# 4. The installed game as a player meets it. Each run starts in START with
# the environment ENV... and wants the window W x H, framed or a popup (a
# popup can't be resized: its size hints fix it), and nothing on stderr.
home=$E2E_WORK/home
mkdir -p "$home/Data/Menu" "$E2E_WORK/xdg/tarvel" "$E2E_WORK/lonely"
read -r -a desktop_exec < <(sed -n 's/^Exec=//p' "$prefix/share/applications/tarvel.desktop")
[ "${desktop_exec[*]}" = "$installed --game $prefix/share/games/tarvel" ] ||
    e2e_fail "the desktop entry runs '${desktop_exec[*]}'"
expect_window() {
    local label=$1 start=$2 size=$3 kind=$4 hints
    shift 4
    E2E_GAMES=$((E2E_GAMES + 1))
    E2E_GAME_ERR=$E2E_WORK/game-$E2E_GAMES.err
    (cd "$start" && exec env -u XDG_CONFIG_HOME HOME="$home" "$@" 2>"$E2E_GAME_ERR") &
    E2E_GAME_PID=$!
    E2E_PIDS+=("$E2E_GAME_PID")
    e2e_wait_window || e2e_fail "$label: no window"
    read -r x y w h < <(e2e_geometry "Tarvel v0.1")
    [ "${w}x$h" = "$size" ] || e2e_fail "$label: window ${w}x$h, wanted $size"
    hints=$(xprop -name "Tarvel v0.1" WM_NORMAL_HINTS)
    if grep -q "maximum size: ${w} by $h" <<<"$hints"; then
        [ "$kind" = popup ] || e2e_fail "$label: a fixed-size popup, wanted a framed window"
        [ "$x $y" = "0 0" ] || e2e_fail "$label: popup at $x,$y"
    else
        [ "$kind" = framed ] || e2e_fail "$label: a framed window, wanted a popup"
    fi
    xwininfo -name Error >/dev/null 2>&1 && e2e_fail "$label: a message box"
    e2e_close_game
}
expect_window "desktop entry, home with Data/" "$home" 800x600 framed "${desktop_exec[@]}"
[ -s "$E2E_GAME_ERR" ] && e2e_fail "desktop entry: stderr not empty"
mkdir -p "$home/.config/tarvel"
echo "800 600 200 24 1" >"$home/.config/tarvel/options.txt"
expect_window "~/.config/tarvel/options.txt" "$home" 800x600 popup "${desktop_exec[@]}"
expect_window "found by the launcher" "$elsewhere" 800x600 popup "$installed"
echo "640 400 200 24 0" >"$E2E_WORK/xdg/tarvel/options.txt"
expect_window "XDG_CONFIG_HOME" "$home" 640x400 framed \
    env XDG_CONFIG_HOME="$E2E_WORK/xdg" "${desktop_exec[@]}"
expect_window "build tree with a player's file" "$elsewhere" 800x600 framed \
    env XDG_CONFIG_HOME="$E2E_WORK/xdg" "$tarvel"
echo "720 480 200 24 0" >"$elsewhere/one-off.txt"
expect_window "--options FILE" "$elsewhere" 720x480 framed \
    env XDG_CONFIG_HOME="$E2E_WORK/xdg" "${desktop_exec[@]}" --options one-off.txt
for err in "$E2E_WORK"/game-*.err; do
    [ -s "$err" ] && e2e_fail "$err: stderr not empty: $(cat "$err")"
done
[ "$(find "$home/.config" "$E2E_WORK/xdg" -type f | wc -l)" -eq 2 ] ||
    e2e_fail "a file was written in the settings folders: $(find "$home/.config" "$E2E_WORK/xdg")"
echo "ok: the desktop entry from a home with Data/, a player's own options.txt (fullscreen"
echo "    800x600, XDG_CONFIG_HOME), not for the build tree, --options before it; nothing written"

# Settings files the game refuses: the box can't say which file, one line
# before it does. Each case: LABEL, the start folder, the line's file and
# why, the box's text, then the command (run with HOME=$bad_home).
bad_home=$E2E_WORK/bad-home
mkdir -p "$bad_home/.config/tarvel" "$E2E_WORK/xdg-folder/tarvel/options.txt"
echo "abc 800 600" >"$bad_home/.config/tarvel/options.txt"
start=$(cd "$elsewhere" && pwd -P)
mkfifo "$start/fifo.txt"
echo "800 600 200 24 0" >"$start/unreadable.txt"
chmod 000 "$start/unreadable.txt"
cant_open="Can't Open Options file, reverting to defaults."
refused_cases=(
    "player's file, no number|$bad_home|$bad_home/.config/tarvel/options.txt|its first value is not a number|Can't Read Options File, reverting to defaults.|${desktop_exec[*]}"
    "player's file a folder|$home|$E2E_WORK/xdg-folder/tarvel/options.txt|Is a directory|$cant_open|env XDG_CONFIG_HOME=$E2E_WORK/xdg-folder ${desktop_exec[*]}"
    "--options missing|$start|$start/missing.txt|No such file or directory|$cant_open|$tarvel --options missing.txt"
    "--options a FIFO|$start|$start/fifo.txt|not a regular file|$cant_open|$tarvel --options fifo.txt"
)
# Root reads any file: the unreadable case only where permissions hold.
[ -r "$start/unreadable.txt" ] ||
    refused_cases+=("--options unreadable|$start|$start/unreadable.txt|Permission denied|$cant_open|$tarvel --options=unreadable.txt")
for case in "${refused_cases[@]}"; do
    IFS='|' read -r label from file why box command <<<"$case"
    read -r -a words <<<"$command"
    E2E_GAMES=$((E2E_GAMES + 1))
    E2E_GAME_ERR=$E2E_WORK/game-$E2E_GAMES.err
    (cd "$from" && exec env -u XDG_CONFIG_HOME HOME="$bad_home" "${words[@]}" 2>"$E2E_GAME_ERR") &
    E2E_GAME_PID=$!
    E2E_PIDS+=("$E2E_GAME_PID")
    e2e_wait_window Error || e2e_fail "$label: no 'Error' box"
    e2e_press_ok
    e2e_wait_window || e2e_fail "$label: no window after the box"
    read -r x y w h < <(e2e_geometry "Tarvel v0.1")
    [ "${w}x$h" = 640x480 ] || e2e_fail "$label: window ${w}x$h, wanted the defaults' 640x480"
    e2e_close_game
    want="tarvel: the settings file $file can't be read: $why"$'\n'"tarvel: Error: $box"
    [ "$(cat "$E2E_GAME_ERR")" = "$want" ] || e2e_fail "$label: stderr '$(cat "$E2E_GAME_ERR")', wanted '$want'"
done
rm -f "$start/fifo.txt" "$start/unreadable.txt"
echo "ok: ${#refused_cases[@]} refused settings files: the 'Error' box, 640x480, one line naming the file and why"

# A folder with only an options.txt is the game folder: its size, its pictures
# missing, one line each, and nothing says another folder is played.
echo "640 400 200 24 0" >"$E2E_WORK/lonely/options.txt"
expect_window "only options.txt" "$E2E_WORK/lonely" 640x400 framed "$installed"
grep -qxF "tarvel: ERROR : [Data/Font/baseFont.tga] File Not Found!" "$E2E_GAME_ERR" ||
    e2e_fail "only options.txt: no line for the folder's missing font"
grep -vqE '^tarvel: ERROR : \[Data/[A-Za-z0-9/_.-]+\] File Not Found!$' "$E2E_GAME_ERR" &&
    e2e_fail "only options.txt: a stderr line that is not a missing picture"
echo "ok: a folder with only options.txt plays that folder and reports its missing pictures"

# 5. The window's class is the desktop entry's StartupWMClass, whatever the
# binary's file is called.
class=$(sed -n 's/^StartupWMClass=//p' "$prefix/share/applications/tarvel.desktop")
cp "$tarvel" "$E2E_WORK/renamed"
for binary in "$installed" "$E2E_WORK/renamed"; do
    e2e_start_game "$binary" "$elsewhere" --game "$folder"
    e2e_wait_window || e2e_fail "WM_CLASS: no window"
    wm_class=$(xprop -name "Tarvel v0.1" WM_CLASS)
    e2e_close_game
    [ "$wm_class" = "WM_CLASS(STRING) = \"$class\", \"$class\"" ] ||
        e2e_fail "$(basename "$binary"): $wm_class, wanted StartupWMClass $class"
done
echo "ok: WM_CLASS is \"$class\", the desktop entry's StartupWMClass"

# 6. Displays the game can't use: one line, exit 1.
expect_refusal() {
    local label=$1 pattern=$2 code
    shift 2
    env "$@" "$tarvel" --game "$folder" 2>"$E2E_WORK/refusal.err"
    code=$?
    [ $code -eq 1 ] || e2e_fail "$label: exit $code, wanted 1"
    [ "$(wc -l <"$E2E_WORK/refusal.err")" -eq 1 ] && grep -q "$pattern" "$E2E_WORK/refusal.err" ||
        e2e_fail "$label: stderr '$(cat "$E2E_WORK/refusal.err")'"
}
free=
for n in $(seq 990 999); do
    [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || { free=$n; break; }
done
[ -n "$free" ] || e2e_fail "no free display number"
expect_refusal "unreachable display" "^tarvel: can't reach the display :$free" DISPLAY=:$free
expect_refusal "no display" "^tarvel: no display" -u DISPLAY -u WAYLAND_DISPLAY
for driver in offscreen dummy; do
    expect_refusal "$driver driver" "^tarvel: SDL_VIDEODRIVER=$driver makes no visible window" \
        SDL_VIDEODRIVER=$driver
done
echo "ok: unreachable display, no display, offscreen and dummy drivers: one line, exit 1"
