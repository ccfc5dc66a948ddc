#!/usr/bin/env bash
# Builds the game and starts it in its game folder (build/game: options.txt
# and the generated Data/ tree). With no display, runs the replay runner on the
# demo script instead and prints the screenshots it wrote.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target tarvel tarvel-replay game_data game_options

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    cd build/game
    exec "$root/build/tarvel"
fi

echo "No display: playing tools/replay/demo.replay headless."
mkdir -p build/screenshots
cd build/screenshots
"$root/build/tarvel-replay" --game "$root/build/game" "$root/tools/replay/demo.replay" |
    while read -r shot; do echo "wrote $shot"; done
