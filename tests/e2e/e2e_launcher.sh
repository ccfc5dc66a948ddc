#!/usr/bin/env bash
# The launcher's options and the game folder it plays, with the real binary:
#   - --help, --version and an unknown option answer without a display; an
#     argument that isn't an option is ignored;
#   - --game DIR from another folder plays DIR (its options.txt's size);
#   - with no Data/ in the working directory the build tree's game folder is
#     played, said in one stderr line, and the same for an installed tree
#     (cmake --install into a scratch prefix) with its share/tarvel;
#   - an unreachable display and SDL's offscreen driver each end with 1 and
#     one stderr line.
set -uo pipefail
tarvel=$1
game_dir=$2
source "$(dirname "$0")/lib.sh"

e2e_require Xvfb xwininfo xdpyinfo cmake
e2e_require_data "$game_dir"
tarvel=$(realpath "$tarvel")
build=$(dirname "$tarvel")

# 1. Answers without a window: no display at all.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$tarvel" --help 2>"$E2E_WORK/help.err")
code=$?
[ $code -eq 0 ] || e2e_fail "--help: exit $code"
grep -q -- "--game DIR" <<<"$out" || e2e_fail "--help: no usage on stdout"
[ -s "$E2E_WORK/help.err" ] && e2e_fail "--help: stderr not empty"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$tarvel" --version 2>&1)
code=$?
[ $code -eq 0 ] && [ "$out" = "Tarvel 0.1" ] || e2e_fail "--version: exit $code, '$out'"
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
echo "ok: --help, --version, unknown options: no display needed, exit 0, 0, 2; stray arguments ignored"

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

# 3. No Data/ here: the game folder of the build tree, then of an install.
expect_own_folder() {
    local label=$1 binary=$2 wanted=$3
    e2e_start_game "$binary" "$elsewhere"
    e2e_wait_window || e2e_fail "$label: no window"
    sleep 0.5
    e2e_close_game
    [ "$(cat "$E2E_GAME_ERR")" = "tarvel: no Data/ folder here; playing the game folder $wanted" ] ||
        e2e_fail "$label: stderr is not the one line naming $wanted"
}
expect_own_folder "build tree" "$tarvel" "$(realpath "$game_dir")"
cmake --install "$build" --prefix "$E2E_WORK/prefix" >/dev/null || e2e_fail "cmake --install failed"
for file in bin/tarvel share/tarvel/options.txt share/tarvel/Data/Menu/menu.tga \
    share/applications/tarvel.desktop share/icons/hicolor/48x48/apps/tarvel.png; do
    [ -f "$E2E_WORK/prefix/$file" ] || e2e_fail "install: no $file"
done
expect_own_folder "installed" "$E2E_WORK/prefix/bin/tarvel" "$E2E_WORK/prefix/share/tarvel"
echo "ok: no Data/ here: the build tree's and the installed game folder, one stderr line each"

# 4. Displays the game can't use: one line, exit 1.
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
