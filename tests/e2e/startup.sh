#!/usr/bin/env bash
# The real program under Wine: a first instance comes up with its window, second instances
# forward their requests to it and exit, a tool mode ends without a window, and the exit command
# shuts the first instance down cleanly, writing the main window's bitmap cache first. The
# start-with-Windows start (/s) stays in the notification area unless "StartMinimized" is off.
#   startup.sh <dist folder> <qv_window.exe>
set -uo pipefail
DIST=$1
QVW=$2
source "$(dirname "$0")/../../scripts/wine-env.sh"

fail() { echo "FAIL: $*"; [ -f "$CMDLOG" ] && { echo "--- commands"; cat "$CMDLOG"; }; [ -f "$MSGLOG" ] && { echo "--- messages"; cat "$MSGLOG"; }; cleanup; exit 1; }
cleanup() {
    [ -n "${FIRST:-}" ] && kill "$FIRST" 2>/dev/null
    rm -rf "$WORK"
}

WORK=$(mktemp -d /tmp/qv_e2e.XXXXXX)
cp -r "$DIST" "$WORK/Quorvane"
# A fresh installation: what a user of dist/ saved (profiles, selected GPU) must not leak in.
rm -rf "$WORK/Quorvane/Profiles" "$WORK/Quorvane/mainwnd.dibcache"
EXE="$WORK/Quorvane/Quorvane.exe"
export QUORVANE_MESSAGE_LOG="$WORK/messages.log" QUORVANE_COMMAND_LOG="$WORK/commands.log"
MSGLOG=$QUORVANE_MESSAGE_LOG
CMDLOG=$QUORVANE_COMMAND_LOG

if wine "$QVW" find; then
    fail "a window titled 'Quorvane ' exists before the test"
fi

wait_for() {  # wait_for <seconds> <command...>
    local limit=$(( $1 * 10 )); shift
    for _ in $(seq "$limit"); do "$@" && return 0; sleep 0.1; done
    return 1
}
log_has() { [ -f "$CMDLOG" ] && tr -d '\r' < "$CMDLOG" | grep -qx "$1"; }

# First instance.
wine "$EXE" >/dev/null 2>&1 &
FIRST=$!
wait_for 30 wine "$QVW" visible || fail "the first instance's window did not come up"
# Tooltips and hints are on by default: the skin's controls have tools.
[ "$(wine "$QVW" tools | tr -d '\r')" -gt 0 ] || fail "the main window shows no tooltips"

# Second instances forward and exit. Each waits until exactly the lines it expects have been
# added to the command log (in order), not for the first of them: a request that forwards two
# commands writes two lines, and checking after the first races the second.
lines() { [ -f "$CMDLOG" ] && tr -d '\r' < "$CMDLOG" | wc -l || echo 0; }
added() { tr -d '\r' < "$CMDLOG" 2>/dev/null | tail -n +"$(( $1 + 1 ))" | paste -sd'|'; }
added_is() { [ "$(added "$1")" = "$2" ]; }
second() {  # second <expected new command log lines, '|'-separated> <args...>
    local expect=$1 before; shift
    before=$(lines)
    timeout 60 wine "$EXE" "$@" >/dev/null 2>&1 || fail "second instance '$*' did not exit cleanly"
    wait_for 30 added_is "$before" "$expect" || \
        fail "'$*' reached the first instance as '$(added "$before")', expected '$expect' (in this order)"
}
second "profile 3" /profile3
# The property page comes before the profile.
second "page 2|profile 3" /profile3 /propertypage2
second "hide" -M
wait_for 30 bash -c "! wine '$QVW' visible" || fail "/m did not hide the window"
second "restore"
wait_for 30 wine "$QVW" visible || fail "a plain second start did not restore the window"
# /refresh forwards nothing else, so the window is restored as well.
second "refresh|restore" /refresh

# A tool mode ends without a window of its own while the first instance runs.
mkdir -p "$WORK/Quorvane/Profiles"
printf '[Settings]\r\nLanguage=\r\n' > "$WORK/Quorvane/Profiles/Quorvane.cfg"
timeout 30 wine "$EXE" /backup E2E >/dev/null 2>&1 || fail "/backup did not exit"
[ -f "$WORK/Quorvane/Backup/E2E/Profiles/Quorvane.cfg" ] || fail "/backup wrote no backup set"

# Clean shutdown through the exit command of the tray menu.
wine "$QVW" post 273 1001 0 || fail "could not post the exit command"
for _ in $(seq 300); do kill -0 "$FIRST" 2>/dev/null || break; sleep 0.1; done
kill -0 "$FIRST" 2>/dev/null && fail "the first instance did not exit after the exit command"
wait "$FIRST"; rc=$?
FIRST=
[ "$rc" = 0 ] || fail "the first instance exited with $rc"
wine "$QVW" find && fail "the window outlived the process"
[ -s "$WORK/Quorvane/mainwnd.dibcache" ] || fail "the exit command wrote no bitmap cache"

# With the marker gone, the next start is a first instance again.
wine "$EXE" /s >/dev/null 2>&1 &
FIRST=$!
wait_for 30 wine "$QVW" find || fail "a start after shutdown did not come up"
wine "$QVW" visible && fail "/s must start hidden"
wine "$QVW" post 273 1001 0
for _ in $(seq 300); do kill -0 "$FIRST" 2>/dev/null || break; sleep 0.1; done
kill -0 "$FIRST" 2>/dev/null && fail "the hidden instance did not exit after the exit command"
wait "$FIRST" || fail "the hidden instance did not exit cleanly"
FIRST=

# With "StartMinimized" off, the start-with-Windows entry (/s) shows the window; with tooltips
# and hints off, its controls show neither.
printf '[Settings]\r\nLanguage=\r\nStartMinimized=0\r\nShowTooltips=0\r\nShowHints=0\r\n' \
    > "$WORK/Quorvane/Profiles/Quorvane.cfg"
wine "$EXE" /s >/dev/null 2>&1 &
FIRST=$!
wait_for 30 wine "$QVW" visible || fail "/s with StartMinimized=0 did not show the window"
[ "$(wine "$QVW" tools | tr -d '\r')" = 0 ] || fail "tooltips show although they are switched off"
wine "$QVW" post 273 1001 0
for _ in $(seq 300); do kill -0 "$FIRST" 2>/dev/null || break; sleep 0.1; done
kill -0 "$FIRST" 2>/dev/null && fail "the shown instance did not exit after the exit command"
wait "$FIRST" || fail "the shown instance did not exit cleanly"
FIRST=

[ -s "$MSGLOG" ] && fail "unexpected message boxes"
echo "e2e startup: ok"
cleanup
