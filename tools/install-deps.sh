#!/usr/bin/env bash
# Installs the Debian packages that are missing, through sudo when not root.
#
#   tools/install-deps.sh             the play set: build the game and its art, play it
#   tools/install-deps.sh --package   and what cpack needs to make the .deb
#   tools/install-deps.sh --test      the play set and the test set (unit, end-to-end,
#                                     sanitizer, fuzz, package and benchmark runs, and
#                                     the Windows program under Wine)
set -euo pipefail

play=(
    cmake g++ make pkg-config
    libsdl2-dev
    libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri libegl1 libegl-dev
    libfreetype-dev fonts-dejavu-core
    libpng-dev
    libdecor-0-plugin-1-cairo
)
package=(dpkg-dev file)
test=(
    "${package[@]}" desktop-file-utils
    clang-19 libclang-rt-19-dev llvm-19
    libstb-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xfonts-base xdotool x11-utils x11-apps imagemagick
    openbox weston zenity stress-ng
)
# The Windows program and its end-to-end run (test set): the mingw-w64 cross
# compiler with the Win32, WGL and DirectInput headers and import libraries,
# Wine's 64-bit loader, and the X libraries Wine loads at run time (display
# modes, pointer, cursor).
windows=(
    g++-mingw-w64-x86-64 wine64
    libxrandr2 libxi6 libxrender1 libxcursor1 libxfixes3 libxcomposite1 libxinerama1 libxxf86vm1
)

packages=("${play[@]}")
case "${1:-}" in
"") ;;
--package) packages+=("${package[@]}") ;;
--test) packages+=("${test[@]}" "${windows[@]}") ;;
*)
    echo "usage: $0 [--package | --test]" >&2
    exit 2
    ;;
esac

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
# Other installs may hold the dpkg lock: wait for it instead of failing.
lock=(-o DPkg::Lock::Timeout=600)
"${as_root[@]}" apt-get "${lock[@]}" update -qq
"${as_root[@]}" apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
