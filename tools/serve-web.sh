#!/usr/bin/env bash
# Builds the page and serves it on this machine until stopped (Ctrl+C):
#   tools/serve-web.sh [PORT]        then open http://127.0.0.1:PORT/ (default 8000)
# The page is build/web/tarvel-web/ (index.html, tarvel.js, tarvel.wasm and
# the game folder gzipped, tarvel.data.gz, which the page inflates itself);
# build/web/tarvel-0.1-web.zip is the same files for a static host. Python's
# http.server serves them on 127.0.0.1 only, as a plain host does: nothing
# compressed on the fly, so what the browser gets is what a game site sends.
set -euo pipefail
cd "$(dirname "$0")/.."
port=${1:-8000}
case $port in
'' | *[!0-9]*)
    echo "usage: $0 [PORT]" >&2
    exit 2
    ;;
esac

tools/install-deps.sh --web
command -v python3 >/dev/null || {
    echo "tools/serve-web.sh: python3 is needed to serve the page" >&2
    exit 1
}
if [ ! -f build/CMakeCache.txt ]; then
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build -j"$(nproc)" --target tarvel-web
echo "Tarvel in the browser: http://127.0.0.1:$port/ (Ctrl+C stops the server)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build/web/tarvel-web
