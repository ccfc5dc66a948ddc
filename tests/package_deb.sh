#!/usr/bin/env bash
# The .deb that cpack makes from a built tree: its runtime dependencies
# (dpkg-shlibdeps' libraries and the GL driver), and every file a player
# needs at its place under /usr: the binary, the game folder, the desktop
# entry (valid) and the icon at every size.
#   bash package_deb.sh BUILD_DIR
set -uo pipefail
build=$1
# e2e_fail, e2e_skip (a failure under the test command) and a scratch folder.
source "$(dirname "$0")/e2e/lib.sh"
for tool in cpack dpkg-deb dpkg-shlibdeps file desktop-file-validate; do
    command -v "$tool" >/dev/null || e2e_skip "$tool missing"
done
work=$E2E_WORK

cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; e2e_fail "cpack failed"; }
debs=("$work"/tarvel_0.1-1_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || e2e_fail "no tarvel_0.1-1_ARCH.deb in $(ls "$work")"
deb=${debs[0]}

depends=$(dpkg-deb -f "$deb" Depends)
names=$(tr ',|' '\n\n' <<<"$depends" | sed 's/^ *//; s/ .*//')
for package in libgl1-mesa-dri libsdl2-2.0-0 libgl1 libglu1-mesa libstdc++6 libc6; do
    grep -qxF "$package" <<<"$names" || e2e_fail "Depends lacks $package: $depends"
done

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/files"
wanted=(/usr/bin/tarvel /usr/share/tarvel/options.txt /usr/share/applications/tarvel.desktop)
while IFS= read -r file; do
    wanted+=("/usr/share/tarvel/Data/${file#"$build"/game/Data/}")
done < <(find "$build/game/Data" -type f)
for n in 256 128 64 48 32; do wanted+=("/usr/share/icons/hicolor/${n}x$n/apps/tarvel.png"); done
for file in "${wanted[@]}"; do
    grep -qxF "$file" "$work/files" || e2e_fail "the package lacks $file"
done

dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/tarvel.desktop" || e2e_fail "invalid desktop entry"
echo "ok: $(basename "$deb"): Depends $depends; ${#wanted[@]} files in place"
