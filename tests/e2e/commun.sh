# shellcheck shell=bash
# Shared by the end-to-end scripts, which source it first: skips (exit 77) when the
# installed program folder or a tool is missing, starts a virtual X server, and gives the
# helpers that find windows and type into them. Everything started is stopped at exit.

skip() { echo "SKIP: $*"; exit 77; }
if [ -z "${KESKARO_INSTALLED:-}" ] || [ ! -x "$KESKARO_INSTALLED/Keskaro" ]; then
    skip "KESKARO_INSTALLED does not name an installed program folder (run ./test.sh)"
fi
for tool in Xvfb xdotool sqlite3; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/setup.sh installs it)"
done

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Polls a command until it succeeds or the deadline (seconds) passes.
until_true() {
    local deadline=$((SECONDS + $1)); shift
    until "$@"; do
        [ $SECONDS -ge $deadline ] && return 1
        sleep 0.1
    done
}

# -noreset: the server otherwise resets when its last client goes, and a program started in
# that moment (one Keskaro quit, the next one started) cannot connect.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
until_true 20 test -s "$work/display" || skip "Xvfb did not start: $(cat "$work/xvfb.log")"
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY
export QT_QPA_PLATFORM=xcb
export LC_ALL=C.UTF-8 LANG=C.UTF-8 # "." is the decimal separator

visible_window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1; }
window_of() { # name pattern -> id, waiting for it
    local id="" deadline=$((SECONDS + 15))
    while [ -z "$id" ] && [ $SECONDS -lt $deadline ]; do
        id=$(visible_window "$1")
        [ -z "$id" ] && sleep 0.1
    done
    echo "$id"
}
gone() { [ -z "$(visible_window "$1")" ]; }
keys() { local id=$1; shift; xdotool windowfocus --sync "$id" && xdotool key --delay 60 "$@"; }
# Gives a window the focus and waits until it keeps it: a menu that closes as a dialog
# opens can hand the focus back to its own window a moment later on a loaded machine.
settle_focus() {
    local id=$1 held=0 deadline=$((SECONDS + 15))
    while [ $SECONDS -lt $deadline ]; do
        if [ "$(xdotool getwindowfocus 2>/dev/null)" = "$id" ]; then
            held=$((held + 1))
            [ $held -ge 3 ] && return 0
        else
            held=0
            xdotool windowfocus --sync "$id" 2>/dev/null
        fi
        sleep 0.2
    done
    return 1
}
focused_name() { xdotool getwindowfocus getwindowname 2>/dev/null || echo "aucune"; }
