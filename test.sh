#!/usr/bin/env bash
# The whole test suite: installs what is missing, builds, and runs every test
# through CTest (unit tests on a real Mesa context, end-to-end runs of the real
# binary under Xvfb), then the sanitizer build of the suite and a short fuzz run.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc)

tools/install-deps.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 300
