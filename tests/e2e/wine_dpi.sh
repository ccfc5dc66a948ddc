#!/usr/bin/env bash
# The Win32 backend under Wine when its window moves to a monitor of another
# scale (tests/win32/dpi_check.cpp sends WM_DPICHANGED in the game's own
# process, as the system does): the client area follows the new scale, the
# game is still told its own size, the picture is shown at twice its size and
# the pointer maps back; then back at 96 dpi.
# Run as `bash wine_dpi.sh DPI_CHECK_EXE` with WINE and WINEPREFIX set.
set -uo pipefail
exe=$(realpath "$1")
source "$(dirname "$0")/lib.sh"
[ -f "$exe" ] || e2e_skip "no $exe (build the tarvel-win64 target first)"
e2e_require Xvfb
export WINEDEBUG=-all
wineserver=${WINESERVER:-$(dirname "$WINE")/wineserver}
[ -x "$wineserver" ] || wineserver=$(command -v wineserver) || e2e_fail "no wineserver beside $WINE"
wine_cleanup() {
    "$wineserver" -k 2>/dev/null
    timeout 10 "$wineserver" -w 2>/dev/null
    e2e_cleanup
}
trap wine_cleanup EXIT
# The prefix's session starts afresh on this screen (a session started
# without a display makes no windows), at 96 dpi.
"$wineserver" -k 2>/dev/null
timeout 10 "$wineserver" -w 2>/dev/null
e2e_start_xvfb 2000x1500x24
"$WINE" reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f >/dev/null 2>&1
cd "$E2E_WORK" || e2e_fail "no scratch folder"
timeout 120 "$WINE" "$exe" >"$E2E_WORK/out" 2>"$E2E_WORK/err"
code=$?
[ $code -eq 0 ] || e2e_fail "exit $code: $(cat "$E2E_WORK/err")"
[ -s "$E2E_WORK/err" ] && e2e_fail "stderr not empty: $(cat "$E2E_WORK/err")"
echo "ok: at 192 dpi a 1600 x 1200 client area, the game told 800 x 600, its pixels 2 x 2 and the pointer mapped back; at 96 dpi as before"
