# Shared helpers of the end-to-end scripts: the real game binary on a private
# Xvfb server. Source it from a script run as `bash e2e_x.sh TARVEL GAME_DIR`.
#
#   e2e_skip MESSAGE...         print "skip: MESSAGE" and exit 77 (skipped), or,
#                               with TARVEL_REQUIRE_ALL set (the test command
#                               installs everything), "FAIL: ..." and exit 1
#   e2e_require TOOL...         e2e_skip unless every TOOL is on PATH
#   e2e_require_data GAME_DIR   e2e_skip unless GAME_DIR/Data exists
#   e2e_fail MESSAGE...         print "FAIL: MESSAGE" (and the last game's stderr)
#                               and exit 1
#   e2e_wait_for SECONDS CMD... run CMD every 0.1 s until it succeeds; status 1
#                               when SECONDS pass first
#   e2e_act_until SECONDS ACT CHECK
#                               eval ACT, then CHECK every 0.1 s until it
#                               succeeds; ACT again whenever CHECK hasn't held
#                               for a while (1 s, then 2, 4, 8 s): what ACT
#                               acted on may not have been ready for it;
#                               status 1 when SECONDS pass first
#   e2e_start_xvfb [SCREEN] [ARG...]
#                               start Xvfb on a free display it picks itself, with
#                               SCREEN (default 800x600x24) and the server
#                               arguments ARG, wait until it answers, export
#                               DISPLAY; fails the test if none
#   e2e_game_folder NAME OPTIONS GAME_DIR
#                               make $E2E_WORK/NAME with options.txt holding
#                               OPTIONS ("-" for no file) and Data -> GAME_DIR/Data;
#                               prints its path
#   e2e_start_game BINARY FOLDER [ARG...]
#                               start BINARY with ARGs in FOLDER on $DISPLAY; its
#                               pid in E2E_GAME_PID, its stderr in the file
#                               E2E_GAME_ERR; E2E_GAME_PATH, when set, is the
#                               game's PATH (where it looks for a dialog program)
#   e2e_wait_window [NAME] [SECONDS]
#                               wait until a window NAME (default "Tarvel v0.1")
#                               exists (default $E2E_TIMEOUT s)
#   e2e_close_game [NAME] [SECONDS]
#                               ask the game's window to close (the close
#                               request a window manager sends, through the
#                               XCLOSE helper when the test has it, else
#                               SIGTERM, which the game takes as the same
#                               request), wait for the process to end and
#                               fail unless it exits with 0
#   e2e_term_within WHAT MS     SIGTERM to the game; fail (naming WHAT) unless
#                               it ends within MS milliseconds with 0
#   e2e_move_pointer X Y        put the real pointer at desktop (X, Y) so that the
#                               game sees it (see below)
#   e2e_nudge_pointer           a move of the pointer by one pixel and back: a
#                               motion the game sees even when the pointer
#                               already was where it is
#   e2e_screenshot FILE         the whole screen as a PNG
#   e2e_burst_start             capture the screen about ten times a second in
#                               the background, each capture kept in order, so
#                               that a slide shown for two seconds is caught
#                               however slowly a busy machine runs the checks
#   e2e_burst_next FILE         the oldest capture not yet taken, as a PNG;
#                               status 1 when none is waiting
#   e2e_burst_stop              end the captures
#   e2e_pixel FILE X Y          "R G B" (0..255) of one pixel of an image
#   e2e_crop FILE X Y W H OUT   a W x H piece of FILE at (X, Y) into OUT
#   e2e_geometry NAME           "X Y W H" of the window NAME on the screen
#   e2e_press_ok [NAME]         real clicks on the OK button of the message
#                               box NAME (default "Error": SDL's, zenity's or
#                               Wine's), once
#                               the box is shown, until it goes; fails the
#                               test when it is still up after E2E_TIMEOUT
#   e2e_tga_png TGA OUT         a TGA file the right way up (top row first) as a
#                               PNG, whatever way this ImageMagick reads TGA
#   e2e_mean FILE X Y W H       mean colour "R G B" (0..255) of a W x H piece at
#                               (X, Y) of an image
#   e2e_art_mean TGA X Y W H    the same of a TGA file the right way up
#   e2e_cursor_pieces DATA      the cursor the game starts with (picture 3 of
#                               DATA/Mouse's strip) as $E2E_WORK/picture.png, and
#                               the pixels where its mask is fully solid (white)
#                               as $E2E_WORK/figure.png: where the screen must
#                               show the picture exactly
#   e2e_same_piece A B          true when two images have no pixel apart
#   e2e_close_to RGB RGB [TOLERANCE]
#                               true when two "R G B" colours are within
#                               TOLERANCE (default 24) on every channel
#   e2e_wait_area WHAT X Y W H RGB
#                               screenshots into E2E_SHOT (or, while a burst
#                               runs, its captures in order) until the screen's
#                               W x H piece at (X, Y) is close to RGB; fails the
#                               test (naming WHAT) when E2E_TIMEOUT passes first
#   e2e_press [BUTTON]          a press of BUTTON (default 1), however short:
#                               the game sees every press and release
#   e2e_drag X Y Y1...          press at (X, Y), move through (X, Y1)... 50 ms
#                               apart, release
#   e2e_drag_up X Y DISTANCE SHOWN
#                               drag what is at (X, Y) DISTANCE px up (a
#                               multiple of 20) in e2e_drag's 20 px steps until
#                               `SHOWN DISTANCE` holds (SHOWN D: the screen
#                               shows it D px up); status 1 after E2E_TIMEOUT
#   e2e_expect_exit WHAT CODE   wait for the game to end (fail naming WHAT if it
#                               doesn't within E2E_TIMEOUT) and fail unless its
#                               exit code is CODE
#
# E2E_TIMEOUT (seconds, default 90) bounds every wait for a condition; waits
# poll, so a long bound costs nothing when the condition comes quickly, and a
# loaded machine gets the time it needs (there a burst's captures, looked at
# one by one, can take a second each).
#
# E2E_WORK is a fresh temporary folder (E2E_SHOT is a file in it); the server, the games and the folder go
# away when the script exits (an EXIT trap: a script that sets its own trap
# calls e2e_cleanup from it).

E2E_TIMEOUT=${E2E_TIMEOUT:-90}
E2E_WORK=$(mktemp -d)
E2E_PIDS=()
E2E_GAME_PID=
E2E_GAME_ERR=
E2E_GAMES=0
E2E_SHOT=$E2E_WORK/shot.png

# True while PID is still this script's child (running, or ended and not yet
# waited for). A child already waited for has given its number back, and with
# the kernel's 32768 numbers a busy machine hands it to another process within
# a minute: killing it then would end somebody else's program.
e2e_is_child() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    stat=${stat##*) } # the fields after the command's name: state, parent, ...
    set -- $stat
    [ "$2" = "$$" ]
}

# True once the child PID has ended (a zombie until it is waited for).
e2e_has_ended() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
    stat=${stat##*) }
    [ "${stat%% *}" = Z ]
}

e2e_cleanup() {
    # Newest first: the games go before the X server they draw on.
    local i
    for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; --i)); do
        e2e_is_child "${E2E_PIDS[i]}" || continue
        kill "${E2E_PIDS[i]}" 2>/dev/null || continue
        # A game stuck inside a system call that waits on the server (a window
        # no window manager maps) doesn't get to its SIGTERM: 10 s, then SIGKILL.
        e2e_wait_for 10 e2e_has_ended "${E2E_PIDS[i]}" || kill -KILL "${E2E_PIDS[i]}" 2>/dev/null
        wait "${E2E_PIDS[i]}" 2>/dev/null
    done
    rm -rf "$E2E_WORK"
}
trap e2e_cleanup EXIT

e2e_fail() {
    echo "FAIL: $*"
    # The last screenshot outlives the scratch folder, for a look at what
    # the screen showed.
    if [ -n "${E2E_SHOT:-}" ] && [ -s "$E2E_SHOT" ]; then
        local kept=${TMPDIR:-/tmp}/tarvel-e2e-fail-$$.png
        cp "$E2E_SHOT" "$kept" 2>/dev/null && echo "the last screenshot: $kept"
    fi
    if [ -s "$E2E_GAME_ERR" ]; then
        echo "the game's stderr:"
        cat "$E2E_GAME_ERR"
    fi
    exit 1
}

e2e_skip() {
    if [ -n "${TARVEL_REQUIRE_ALL:-}" ] && [ "$TARVEL_REQUIRE_ALL" != 0 ]; then
        e2e_fail "$* (every prerequisite is required here)"
    fi
    echo "skip: $*"
    exit 77
}

e2e_require() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || e2e_skip "$tool missing"
    done
}

e2e_require_data() {
    [ -d "$1/Data" ] || e2e_skip "no Data tree in $1"
}

e2e_wait_for() {
    local seconds=$1
    shift
    local end=$((SECONDS + seconds))
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -ge $end ] && return 1
        sleep 0.1
    done
}

e2e_act_until() {
    local end=$((SECONDS + $1)) pause=1
    while :; do
        eval "$2"
        e2e_wait_for "$pause" eval "$3" && return 0
        [ $SECONDS -ge $end ] && return 1
        pause=$((pause < 8 ? pause * 2 : 8))
    done
}

e2e_start_xvfb() {
    local screen=${1:-800x600x24} pid display= fifo=$E2E_WORK/displayfd
    shift $(($# > 0 ? 1 : 0))
    rm -f "$fifo"
    # The server picks a free display itself and writes its number to the
    # pipe (-displayfd): two runs starting at once can't end up on one server.
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp "$@" 3>"$fifo" >/dev/null 2>&1 &
    pid=$!
    E2E_PIDS+=("$pid")
    read -r -t "$E2E_TIMEOUT" display <"$fifo"
    [ -n "$display" ] || e2e_fail "no X server could be started"
    export DISPLAY=:$display
    e2e_wait_for "$E2E_TIMEOUT" xdpyinfo || e2e_fail "the X server on :$display does not answer"
}

e2e_game_folder() {
    local folder=$E2E_WORK/$1
    mkdir -p "$folder"
    ln -s "$(realpath "$3")/Data" "$folder/Data"
    [ "$2" != "-" ] && printf '%s\n' "$2" >"$folder/options.txt"
    printf '%s\n' "$folder"
}

e2e_start_game() {
    local binary folder=$2
    binary=$(realpath "$1") || e2e_fail "no game binary $1"
    shift 2
    E2E_GAMES=$((E2E_GAMES + 1))
    E2E_GAME_ERR=$E2E_WORK/game-$E2E_GAMES.err
    (cd "$folder" && PATH=${E2E_GAME_PATH:-$PATH} exec "$binary" "$@" 2>"$E2E_GAME_ERR") &
    E2E_GAME_PID=$!
    E2E_PIDS+=("$E2E_GAME_PID")
}

e2e_wait_window() {
    e2e_wait_for "${2:-$E2E_TIMEOUT}" xwininfo -name "${1:-Tarvel v0.1}"
}

e2e_close_game() {
    local name=${1:-Tarvel v0.1} seconds=${2:-$E2E_TIMEOUT} code
    if [ -n "${XCLOSE:-}" ] && [ -x "$XCLOSE" ]; then
        "$XCLOSE" "$name" || e2e_fail "no window '$name' to close"
    else
        kill -TERM "$E2E_GAME_PID" 2>/dev/null || e2e_fail "the game is not running"
    fi
    e2e_wait_for "$seconds" eval "! kill -0 $E2E_GAME_PID" ||
        e2e_fail "the game did not end within $seconds s of the close request"
    wait "$E2E_GAME_PID"
    code=$?
    [ $code -eq 0 ] || e2e_fail "exit code $code after closing, wanted 0"
}

e2e_term_within() {
    local start took
    kill -TERM "$E2E_GAME_PID" 2>/dev/null || e2e_fail "$1: the game is not running"
    start=$(date +%s%N)
    e2e_wait_for 10 e2e_has_ended "$E2E_GAME_PID" || e2e_fail "$1: SIGTERM did not end the game in 10 s"
    took=$((($(date +%s%N) - start) / 1000000))
    e2e_expect_exit "$1, SIGTERM" 0
    [ "$took" -le "$2" ] || e2e_fail "$1: SIGTERM took $took ms to end the game, wanted $2 ms at most"
}

# Away from the game's window the desktop position comes from SDL's global
# pointer state, which SDL reads again only after a raw motion event; XTest's
# absolute moves (xdotool mousemove) make none. The nudge there and back makes
# one, so the game sees the new position wherever the pointer is (over the
# window its motion events carry the position anyway). Real mice make raw
# motion with every move.
e2e_move_pointer() {
    xdotool mousemove "$1" "$2"
    e2e_nudge_pointer
}

e2e_nudge_pointer() { xdotool mousemove_relative -- 1 0 mousemove_relative -- -1 0; }

e2e_screenshot() {
    xwd -root -silent | convert xwd:- "png:$1"
}

E2E_BURST_PID=
E2E_BURST_NEXT=0
e2e_burst_start() {
    e2e_burst_stop
    local dir=$E2E_WORK/burst
    rm -rf "$dir"
    mkdir -p "$dir"
    E2E_BURST_NEXT=0
    (
        i=0
        while :; do
            xwd -root -silent -out "$dir/$i.part" && mv "$dir/$i.part" "$dir/$i.xwd" && i=$((i + 1))
            sleep 0.1
        done
    ) &
    E2E_BURST_PID=$!
    E2E_PIDS+=("$E2E_BURST_PID")
}

e2e_burst_next() {
    local capture=$E2E_WORK/burst/$E2E_BURST_NEXT.xwd
    [ -f "$capture" ] || return 1
    E2E_BURST_NEXT=$((E2E_BURST_NEXT + 1))
    convert "xwd:$capture" "png:$1"
    local status=$?
    rm -f "$capture"
    return $status
}

e2e_burst_stop() {
    if [ -n "$E2E_BURST_PID" ]; then
        kill "$E2E_BURST_PID" 2>/dev/null && wait "$E2E_BURST_PID" 2>/dev/null
    fi
    E2E_BURST_PID=
    rm -rf "$E2E_WORK/burst"
}

e2e_pixel() {
    convert "$1" -crop "1x1+$2+$3" +repage -depth 8 txt:- |
        sed -n '2s/^[^(]*(\([0-9.]*\),\([0-9.]*\),\([0-9.]*\).*/\1 \2 \3/p'
}

e2e_crop() {
    convert "$1" -crop "${4}x${5}+${2}+${3}" +repage "png:$6"
}

# Some ImageMagick versions read a TGA upside down. A 1 x 2 probe with the
# origin bits of the file at hand, red in its bottom row and blue in its top
# row, tells whether this one does for that kind of file.
e2e_tga_png() {
    local descriptor probe=$E2E_WORK/probe.tga flip=()
    descriptor=$(od -An -tx1 -j17 -N1 "$1" | tr -d ' ')
    printf "\\x00\\x00\\x02\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x01\\x00\\x02\\x00\\x18\\x$descriptor" >"$probe"
    if [ $((0x$descriptor & 0x20)) -eq 0 ]; then
        printf '\x00\x00\xff\xff\x00\x00' >>"$probe" # rows bottom first
    else
        printf '\xff\x00\x00\x00\x00\xff' >>"$probe" # rows top first
    fi
    [ "$(e2e_pixel "$probe" 0 0)" = "255 0 0" ] && flip=(-flip)
    convert "$1" "${flip[@]}" "png:$2"
}

e2e_geometry() {
    xwininfo -name "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
        /Width/{w=$2} /Height/{h=$2} END{print x, y, w, h}'
}

e2e_box_shown() { xwininfo -name "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }

# A click where the box NAME has its OK button, if it is there: SDL's own box
# and Wine's have it centred at the bottom; where SDL's own box can't be made
# (a loaded display can turn it away) SDL shows the box through zenity, which
# has it at the bottom right.
e2e_click_ok() {
    local x y w h
    read -r x y w h < <(e2e_geometry "$1")
    [ -n "$h" ] || return 1
    if xprop -name "$1" WM_CLASS 2>/dev/null | grep -q '"zenity"'; then
        x=$((x + w - 45))
    else
        x=$((x + w / 2))
    fi
    xdotool mousemove "$x" $((y + h - 27)) mousedown 1 mouseup 1
}

e2e_press_ok() {
    local name=${1:-Error}
    # The box is named before it is mapped: a press before that would go to
    # the window below it.
    e2e_wait_for "$E2E_TIMEOUT" e2e_box_shown "$name" || e2e_fail "no '$name' box shown to press OK on"
    # Mapped isn't ready: a box still loading its fonts or not yet reading its
    # input (a first run, a busy disk) lets the press pass. Pressed again
    # until it goes, at growing intervals, so that a box merely slow to close
    # gets its time before a second press.
    e2e_act_until "$E2E_TIMEOUT" "e2e_click_ok '$name'" "! e2e_box_shown '$name'" ||
        e2e_fail "the '$name' box stayed up after OK (at $(e2e_geometry "$name")," \
            "$(xprop -name "$name" WM_CLASS 2>&1))"
}

e2e_mean() {
    convert "$1" -crop "${4}x${5}+${2}+${3}" +repage -resize '1x1!' -depth 8 txt:- |
        sed -n '2s/^[^(]*(\([0-9.]*\),\([0-9.]*\),\([0-9.]*\).*/\1 \2 \3/p'
}

e2e_art_mean() {
    e2e_tga_png "$1" "$E2E_WORK/art.png" || e2e_fail "cannot read $1"
    e2e_mean "$E2E_WORK/art.png" "${@:2}"
}

e2e_cursor_pieces() {
    e2e_tga_png "$1/Mouse/mouse.tga" "$E2E_WORK/mouse.png" || e2e_fail "cannot read the cursors"
    e2e_tga_png "$1/Mouse/mouseMask.tga" "$E2E_WORK/mouseMask.png" ||
        e2e_fail "cannot read the cursor masks"
    convert "$E2E_WORK/mouse.png" -crop 32x32+96+0 +repage "png:$E2E_WORK/picture.png" ||
        e2e_fail "cannot read the cursor picture"
    convert "$E2E_WORK/mouseMask.png" -crop 32x32+96+0 +repage \
        -colorspace gray -negate -threshold 98% "png:$E2E_WORK/figure.png" ||
        e2e_fail "cannot read the cursor mask"
}

e2e_same_piece() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = "0" ]; }

e2e_close_to() {
    local a=($1) b=($2) tolerance=${3:-24} i d
    for i in 0 1 2; do
        d=$(((${a[$i]%.*} - ${b[$i]%.*})))
        [ ${d#-} -le "$tolerance" ] || return 1
    done
}

e2e_wait_area() {
    local what=$1 x=$2 y=$3 w=$4 h=$5 want=$6 end=$((SECONDS + E2E_TIMEOUT)) got=none
    while :; do
        if [ -z "$E2E_BURST_PID" ]; then
            e2e_screenshot "$E2E_SHOT"
        elif ! e2e_burst_next "$E2E_SHOT"; then
            [ $SECONDS -ge $end ] && e2e_fail "$what: no capture in ${E2E_TIMEOUT}s"
            sleep 0.1
            continue
        fi
        got=$(e2e_mean "$E2E_SHOT" "$x" "$y" "$w" "$h")
        e2e_close_to "$got" "$want" && return 0
        [ $SECONDS -ge $end ] && e2e_fail "$what: area ${w}x$h+$x+$y is ($got), wanted about ($want)"
        sleep 0.1
    done
}

e2e_press() {
    # Down and up back to back: the game reads every transition, one a frame,
    # however short the press was. The pause after it is the game's time to
    # draw what the press did.
    xdotool mousedown "${1:-1}" mouseup "${1:-1}"
    sleep 0.1
}

e2e_drag() {
    local x=$1 y
    xdotool mousemove "$x" "$2"
    sleep 0.1
    xdotool mousedown 1
    sleep 0.1
    for y in "${@:3}"; do
        xdotool mousemove "$x" "$y"
        sleep 0.05
    done
    sleep 0.1
    xdotool mouseup 1
}

e2e_drag_up() {
    local x=$1 y=$2 distance=$3 shown=$4 done=0 d ys end=$((SECONDS + E2E_TIMEOUT))
    while :; do
        ys=()
        for ((d = done + 20; d <= distance; d += 20)); do ys+=($((y - d))); done
        e2e_drag "$x" $((y - done)) "${ys[@]}"
        e2e_wait_for 5 "$shown" "$distance" && return 0
        [ $SECONDS -ge $end ] && return 1
        # A slow frame took the press after the first moves: they moved
        # nothing (a drag follows the moves from the frame after its press).
        # The drag goes on from where the screen shows the thing now.
        done=0
        for ((d = distance - 20; d > 0; d -= 20)); do
            "$shown" "$d" && done=$d && break
        done
    done
}

e2e_expect_exit() {
    local code
    e2e_wait_for "$E2E_TIMEOUT" eval "! kill -0 $E2E_GAME_PID" || e2e_fail "$1: the game did not end"
    wait "$E2E_GAME_PID"
    code=$?
    [ "$code" -eq "$2" ] || e2e_fail "$1: exit code $code, wanted $2"
}
