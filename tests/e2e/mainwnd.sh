#!/usr/bin/env bash
# The main window driven by a user under Wine and Xvfb: a slider moved with the keyboard and
# applied reaches the emulated GPU (its read-back lands in "Startup"), Ctrl+1 saves slot 1, a
# restart applies "Startup", and a second instance with /profile1 applies slot 1 in the first.
# Ctrl+I shows the information box and Ctrl+E the external application dialog.
#   mainwnd.sh <dist folder> <qv_window.exe> <screenshot folder> <qv_dialog.exe>
set -uo pipefail
DIST=$1
QVW=$2
SHOTS=$3
QVD=$4
source "$(dirname "$0")/../../scripts/wine-env.sh"
command -v xdotool >/dev/null || { echo "xdotool missing: skipped"; exit 77; }
[ -n "${DISPLAY:-}" ] || { echo "no display: skipped"; exit 77; }

WORK=$(mktemp -d /tmp/qv_e2e_mainwnd.XXXXXX)
FIRST=
fail() { echo "FAIL: $*"; [ -f "$GPUFILE" ] && grep -E '^\[|CoreClkBoost' "$GPUFILE"; cleanup; exit 1; }
cleanup() {
    xdotool mousemove 0 0  # leave no hover on windows of later tests
    [ -n "$FIRST" ] && { wine "$QVW" post 273 1001 0; sleep 1; kill "$FIRST" 2>/dev/null; }
    rm -rf "$WORK"
}
wait_for() {  # wait_for <seconds> <command...>
    local limit=$(( $1 * 10 )); shift
    for _ in $(seq "$limit"); do "$@" && return 0; sleep 0.1; done
    return 1
}

cp -r "$DIST" "$WORK/Quorvane"
# A fresh installation: what a user of dist/ saved (profiles, selected GPU) must not leak in.
rm -rf "$WORK/Quorvane/Profiles"
cd "$WORK/Quorvane" || exit 1
export QUORVANE_MESSAGE_LOG="$WORK/messages.log" QUORVANE_COMMAND_LOG="$WORK/commands.log"
GPUFILE="$WORK/Quorvane/Profiles/VEN_10DE&DEV_2204&SUBSYS_147D10DE&REV_A1&BUS_1&DEV_0&FN_0.cfg"

# The value of key in section of the first GPU's profile file.
value() { awk -F= -v s="[$1]" -v k="$2" '{sub(/\r$/, "")} $0 == s {on = 1; next} /^\[/ {on = 0} on && $1 == k {print $2}' "$GPUFILE" 2>/dev/null; }
start() {
    wine Quorvane.exe "$@" >/dev/null 2>&1 &
    FIRST=$!
    wait_for 30 wine "$QVW" visible || fail "the window did not come up"
    wait_for 30 bash -c "xdotool search --onlyvisible --name '^Quorvane \$' >/dev/null" || fail "no X window"
    WIN=$(xdotool search --onlyvisible --name '^Quorvane $' | head -1)
    # Clicks go by position: wait until the window has stopped moving and sizing.
    local last="" now
    for _ in $(seq 100); do
        now=$(xdotool getwindowgeometry --shell "$WIN" 2>/dev/null | tr '\n' ' ')
        [ -n "$now" ] && [ "$now" = "$last" ] && break
        last=$now
        sleep 0.2
    done
    eval "$(xdotool getwindowgeometry --shell "$WIN")"
}
click() { xdotool mousemove $((X + $1)) $((Y + $2)) click 1; sleep 0.3; }  # skin coordinates
slider() { click 286 219; for _ in $(seq "$2"); do xdotool key "$1"; done; }  # core clock slider
# The command log gets a line once the window has handled a command: wait for that, not a time.
count_noted() {
    if [ -f "$QUORVANE_COMMAND_LOG" ]; then tr -d '\r' < "$QUORVANE_COMMAND_LOG" | grep -cx "$1"; else echo 0; fi
}
noted() { [ "$(count_noted "$1")" -gt "$2" ]; }
apply() {  # Apply writes "Startup" from what the card reports before it notes "apply"
    local before
    before=$(count_noted apply)
    click 826 628
    wait_for 30 noted apply "$before" || fail "Apply was not handled"
}
offset_is() { [ "$(value Startup CoreClkBoost)" = "$1" ]; }
offset_is_not() { local v; v=$(value Startup CoreClkBoost); [ -n "$v" ] && [ "$v" != "$1" ]; }
stop() {
    wine "$QVW" post 16 0 0
    wait_for 30 bash -c "! kill -0 $FIRST 2>/dev/null" || fail "the window did not close"
    FIRST=
}

start
slider Right 25
apply
wait_for 15 offset_is_not 0 || fail "the applied offset did not reach the card (Startup: '$(value Startup CoreClkBoost)')"
A=$(value Startup CoreClkBoost)
import -window root "$SHOTS/mainwnd-applied.png" 2>/dev/null

# A slot is written key by key: wait for the key checked, not for its section.
slot1_is() { [ "$(value Profile1 CoreClkBoost)" = "$1" ]; }
xdotool key ctrl+1
wait_for 15 slot1_is "$A" || fail "Ctrl+1 did not save slot 1 with $A (it holds '$(value Profile1 CoreClkBoost)')"

slider Left 50
apply
wait_for 15 offset_is_not "$A" || fail "the second apply changed nothing ($A, $(value Startup CoreClkBoost))"
B=$(value Startup CoreClkBoost)
stop

# A restart applies "Startup": applying again at once records the values the card has.
start
import -window root "$SHOTS/mainwnd-restarted.png" 2>/dev/null
apply
wait_for 15 offset_is "$B" || fail "after a restart the card has $(value Startup CoreClkBoost), not $B"

# A second instance with /profile1 applies slot 1 in the first and exits.
before=$(count_noted "profile 1")
timeout 60 wine Quorvane.exe /profile1 >/dev/null 2>&1 || fail "the second instance did not exit cleanly"
wait_for 30 noted "profile 1" "$before" || fail "/profile1 did not reach the first instance"
import -window root "$SHOTS/mainwnd-profile1.png" 2>/dev/null
apply
wait_for 15 offset_is "$A" || fail "/profile1 left the card at $(value Startup CoreClkBoost), not $A"

[ -s "$QUORVANE_MESSAGE_LOG" ] && fail "unexpected message boxes: $(cat "$QUORVANE_MESSAGE_LOG")"
stop

# The information box and the external application dialog, as windows: a start without the
# message log, keys typed into the main window with no control focused.
unset QUORVANE_MESSAGE_LOG
start
xdotool mousemove 0 0  # no tooltip over the pictures
xdotool windowfocus --sync "$WIN" 2>/dev/null
xdotool key ctrl+i
wait_for 15 wine "$QVD" text || fail "Ctrl+I showed no information box"
info=$(wine "$QVD" text | tr -d '\r')
grep -Eq '^Graphics card +: .+' <<<"$info" || fail "the information box names no graphics card: $info"
grep -Eq '^Display driver +: ' <<<"$info" || fail "the information box has no driver line: $info"
grep -Eq '^Statistics server +: is not loaded' <<<"$info" || fail "the information box misreports the server: $info"
import -window root "$SHOTS/mainwnd-information.png" 2>/dev/null
wine "$QVD" press 1 || fail "the information box has no OK button"
wait_for 15 bash -c "! wine '$QVD' text" || fail "the information box did not close"

xdotool key ctrl+e
export QV_DIALOG_TITLE="External application"
wait_for 15 wine "$QVD" texts || fail "Ctrl+E showed no external application dialog"
texts=$(wine "$QVD" texts | tr -d '\r')
for t in "Static: Application :" "Static: Command line :" "Static: Priority :" "Button: OK" "Button: Cancel"; do
    grep -qxF "$t" <<<"$texts" || fail "the external application dialog lacks '$t': $texts"
done
import -window root "$SHOTS/mainwnd-external-app.png" 2>/dev/null
wine "$QVD" press 2 || fail "the external application dialog has no Cancel button"
wait_for 15 bash -c "! wine '$QVD' texts" || fail "the external application dialog did not close"
unset QV_DIALOG_TITLE
stop
xdotool mousemove 0 0
cd / && rm -rf "$WORK"
echo "main window end-to-end: ok"
