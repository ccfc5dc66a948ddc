#!/usr/bin/env bash
# Writes docs/screenshots/*.png again: the replay runner plays
# tools/replay/demo.replay headless and takes one screenshot per screen.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target tarvel-replay game_data game_options
mkdir -p docs/screenshots
cd docs/screenshots
"$root/build/tarvel-replay" --game "$root/build/game" "$root/tools/replay/demo.replay"
