#!/usr/bin/env bash
# Installs the Debian packages that are missing, through sudo when not root.
#
#   tools/install-deps.sh             the play set: build the game and its art, play it
#   tools/install-deps.sh --package   and what cpack needs to make the .deb
#   tools/install-deps.sh --test      the play set and the test set (unit, end-to-end,
#                                     sanitizer, fuzz, package and benchmark runs, the
#                                     Windows program under Wine, and the page in
#                                     headless Chromium with puppeteer-core from npm)
#   tools/install-deps.sh --web       what the page build needs (tools/serve-web.sh)
#   tools/install-deps.sh --windows   only what the Windows zip needs (cmake --build build
#                                     --target tarvel-win64-zip): the build tools, the
#                                     mingw-w64 cross compiler, and the host libraries the
#                                     build configures with and the art and icon are drawn
#                                     with; no Wine, no test set
#   tools/install-deps.sh --arm64     the play set and the arm64 cross build with its
#                                     check under qemu-user (tests/arm64_check.sh); adds
#                                     the arm64 architecture to dpkg (multiarch)
set -euo pipefail

tools=(cmake g++ make pkg-config)
# The host build: SDL and OpenGL, which it configures with (the Windows zip is
# made from it), stb_vorbis, the Ogg decoder every build compiles into the
# sound layer, the asset generator's FreeType, DejaVu faces and libpng, with
# which it draws the Data/ tree and the icon.
host=(
    libsdl2-dev libx11-dev
    libstb-dev
    libgl1-mesa-dev libglu1-mesa-dev
    libfreetype-dev fonts-dejavu-core
    libpng-dev
)
play=(
    "${tools[@]}" "${host[@]}"
    libgl1-mesa-dri libegl1 libegl-dev
    libdecor-0-plugin-1-cairo
)
package=(dpkg-dev file)
test=(
    "${package[@]}" desktop-file-utils lintian man-db
    clang-19 libclang-rt-19-dev llvm-19
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xfonts-base xdotool x11-utils x11-apps x11-xserver-utils imagemagick
    patch python3
    openbox weston zenity stress-ng
)
# The Windows program and its end-to-end run (test set): the mingw-w64 cross
# compiler with the Win32, WGL and DirectInput headers and import libraries
# (and windres, which puts the icon in), Wine's 64-bit loader, and the X
# libraries Wine loads at run time (display modes, pointer, cursor), and
# icoutils, whose wrestool and icotool read tarvel.exe's resources.
windows_zip=(g++-mingw-w64-x86-64)
windows=("${windows_zip[@]}" icoutils)
# x86-64 Wine exists only on amd64 hosts; elsewhere the Windows program is
# built and not played (test.sh says so).
if [ "$(dpkg --print-architecture)" = amd64 ]; then
    windows+=(wine64
        libxrandr2 libxi6 libxrender1 libxcursor1 libxfixes3 libxcomposite1 libxinerama1 libxxf86vm1)
fi
# The arm64 package: Debian's cross compiler, qemu-user to run the arm64
# asset generator and replay runner, and the arm64 builds of the play set's
# libraries (and Mesa's driver, which the replay draws with) through
# multiarch. Multiarch keeps every library at one version across the
# architectures, so this can upgrade the amd64 C library to the arm64 one's.
arm64=(
    "${package[@]}" lintian imagemagick
    g++-aarch64-linux-gnu qemu-user-static
    libsdl2-dev:arm64 libgl1-mesa-dev:arm64 libglu1-mesa-dev:arm64 libgl1-mesa-dri:arm64
    libegl-dev:arm64 libfreetype-dev:arm64 libpng-dev:arm64
)

# The page: Emscripten (with the node it runs on) builds it, Chromium plays it
# in the test, driven by puppeteer-core (npm, pinned in tests/web's lock file).
web=(emscripten nodejs)
web_test=(chromium)

packages=("${play[@]}")
case "${1:-}" in
"") ;;
--package) packages+=("${package[@]}") ;;
--test) packages+=("${test[@]}" "${windows[@]}" "${web[@]}" "${web_test[@]}") ;;
--web) packages+=("${web[@]}") ;;
--windows) packages=("${tools[@]}" "${host[@]}" "${windows_zip[@]}") ;;
--arm64) packages+=("${arm64[@]}") ;;
*)
    echo "usage: $0 [--package | --test | --web | --windows | --arm64]" >&2
    exit 2
    ;;
esac

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
        missing+=("$package")
    fi
done
# Debian's node comes without npm; a node that brings its own keeps it.
if [ "${1:-}" = --test ] && ! command -v npm >/dev/null; then
    missing+=(npm)
fi

# puppeteer-core for the page's test, exactly as tests/web/package-lock.json
# pins it, into tests/web/node_modules. It never downloads a browser: the test
# drives Debian's chromium.
npm_test_set() {
    local web_tests
    web_tests=$(cd "$(dirname "$0")/../tests/web" && pwd)
    if [ ! -f "$web_tests/node_modules/.package-lock.json" ] ||
        [ "$web_tests/package-lock.json" -nt "$web_tests/node_modules/.package-lock.json" ]; then
        (cd "$web_tests" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund \
            --loglevel=error >/dev/null)
    fi
}

if [ ${#missing[@]} -eq 0 ]; then
    [ "${1:-}" = --test ] && npm_test_set
    exit 0
fi

echo "Installing: ${missing[*]}"
as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(sudo)
if [ "${1:-}" = --arm64 ] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
    "${as_root[@]}" dpkg --add-architecture arm64
fi
export DEBIAN_FRONTEND=noninteractive
# Other installs may hold the dpkg lock: wait for it instead of failing.
lock=(-o DPkg::Lock::Timeout=600)
"${as_root[@]}" apt-get "${lock[@]}" update -qq
"${as_root[@]}" apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
[ "${1:-}" = --test ] && npm_test_set
exit 0
