#!/usr/bin/env bash
# The page in headless Chromium, held to the desktop replay's shots of the
# same script:
#   bash web_e2e.sh WEB_DIR TARVEL_REPLAY GAME_DIR
# WEB_DIR is the page's folder (cmake --build build --target tarvel-web),
# GAME_DIR the host's game folder (its Data/ is the page's). FILE_PACKAGER
# and CHROMIUM come from the environment (CTest sets them). puppeteer-core
# comes from tests/web/node_modules (npm ci there; tools/install-deps.sh
# --test does it).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/lib.sh"

web=${1:?WEB_DIR}
replay=${2:?TARVEL_REPLAY}
game=${3:?GAME_DIR}
e2e_require node convert
e2e_require_data "$game"
[ -f "$web/tarvel.wasm" ] || e2e_skip "no page in $web (cmake --build build --target tarvel-web)"
[ -d "$here/node_modules/puppeteer-core" ] || e2e_skip "no puppeteer-core (npm ci in $here)"
[ -x "${CHROMIUM:-}" ] || e2e_skip "no chromium"
[ -n "${FILE_PACKAGER:-}" ] || e2e_skip "no emscripten file_packager"

# The desktop's pictures of the two scripts, as raw RGB.
shots=$E2E_WORK/shots
mkdir -p "$shots"
(cd "$shots" && "$replay" --game "$game" "$here/path.replay" >/dev/null &&
    "$replay" --game "$game" "$here/small.replay" >/dev/null) || e2e_fail "the desktop replay failed"
for png in "$shots"/*.png; do
    convert "$png" -depth 8 "rgb:${png%.png}.rgb" || e2e_fail "can't convert $png"
done

TARVEL_DATA_DIR=$game/Data node "$here/play_page.mjs" "$web" "$shots" "$E2E_WORK" "$replay" "$game" ||
    e2e_fail "the page did not play as the desktop does"
node "$here/load_page.mjs" "$web" "$shots" "$E2E_WORK" ||
    e2e_fail "the page did not load, fit or explain itself as it should"
node "$here/touch_page.mjs" "$web" "$shots" "$E2E_WORK" "$replay" "$game" ||
    e2e_fail "the page did not play with a finger"
node "$here/blend_once.mjs" ||
    e2e_fail "the browser's one pass of a mask and its image differs from its two passes"
node "$here/audio_page.mjs" none "$web" "$E2E_WORK" ||
    e2e_fail "the shipped page made a sound stream or wrote to the console"
