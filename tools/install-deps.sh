#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need, when
# any is missing. Uses sudo when not run as root. With --test, also what only
# the test command needs.
set -euo pipefail

packages=(
    cmake g++ make pkg-config
    clang libclang-rt-14-dev llvm
    libsdl2-dev
    libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri libegl1 libegl-dev
    libfreetype-dev fonts-dejavu-core
    libpng-dev libstb-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xdotool x11-utils x11-apps imagemagick
)

# The Windows program and its end-to-end run under Wine (test command only):
# the mingw-w64 cross compiler with the Win32, WGL and DirectInput headers and
# import libraries, Wine's 64-bit loader, and the X libraries Wine loads at run
# time (display modes, pointer, cursor).
windows_test_packages=(
    g++-mingw-w64-x86-64 wine64
    libxrandr2 libxi6 libxrender1 libxcursor1 libxfixes3 libxcomposite1 libxinerama1 libxxf86vm1
)
[ "${1:-}" = "--test" ] && packages+=("${windows_test_packages[@]}")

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
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
