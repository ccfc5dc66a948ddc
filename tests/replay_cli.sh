#!/usr/bin/env bash
# The replay runner as a command: its usage, a script that could never end,
# the files and lines it refuses (each with one line on stderr, and nothing
# written outside the output folder), and the signals that must end it (a
# script run and a soak alike).
# Run as `bash replay_cli.sh TARVEL_REPLAY GAME_DIR`.
set -uo pipefail
replay=$(realpath "$1")
game_dir=$(realpath "$2")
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

# ---- refusals: each case is a script (or a path), the exit code and the one
# line on stderr it must give. A file outside the output folder keeps its hash.
out_dir=$work/output
mkdir -p "$out_dir"
victim=$work/victim.txt
echo "a file nobody asked to change" >"$victim"
victim_hash=$(sha256sum <"$victim")
ln -s "$victim" "$out_dir/linked.png" # a link in the output folder is replaced, not written through
mkfifo "$work/fifo"
truncate -s 300M "$work/sparse.replay" # one line of NULs, never read whole
header='# Tarvel recording: tarvel-replay --game DIR FILE plays it'
printf '%s\noptions 800 600 200 24 0\nwindow 800 600 framed\nmove 155 30\npass 1016\nmove 155' \
    "$header" >"$work/cut.replay"
# A recording of a window the player made larger than any drawing surface.
printf '%s\noptions 800 600 200 24 0\nwindow 800 600 framed\npass 1016\nidle 2 1048\nresize 20000 20000\npass 1064\nidle 3 1112\nclose\n' \
    "$header" >"$work/big-window.replay"
{ cat "$work/big-window.replay"; printf 'shot big.png\n'; } >"$work/big-window-shot.replay"
# A recording of a window made larger than any drawing surface (a Windows
# recording holds the size the game asked for and the system made).
printf '%s\noptions 20000 20000 200 24 0\nwindow 20000 20000 framed\npass 1016\nidle 2 1048\nclose\n' \
    "$header" >"$work/big-made.replay"
{ cat "$work/big-made.replay"; printf 'shot big.png\n'; } >"$work/big-made-shot.replay"

# name|script text (printf format) or @PATH|extra arguments|exit code|stderr pattern
cases=(
    "dotdot|frame 2\nshot ../victim.txt\n||2|line 2: shot: not a plain file name: ../victim.txt"
    "absolute|frame 2\nshot $victim\n||2|line 2: shot: not a plain file name: $victim"
    "folder in name|shot a/b\n||2|line 1: shot: not a plain file name: a/b"
    "through a link|frame 2\nshot linked.png\n|--shots $out_dir|0|^$"
    "huge resize|frame 3\nresize 1000000000 1000000000\nframe 1\nshot b.png\n||2|line 4: shot b.png: a 1000000000 x 1000000000 picture is too large to write (at most 16384 pixels a side)"
    "negative resize|resize -1 2\nframe\n||2|line 1: resize: each side 0 or more, not -1"
    "a window past the surface|@$work/big-window.replay||0|^$"
    "a shot of it|@$work/big-window-shot.replay||2|line 10: shot big.png: a 20000 x 20000 picture is too large to write (at most 16384 pixels a side)"
    "a window made past the surface|@$work/big-made.replay||0|^$"
    "a shot of that|@$work/big-made-shot.replay||2|line 7: shot big.png: a 20000 x 20000 picture is too large to write (at most 16384 pixels a side)"
    "a byte-order mark|\xEF\xBB\xBFframe 2\nshot b.png\n||0|case.replay: skipped a UTF-8 byte-order mark at the start$"
    "a byte-order mark later|frame\n\xEF\xBB\xBFframe\n||2|line 2: a UTF-8 byte-order mark at column 1"
    "a NUL byte|frame\nmove 1\x00 2\n||2|line 2: a NUL byte at column 7$"
    "idle for months|idle 1000000000 5000\n||2|line 1: idle: .* passes of the loop; --long plays it"
    "frames for months|frame 1000000000\n||2|line 1: frame: .* a day of game time"
    "wait for months|step 1\nwait 1000000000\n||2|line 2: wait: .* a day of game time"
    "bad options|options 800 -0\nframe\n||1|line 1: the game didn't start: it made no window of 800 x 0"
    "huge display|display 100000 100000 24\nframe\n||0|^$"
    "no --shots folder|frame\n|--shots $work/none|2|--shots .* is no folder"
    "a folder|@$work||2|can't read $work: not a regular file (a folder)"
    "/dev/zero|@/dev/zero||2|can't read /dev/zero: not a regular file (a device or socket)"
    "a FIFO without a writer|@$work/fifo||2|not a regular file (a FIFO)"
    "a missing file|@$work/none.replay||2|can't read .*none.replay: No such file or directory"
    "a 300 MB line|@$work/sparse.replay||2|line 1: the line is longer than 4 MiB"
    "a cut recording|@$work/cut.replay||0|line 6 is cut short .*; playing the lines before it"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r name text extra code pattern <<<"$entry"
    if [[ $text == @* ]]; then
        script=${text#@}
    else
        script=$work/case.replay
        printf "$text" >"$script"
    fi
    # shellcheck disable=SC2086 # extra is a list of words
    (cd "$out_dir" && timeout 60 "$replay" --game "$game_dir" $extra "$script" >/dev/null 2>"$work/err")
    status=$?
    [ $status -eq "$code" ] || e2e_fail "$name: exit $status, wanted $code: $(cat "$work/err")"
    lines=$(wc -l <"$work/err")
    if [ "$pattern" = '^$' ]; then
        [ "$lines" -eq 0 ] || e2e_fail "$name: said something: $(cat "$work/err")"
    else
        [ "$lines" -eq 1 ] || e2e_fail "$name: $lines lines on stderr, wanted one: $(cat "$work/err")"
        grep -q -- "$pattern" "$work/err" || e2e_fail "$name: stderr doesn't say '$pattern': $(cat "$work/err")"
    fi
    [ "$(sha256sum <"$victim")" = "$victim_hash" ] || e2e_fail "$name: $victim changed"
    # Nothing but the case's own shots in the output folder.
    extra_files=$(cd "$out_dir" && ls -A | grep -v -x -e linked.png -e b.png || true)
    [ -z "$extra_files" ] || e2e_fail "$name: left $extra_files in the output folder"
done
[ -f "$out_dir/linked.png" ] && [ ! -L "$out_dir/linked.png" ] ||
    e2e_fail "the shot over a link isn't a file of its own"
echo "ok: ${#cases[@]} hostile scripts and files refused with their line, nothing written outside"

# A script's memory is a line's, not the file's: 20 MB of lines cost less
# than the file's size more than one line does (0.5 MiB measured, 5 MiB under
# AddressSanitizer; read whole, it was 17 times the file's size).
yes 'move 1 2' | head -n 2300000 >"$work/big.replay"
printf 'move 1 2\n' >"$work/small.replay"
peak() {
    # Under AddressSanitizer freed memory waits in a quarantine first, which
    # would count the churn of 2.3 million lines instead of what is held.
    ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0 python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, check=True)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' "$replay" --game "$game_dir" "$1"
}
small=$(peak "$work/small.replay") || e2e_fail "the small script didn't play"
big=$(peak "$work/big.replay") || e2e_fail "the 20 MB script didn't play"
[ $((big - small)) -lt 16384 ] || e2e_fail "a 20 MB script takes $((big - small)) KiB more than a line"
echo "ok: a 20 MB script plays in $((big - small)) KiB more than a one-line one"

# The output folder: --shots DIR, else --shot FILE's folder, else here.
mkdir -p "$work/shots" "$work/last"
printf 'frame 2\nshot a.png\n' >"$work/case.replay"
(cd "$work" && "$replay" --game "$game_dir" --shot "$work/last/end.png" case.replay >/dev/null) ||
    e2e_fail "--shot: exit $?"
[ -f "$work/last/a.png" ] && [ -f "$work/last/end.png" ] || e2e_fail "--shot's folder doesn't hold the shots"
(cd "$work" && "$replay" --game "$game_dir" --shots shots --shot last/end2.png case.replay >/dev/null) ||
    e2e_fail "--shots: exit $?"
[ -f "$work/shots/a.png" ] && [ -f "$work/last/end2.png" ] || e2e_fail "--shots doesn't hold the script's shots"
echo "ok: shots land in --shots DIR, else in the folder of --shot FILE"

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

# --audio: the script's soundtrack as a WAV of 48000 Hz stereo 16-bit PCM,
# exactly the samples of the script's time (the game plays none: silence). A
# script 23 ms longer (7 ms of clock and a pass of 16) is 23 x 48 frames longer.
printf 'step 16\nframe 10\n' >"$work/short.replay"
printf 'step 16\nframe 10\ntime 7\nframe 1\n' >"$work/longer.replay"
for name in short longer; do
    "$replay" --game "$game_dir" --audio "$work/$name.wav" "$work/$name.replay" >/dev/null 2>"$work/err" ||
        e2e_fail "--audio $name: exit $?: $(cat "$work/err")"
done
python3 - "$work/short.wav" "$work/longer.wav" <<'PY' || e2e_fail "--audio wrote a wrong soundtrack"
import struct, sys
sizes = []
for path in sys.argv[1:]:
    data = open(path, "rb").read()
    assert data[:4] == b"RIFF" and data[8:16] == b"WAVEfmt ", path
    assert struct.unpack("<HHIIHH", data[20:36]) == (1, 2, 48000, 192000, 4, 16), path
    assert data[36:40] == b"data" and struct.unpack("<I", data[40:44])[0] == len(data) - 44, path
    assert len(data) > 44 and not any(data[44:]), path + ": not silence"
    sizes.append(len(data) - 44)
assert sizes[1] - sizes[0] == 23 * 48 * 4, sizes
PY
"$replay" --game "$game_dir" --audio "$work/no/such/folder.wav" "$work/short.replay" 2>"$work/err"
code=$?
[ $code -eq 2 ] && grep -q "^tarvel-replay: --audio .*folder.wav: can't make it" "$work/err" ||
    e2e_fail "--audio into a missing folder: exit $code, $(cat "$work/err")"
echo "ok: --audio writes the script's soundtrack, and refuses a file it can't make"

printf 'step 1\nwait 1000000000\n' >"$work/long.replay"
SECONDS=0
interrupt TERM 143 "$replay" --game "$game_dir" --long "$work/long.replay"
SECONDS=0
interrupt INT 130 "$replay" --game "$game_dir" --long "$work/long.replay"
SECONDS=0
interrupt HUP 129 "$replay" --game "$game_dir" --long "$work/long.replay"
SECONDS=0
interrupt QUIT 131 "$replay" --game "$game_dir" --long "$work/long.replay"
echo "ok: SIGTERM, SIGINT, SIGHUP and SIGQUIT end a script run (143, 130, 129, 131)"
SECONDS=0
interrupt TERM 143 "$replay" --game "$game_dir" --soak 7 100000000
grep -q 'interrupted after [0-9]* of 100000000 frames' "$work/out" ||
    e2e_fail "the soak report doesn't say how far it got: $(cat "$work/out")"
echo "ok: SIGTERM ends a soak, which reports how far it got"
