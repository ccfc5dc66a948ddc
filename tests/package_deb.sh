#!/usr/bin/env bash
# The .deb that cpack makes from a built tree, as a distribution would take it:
#   - lintian finds no error and no warning;
#   - its runtime dependencies (dpkg-shlibdeps' libraries and the GL driver);
#   - every file a player needs at its place in the games layout: the binary
#     in /usr/games, the game folder in /usr/share/games/tarvel, the desktop
#     entry (valid, naming that folder, its StartupWMClass the window's class),
#     the icon at every size, the manual page, copyright and changelog;
#   - the copyright file is DEP-5 and carries LICENSE's text; the changelog's
#     version and signature are the package's;
#   - the manual page renders without a warning, and every option of --help is
#     in it and in the README, every file it names is in the package.
#   bash package_deb.sh BUILD_DIR
set -uo pipefail
build=$1
source_dir=$(cd "$(dirname "$0")/.." && pwd)
# e2e_fail, e2e_skip (a failure under the test command) and a scratch folder.
source "$(dirname "$0")/e2e/lib.sh"
for tool in cpack dpkg-deb dpkg-shlibdeps dpkg-parsechangelog file desktop-file-validate lintian man; do
    command -v "$tool" >/dev/null || e2e_skip "$tool missing"
done
work=$E2E_WORK

cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; e2e_fail "cpack failed"; }
debs=("$work"/tarvel_0.1-1_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || e2e_fail "no tarvel_0.1-1_ARCH.deb in $(ls "$work")"
deb=${debs[0]}

lintian --info --fail-on error,warning "$deb" >"$work/lintian.log" 2>"$work/lintian.err" ||
    { cat "$work/lintian.log" "$work/lintian.err"; e2e_fail "lintian: errors or warnings (above)"; }
grep -v "running with root privileges" "$work/lintian.err" | grep . &&
    e2e_fail "lintian could not check the package"

depends=$(dpkg-deb -f "$deb" Depends)
names=$(tr ',|' '\n\n' <<<"$depends" | sed 's/^ *//; s/ .*//')
for package in libgl1-mesa-dri libsdl2-2.0-0 libgl1 libglu1-mesa libstdc++6 libc6; do
    grep -qxF "$package" <<<"$names" || e2e_fail "Depends lacks $package: $depends"
done

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/files"
game=/usr/share/games/tarvel
wanted=(/usr/games/tarvel $game/options.txt /usr/share/applications/tarvel.desktop
    /usr/share/man/man6/tarvel.6.gz /usr/share/doc/tarvel/copyright
    /usr/share/doc/tarvel/changelog.Debian.gz)
while IFS= read -r file; do
    wanted+=("$game/Data/${file#"$build"/game/Data/}")
done < <(find "$build/game/Data" -type f)
for n in 256 128 64 48 32; do wanted+=("/usr/share/icons/hicolor/${n}x$n/apps/tarvel.png"); done
for file in "${wanted[@]}"; do
    grep -qxF "$file" "$work/files" || e2e_fail "the package lacks $file"
done

root=$work/root
dpkg-deb -x "$deb" "$root"
entry=$root/usr/share/applications/tarvel.desktop
desktop-file-validate "$entry" || e2e_fail "invalid desktop entry"
grep -qxF "Exec=/usr/games/tarvel --game $game" "$entry" ||
    e2e_fail "the desktop entry doesn't name the game folder: $(grep ^Exec= "$entry")"
grep -qxF "StartupWMClass=tarvel" "$entry" || e2e_fail "no StartupWMClass=tarvel in the desktop entry"

copyright=$root/usr/share/doc/tarvel/copyright
head -1 "$copyright" | grep -qxF "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ||
    e2e_fail "copyright: not the machine-readable format"
# The licence paragraph, unfolded, is LICENSE's text from its first sentence on.
awk 'text; last == "" && /^License: Zlib$/ { text = 1 } { last = $0 }' "$copyright" |
    sed 's/^ \.$//; s/^ //' >"$work/licence"
sed -n '/^This software/,$p' "$source_dir/LICENSE" | sed '/^The same licence covers/,$d' |
    sed -e :a -e '/^\n*$/{$d;N;ba' -e '}' >"$work/licence.wanted"
diff "$work/licence.wanted" "$work/licence" || e2e_fail "copyright: the licence text is not LICENSE's"
grep -q "^Copyright: 2026 The Tarvel developers$" "$copyright" || e2e_fail "copyright: no copyright line"

gunzip -c "$root/usr/share/doc/tarvel/changelog.Debian.gz" >"$work/changelog"
version=$(dpkg-parsechangelog -l "$work/changelog" -S Version)
[ "$version" = "$(dpkg-deb -f "$deb" Version)" ] || e2e_fail "changelog: version $version"
signed=$(dpkg-parsechangelog -l "$work/changelog" -S Maintainer)
[ "$signed" = "$(dpkg-deb -f "$deb" Maintainer)" ] || e2e_fail "changelog: signed by $signed"

page=$root/usr/share/man/man6/tarvel.6.gz
MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$page" >"$work/man.txt" 2>"$work/man.err"
[ -s "$work/man.err" ] && { cat "$work/man.err"; e2e_fail "man -l: warnings (above)"; }
grep -q "^TARVEL(6)" "$work/man.txt" || e2e_fail "man -l: no page"
# Both documents name every option the program takes, and the page names no
# installed file the package lacks.
options=$("$build/tarvel" --help | grep -oE -- '(^| )-(-[a-z]+|[a-zA-Z])\b' | sed 's/ //')
[ -n "$options" ] || e2e_fail "no options in --help"
for option in $options; do
    grep -q -- "$option\b" "$work/man.txt" || e2e_fail "the manual page lacks $option"
    grep -q -- "$option\b" "$source_dir/README.md" || e2e_fail "README.md lacks $option"
done
for file in $(grep -oE '/usr/[a-z0-9/._-]*[a-z0-9/]' "$work/man.txt" | sort -u); do
    [ -e "$root$file" ] || e2e_fail "the manual page names $file, which the package lacks"
done
echo "ok: $(basename "$deb"): lintian clean; Depends $depends; ${#wanted[@]} files in place;" \
    "copyright, changelog and manual page checked"
