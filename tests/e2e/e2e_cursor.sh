#!/usr/bin/env bash
# The real binary under Xvfb: the cursor sprite follows the real pointer. The
# sprite's top-left corner is 32 pixels above the pointer, and wherever its
# mask is solid the screen shows the cursor picture (the rightmost one of
# Data/Mouse/mouse.tga, the picture the game starts with) pixel for pixel,
# whatever is drawn behind it. Then the close request ends the game with 0.
set -uo pipefail
tarvel=$1
game_dir=$2
source "$(dirname "$0")/lib.sh"

e2e_require Xvfb xdotool xwininfo xdpyinfo xwd convert
e2e_require_data "$game_dir"
for art in mouse.tga mouseMask.tga; do
    [ -f "$game_dir/Data/Mouse/$art" ] || e2e_skip "no Data/Mouse/$art"
done

# The reference: picture 3 of the strip, and the pixels where its mask is
# fully solid (white in figure.png), where the screen must equal the picture.
e2e_cursor_pieces "$game_dir/Data"
ref=$E2E_WORK/picture.png
figure=$E2E_WORK/figure.png
solid=$(convert "$figure" -format '%[fx:round(mean*w*h)]' info:)
[ "$solid" -ge 20 ] || e2e_fail "the cursor mask has only $solid solid pixels"

# Largest difference (0..255) between the screen and the picture over the
# solid pixels, with the pointer at desktop (x, y).
sprite_error() {
    local shot=$1 x=$2 y=$3
    local piece=$E2E_WORK/piece.png
    e2e_crop "$shot" "$x" $((y - 32)) 32 32 "$piece"
    convert "$piece" "$ref" -compose difference -composite "$figure" -compose multiply \
        -composite -separate -evaluate-sequence max -format '%[fx:round(255*maxima)]' info:
}

shows_sprite() { [ "$(sprite_error "$1" "$2" "$3")" -le 8 ]; }

# Puts the pointer at (x, y) and takes screenshots until one shows the sprite
# there; leaves it in $shot. The pointer is put there again while none does: a
# move made while the game's window is still coming up can go unseen.
shot=$E2E_WORK/shot.png
move_until_sprite() {
    e2e_act_until "$E2E_TIMEOUT" "e2e_move_pointer $1 $2" \
        "e2e_screenshot '$shot' && shows_sprite '$shot' $1 $2"
}

e2e_start_xvfb 800x600x24
folder=$(e2e_game_folder cursor "800 600 200 24 0" "$game_dir")
e2e_start_game "$tarvel" "$folder"
e2e_wait_window || e2e_fail "no window 'Tarvel v0.1'"

move_until_sprite 250 200 ||
    e2e_fail "no cursor sprite at (250, 200) (error $(sprite_error "$shot" 250 200))"
shows_sprite "$shot" 600 450 && e2e_fail "a cursor sprite where the pointer is not"
echo "ok: sprite at (250, 168)..(282, 200) for the pointer at (250, 200)"

move_until_sprite 600 450 ||
    e2e_fail "the sprite did not follow the pointer to (600, 450) (error $(sprite_error "$shot" 600 450))"
shows_sprite "$shot" 250 200 && e2e_fail "the sprite stayed behind at (250, 200)"
echo "ok: the sprite followed the pointer to (600, 450)"

e2e_close_game
echo "ok: closed with 0"
