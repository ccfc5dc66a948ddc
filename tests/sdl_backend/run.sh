#!/usr/bin/env bash
# Runs a test program of the SDL backend on a private Xvfb:
# `bash run.sh PROGRAM GAME_DIR`.
set -uo pipefail
program=$1
source "$(dirname "$0")/../e2e/lib.sh"
e2e_require Xvfb xdpyinfo
e2e_start_xvfb 320x240x24
"$program"
