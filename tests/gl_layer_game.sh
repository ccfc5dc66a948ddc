#!/usr/bin/env bash
# The game through the GL layer the web build links, on Mesa:
#   bash gl_layer_game.sh TARVEL_REPLAY TARVEL_REPLAY_GL_LAYER GAME_DIR
# Both runners play the demo and the browser test's path; every shot must be
# the same to the pixel, and the layered run must end cleanly with nothing
# on stderr (it fails when the game gives a primitive a colour inside
# glBegin but not with every vertex).
#
# One difference is Mesa's: its glPopAttrib(GL_CURRENT_BIT) after a nested
# push and pop gives back the inner push's colour (Mesa 22.3), so on Mesa the
# menu's 90% alpha outlives the menu and the level's HUD lines are drawn at
# 90%; through the layer, as GL defines it, the colour comes back to white.
# In the level's shots the HUD lines (x < 200, y from 552 down) are left out
# of the comparison; instead the layered run's HUD must be white at full
# strength: the stem of the "F" of the FPS line, solid in the font, is pure
# white over whatever the level shows behind it (at 90% the font's additive
# stroke lets a dark background through).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e/lib.sh"

plain=${1:?TARVEL_REPLAY}
layered=${2:?TARVEL_REPLAY_GL_LAYER}
game=${3:?GAME_DIR}
e2e_require compare
e2e_require_data "$game"

for script in "$here/../tools/replay/demo.replay" "$here/web/path.replay"; do
    name=$(basename "$script" .replay)
    mkdir -p "$E2E_WORK/$name/plain" "$E2E_WORK/$name/layer"
    (cd "$E2E_WORK/$name/plain" && "$plain" --game "$game" "$script" >/dev/null) ||
        e2e_fail "$name: the plain runner failed"
    (cd "$E2E_WORK/$name/layer" && "$layered" --game "$game" "$script" >/dev/null 2>../layer.err)
    status=$?
    [ "$status" -eq 0 ] || e2e_fail "$name: the runner over the GL layer ended with $status: $(cat "$E2E_WORK/$name/layer.err")"
    [ -s "$E2E_WORK/$name/layer.err" ] && e2e_fail "$name: the GL layer said: $(cat "$E2E_WORK/$name/layer.err")"
    count=0
    for shot in "$E2E_WORK/$name/plain"/*.png; do
        other=$E2E_WORK/$name/layer/$(basename "$shot")
        [ -f "$other" ] || e2e_fail "$name: no $(basename "$shot") over the GL layer"
        case $(basename "$shot") in
        level*.png | dragged.png | final.png)
            hud=(-fill black -draw "rectangle 0,552 199,599")
            ;;
        *) hud=() ;;
        esac
        if [ ${#hud[@]} -gt 0 ]; then
            stem=$(convert "$other" -crop 2x9+14+577 +repage -separate -evaluate-sequence min \
                -format '%[fx:round(255*minima)]' info:)
            [ "$stem" = 255 ] || e2e_fail "$name: $(basename "$shot") over the GL layer: the HUD's" \
                "stroke goes down to $stem, not pure white (the frame's colour not restored)"
        fi
        convert "$shot" "${hud[@]}" "$E2E_WORK/a.png" && convert "$other" "${hud[@]}" "$E2E_WORK/b.png"
        differ=$(compare -metric AE "$E2E_WORK/a.png" "$E2E_WORK/b.png" null: 2>&1)
        [ "$differ" = 0 ] || e2e_fail "$name: $(basename "$shot") differs in $differ pixels over the GL layer"
        count=$((count + 1))
    done
    [ "$count" -gt 0 ] || e2e_fail "$name: no shots"
    echo "ok: $name, $count shots the same over the GL layer"
done
