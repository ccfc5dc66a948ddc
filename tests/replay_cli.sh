#!/usr/bin/env bash
# The replay runner as a command: its usage, a script that could never end,
# and the signals that must end it (a script run and a soak alike).
# Run as `bash replay_cli.sh TARVEL_REPLAY GAME_DIR`.
set -uo pipefail
replay=$(realpath "$1")
game_dir=$2
# e2e_fail, e2e_skip (a failure under the test command) and a scratch folder.
source "$(dirname "$0")/e2e/lib.sh"
work=$E2E_WORK
[ -d "$game_dir/Data" ] || e2e_skip "no Data tree in $game_dir"

out=$("$replay" --help) || e2e_fail "--help exits with $?"
grep -q '^usage: tarvel-replay' <<<"$out" || e2e_fail "--help prints no usage: $out"
echo "ok: --help"

printf 'step 0\nframe 2\nwait 100\n' >"$work/stuck.replay"
timeout 20 "$replay" --game "$game_dir" "$work/stuck.replay" 2>"$work/err"
code=$?
[ $code -eq 2 ] || e2e_fail "a wait with step 0: exit $code, wanted 2"
grep -q 'line 3: wait:' "$work/err" || e2e_fail "no error naming the line: $(cat "$work/err")"
echo "ok: a wait that can't end is refused"

# Runs CMD in the background until it is well under way, sends SIGNAL and
# checks that it ends within a few seconds with CODE and says how far it got.
interrupt() {
    local signal=$1 code=$2 pid status
    shift 2
    "$@" >"$work/out" 2>"$work/err" &
    pid=$!
    for _ in $(seq 100); do
        sleep 0.1
        kill -0 $pid 2>/dev/null || e2e_fail "$* ended before the signal: $(cat "$work/err")"
        [ $SECONDS -ge 2 ] && break
    done
    kill -"$signal" $pid
    for _ in $(seq 100); do
        kill -0 $pid 2>/dev/null || break
        sleep 0.1
    done
    kill -0 $pid 2>/dev/null && { kill -KILL $pid; e2e_fail "$* still runs 10 s after SIG$signal"; }
    wait $pid
    status=$?
    [ $status -eq "$code" ] || e2e_fail "$* after SIG$signal: exit $status, wanted $code"
    grep -q "interrupted by SIG$signal after [0-9]* passes" "$work/err" ||
        e2e_fail "no word of the interruption: $(cat "$work/err")"
}

printf 'step 1\nwait 1000000000\n' >"$work/long.replay"
SECONDS=0
interrupt TERM 143 "$replay" --game "$game_dir" "$work/long.replay"
SECONDS=0
interrupt INT 130 "$replay" --game "$game_dir" "$work/long.replay"
echo "ok: SIGTERM and SIGINT end a script run (143, 130)"
SECONDS=0
interrupt TERM 143 "$replay" --game "$game_dir" --soak 7 100000000
grep -q 'interrupted after [0-9]* of 100000000 frames' "$work/out" ||
    e2e_fail "the soak report doesn't say how far it got: $(cat "$work/out")"
echo "ok: SIGTERM ends a soak, which reports how far it got"
