#!/usr/bin/env bash
# docs/making-a-game.md followed as written: every ```sh block of it, in order
# and in one shell, on a scratch copy of the tree (as a clone has it, without
# build folders), from its top folder. The blocks build the game, make a game
# folder with pictures drawn by ImageMagick and sounds made by Python, apply
# the guide's five patches from the markdown, build again and replay scripts
# that reach the new screen and the new scene; the `sh display` blocks play the
# real game on Xvfb (a recording among them). Then the screenshots and the
# soundtrack they left are checked here (the samples by guide_sound.py), and
# the guide's game is played once more on the SDL backend, its sound written
# by SDL's disk driver.
# Run as `bash guide.sh SOURCE_DIR`.
set -uo pipefail
src=$(realpath "$1")
source "$(dirname "$0")/e2e/lib.sh"
e2e_require cmake convert compare patch awk tar python3 Xvfb xdotool xdpyinfo xwininfo xwd
work=$E2E_WORK
tree=$work/tarvel
shots=$work/shots

mkdir "$tree"
tar -C "$src" --exclude=./.git --exclude='./build*' --exclude=./out -cf - . | tar -C "$tree" -xf - ||
    e2e_fail "can't copy the tree"
# A `sh display` block plays the real game in a window: it runs in the
# background on the virtual screen, and its window is closed (SIGTERM, which
# the game takes as the close box) once it is up, as the player would.
cat >"$work/steps.sh" <<'PRELUDE'
with_display() {
    local job pid
    bash -euo pipefail -c "$(cat)" &
    job=$!
    pid=$(timeout 60 xdotool search --sync --name '^Tarvel v0.1$' getwindowpid | head -n 1) ||
        { echo "no game window came up" >&2; kill $job; return 1; }
    kill -TERM "$pid"
    wait $job
}
PRELUDE
awk '/^```sh$/{on=1; next}
     /^```sh display$/{on=2; print "with_display <<'"'"'DISPLAY_BLOCK'"'"'"; next}
     /^```/{if (on == 2) print "DISPLAY_BLOCK"; on=0}
     on' "$src/docs/making-a-game.md" >>"$work/steps.sh"
[ "$(grep -c 'patch -p1' "$work/steps.sh")" -eq 5 ] || e2e_fail "the guide's five patch steps are missing"
[ "$(grep -c '^with_display <<' "$work/steps.sh")" -eq 2 ] || e2e_fail "the guide's two runs of the game are missing"

e2e_start_xvfb
# A few cores: other tests run beside this one.
(cd "$tree" && CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4} \
    bash -euo pipefail "$work/steps.sh") >"$work/steps.log" 2>&1 ||
    e2e_fail "a step of the guide failed; its last lines:
$(tail -n 40 "$work/steps.log")"
echo "ok: every step of the guide ran"

# "R G B" of one pixel, from the top left of a screenshot.
near() { # WHAT FILE X Y RGB
    local got
    got=$(e2e_pixel "$2" "$3" "$4")
    e2e_close_to "$got" "$5" || e2e_fail "$1: pixel ($3, $4) of $(basename "$2") is $got, wanted about $5"
}
dark_blue="16 32 64" orange="224 160 32"
near "the logo's band is at the top" "$shots/logo.png" 400 40 "$orange"
near "the logo below its band" "$shots/logo.png" 100 300 "$dark_blue"
near "the logo's bottom" "$shots/logo.png" 400 560 "$dark_blue"
echo "ok: the guide's logo is shown, the right way up"

near "the credits' band is at the top" "$shots/credits.png" 400 40 "192 64 64"
near "the credits below their band" "$shots/credits.png" 100 300 "32 48 24"
echo "ok: the menu's bottom item opens the new screen with the guide's picture"

near "the new scene's ball" "$shots/scene2.png" 400 300 "32 192 224"
near "the new scene's band" "$shots/scene2.png" 400 20 "192 128 32"
if e2e_close_to "$(e2e_pixel "$shots/scene1.png" 400 300)" "32 192 224"; then
    e2e_fail "scene 1 shows the new scene's ball"
fi
echo "ok: the level shows scene 1, and space the new scene with its masked ball"

# The bottom label's "(soon)", which the guide's labels drop: the shipped
# labels, played the same way, differ there.
mkdir "$work/shipped"
(cd "$work/shipped" && "$tree/build/tarvel-replay" --game "$tree/build/game" "$shots/tour.replay") \
    >/dev/null 2>&1 || e2e_fail "the tour on the shipped art failed"
e2e_crop "$shots/menu.png" 270 392 70 24 "$work/ours.png"
e2e_crop "$work/shipped/menu.png" 270 392 70 24 "$work/theirs.png"
differing=$(compare -metric AE "$work/ours.png" "$work/theirs.png" null: 2>&1)
[ "${differing%.*}" -gt 40 ] 2>/dev/null ||
    e2e_fail "the menu's bottom label looks like the shipped one ($differing pixels differ)"
echo "ok: the menu shows the guide's labels"

grep -qx "tour: the same frames" "$work/steps.log" || e2e_fail "the regression check said nothing"
grep -qx "window 800 600 framed" "$shots/session.replay" || e2e_fail "the recorded session names no window"
[ -s "$shots/session-end.png" ] || e2e_fail "the recorded session left no screenshot"
for shot in logo menu-hover level; do
    [ "$tree/docs/screenshots/$shot.png" -nt "$work/steps.sh" ] ||
        e2e_fail "make-screenshots.sh didn't write $shot.png"
done
echo "ok: the regression check and the screenshots"

# Pixels of the W x H piece at (X, Y) within 8 of the colour "R G B".
tinted() { # FILE X Y W H RGB
    convert "$1" -crop "${4}x${5}+${2}+${3}" +repage -depth 8 txt:- |
        awk -F'[(),]+' -v want="$6" '
            function off(a, b) { return a > b ? a - b : b - a }
            BEGIN { split(want, w, " ") }
            NR > 1 && off($3, w[1]) <= 8 && off($4, w[2]) <= 8 && off($5, w[3]) <= 8 { n++ }
            END { print n + 0 }'
}
# A line printed at window (X, Y) lies in desktop rows 600 - Y - 16 to 600 - Y.
text_at() { # WHAT FILE X Y W RGB
    local inside above
    inside=$(tinted "$2" "$3" $((600 - $4 - 16)) "$5" 16 "$6")
    above=$(tinted "$2" "$3" $((600 - $4 - 40)) "$5" 20 "$6")
    [ "$inside" -ge 150 ] && [ "$above" -eq 0 ] ||
        e2e_fail "$1: $inside pixels of ($6) in its line of $(basename "$2"), $above above it"
}
yellow="255 255 75" green="127 255 141" # the tints added to the pictures
text_at "the credits' line" "$shots/credits-text.png" 208 120 384 "$yellow"
text_at "the line in the credits' own font" "$shots/credits-text.png" 248 200 304 "160 252 255"
text_at "scene 2's name" "$shots/scene2.png" 40 164 352 "$green"
[ "$(tinted "$shots/scene1.png" 40 420 352 16 "$green")" -eq 0 ] || e2e_fail "scene 1 shows scene 2's name"
echo "ok: the credits' lines in both fonts and scene 2's name, in their tints where they were printed"

if e2e_close_to "$(e2e_pixel "$shots/credits-left.png" 400 40)" "192 64 64"; then
    e2e_fail "Escape left the credits on the screen"
fi
for at in "30 300" "400 20" "770 300"; do
    [ "$(e2e_pixel "$shots/credits-left.png" $at)" = "$(e2e_pixel "$shots/menu.png" $at)" ] ||
        e2e_fail "after Escape, pixel ($at) isn't the menu's"
done
echo "ok: Escape on the credits leads back to the menu"

sounds=$work/mygame/Data/Sounds
# The script's click on "Credits" comes after 4000 ms of waits.
python3 "$(dirname "$0")/guide_sound.py" soundtrack "$shots/credits.wav" \
    "$sounds/click.wav" "$sounds/music.wav" 4000 || e2e_fail "the soundtrack isn't the guide's sounds"

# The guide's game on the SDL backend: past the slides with real clicks, the
# pointer on "Credits", one click, and the sound SDL's disk driver wrote.
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/disk.raw
e2e_start_game "$tree/build/tarvel" "$work/mygame"
unset SDL_AUDIODRIVER SDL_DISKAUDIOFILE
e2e_wait_window || e2e_fail "the guide's game made no window"
# Clicks in the top-right corner, clear of the menu's items, until the menu
# page is up (the slides go on by themselves too).
e2e_move_pointer 780 40
page=$(e2e_mean "$shots/menu.png" 20 100 40 300)
for _ in $(seq 40); do
    e2e_screenshot "$E2E_SHOT"
    e2e_close_to "$(e2e_mean "$E2E_SHOT" 20 100 40 300)" "$page" 6 && break
    e2e_press
    sleep 0.4
done
e2e_move_pointer 250 436
e2e_wait_area "the menu's Credits item, hovered" 270 392 70 24 "$(e2e_mean "$shots/menu.png" 270 392 70 24)"
[ ! -e "$work/disk.raw" ] || e2e_fail "the game opened the sound stream before the credits"
e2e_press
e2e_wait_area "the credits" 300 10 200 50 "192 64 64"
sleep 1
e2e_close_game
python3 "$(dirname "$0")/guide_sound.py" disk "$work/disk.raw" "$sounds/click.wav" ||
    e2e_fail "SDL's disk driver didn't get the click"
echo "ok: the guide's game on SDL plays the click through the disk driver"

# The guide's game as a page: the scratch build's page (Debian's emscripten,
# about 40 s at 4 cores), its game folder the guide's, played in headless
# Chromium under the browser's own autoplay policy: the click-to-play
# overlay, the slides, a real click on "Credits", and what the page's
# ScriptProcessorNode handed the browser. Without emscripten, chromium or
# puppeteer-core (tests/web's npm ci) the page isn't checked.
chromium=$(command -v chromium chromium-browser | head -n 1)
web_modules=$src/tests/web/node_modules/puppeteer-core
if ! command -v node >/dev/null || [ -z "$chromium" ] || [ ! -d "$web_modules" ] ||
    ! (cd "$tree" && cmake --build build --target help | grep ' tarvel-web$' >/dev/null); then
    echo "skip: the guide's page (no emscripten, node, chromium or tests/web/node_modules)"
    exit 0
fi
# The page preloads its build's TARVEL_DATA_DIR: the host build passes its
# own art, so the page build is pointed at the guide's folder, sounds and all.
web_env=(NODE_PATH=/usr/share/nodejs)
[ ! -d "$tree/build/web-cache" ] || web_env+=(EM_CACHE="$tree/build/web-cache" EM_FROZEN_CACHE=0)
(cd "$tree" && cmake --build build --target tarvel-web &&
    env "${web_env[@]}" cmake build/web -DTARVEL_DATA_DIR="$work/mygame/Data" &&
    env "${web_env[@]}" cmake --build build/web) >"$work/web.log" 2>&1 ||
    e2e_fail "the guide's page didn't build; its last lines:
$(tail -n 20 "$work/web.log")"
page=$tree/build/web/tarvel-web
mkdir "$work/web"
CHROMIUM=$chromium node "$src/tests/web/audio_page.mjs" click "$page" "$work/web" \
    "$(e2e_mean "$shots/menu.png" 20 100 40 300)" "$(e2e_mean "$shots/menu.png" 270 392 70 24)" \
    "$sounds/click.wav" || e2e_fail "the guide's page didn't play the click"
echo "ok: the guide's page, past its overlay, runs its AudioContext and plays the click"
