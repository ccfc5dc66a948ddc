#!/usr/bin/env bash
# The Win32 backend's sound stream under Wine (tests/win32/sound_check.cpp):
# with Wine's sound drivers turned off, one line and a silent, clean end; with
# Wine's own choice, either the sound is played out through waveOut or, with
# no device, the same one line.
# Run as `bash wine_sound.sh SOUND_CHECK_EXE` with WINE and WINEPREFIX set.
set -uo pipefail
exe=$(realpath "$1")
source "$(dirname "$0")/lib.sh"
[ -f "$exe" ] || e2e_skip "no $exe (build the tarvel-win64 target first)"
work=$E2E_WORK
cd "$work" || e2e_fail "no scratch folder"
export WINEDEBUG=-all

WINEDLLOVERRIDES="winepulse.drv,winealsa.drv,winecoreaudio.drv,wineoss.drv=d" \
    timeout 120 "$WINE" "$exe" >"$work/out" 2>"$work/err"
code=$?
[ $code -eq 0 ] || e2e_fail "no sound driver: exit $code: $(cat "$work/err")"
lines=$(grep -c . "$work/err")
[ "$lines" -eq 1 ] && grep -q '^tarvel: no sound device (waveOutOpen: .*): the game plays silently' "$work/err" ||
    e2e_fail "no sound driver: wanted one line, got: $(cat "$work/err")"
echo "ok: without a sound driver, one line and silence"

# Wine's ALSA driver on a machine without a sound card has ALSA's library
# print lines of its own; ours are the others.
timeout 120 "$WINE" "$exe" >"$work/out" 2>"$work/all"
code=$?
grep -v '^ALSA lib ' "$work/all" >"$work/err"
[ $code -eq 0 ] || e2e_fail "Wine's own driver: exit $code: $(cat "$work/err")"
if [ -s "$work/err" ]; then
    [ "$(grep -c . "$work/err")" -eq 1 ] && grep -q '^tarvel: no sound device' "$work/err" ||
        e2e_fail "Wine's own driver: $(cat "$work/err")"
    echo "ok: Wine's own driver has no device here: one line and silence"
else
    echo "ok: Wine's own driver played the sound out through waveOut"
fi
