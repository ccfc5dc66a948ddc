#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need, when
# any is missing. Uses sudo when not run as root.
set -euo pipefail

packages=(
    cmake g++ make pkg-config
    clang-19 libclang-rt-19-dev llvm-19
    libsdl2-dev
    libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri libegl1 libegl-dev
    libfreetype-dev fonts-dejavu-core fonts-dejavu-extra
    libpng-dev libstb-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xfonts-base xdotool x11-utils x11-apps imagemagick
)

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
