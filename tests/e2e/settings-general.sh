#!/usr/bin/env bash
# The General, Profiles and Interface pages of the settings window against the running program:
#  - Cancel after changing fields leaves the user settings file byte-identical;
#  - a main-window key typed into a profile hotkey field is refused with its message, nothing is
#    written, and Ctrl+F1 is taken: OK writes "Profile1Hotkey" and the running program loads
#    slot 1 when Ctrl+F1 is typed into another program's window;
#  - start with Windows is registered in the "Run" key on OK and removed again;
#  - the proxy password is stored and never reaches the command log.
#   settings-general.sh <dist folder> <qv_window.exe> <qv_settings.exe> <qv_hotkey_helper.exe> <screenshots>
set -uo pipefail
DIST=$1
QVW=$2
QVS=$3
HELPER=$4
SHOTS=$5
source "$(dirname "$0")/../../scripts/wine-env.sh"
command -v xdotool >/dev/null || { echo "xdotool missing: skipped"; exit 77; }
[ -n "${DISPLAY:-}" ] || { echo "no display: skipped"; exit 77; }

WORK=$(mktemp -d /tmp/qv_e2e_setgen.XXXXXX)
FIRST=
FOCUS=
CFG="$WORK/Quorvane/Profiles/Quorvane.cfg"
RUNKEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Run'
cleanup() {
    [ -n "$FOCUS" ] && kill "$FOCUS" 2>/dev/null
    wine "$QVS" press cancel 2>/dev/null
    [ -n "$FIRST" ] && { wine "$QVW" post 16 0 0; sleep 1; kill "$FIRST" 2>/dev/null; }
    wine reg delete "$RUNKEY" /v Quorvane /f >/dev/null 2>&1
    rm -rf "$WORK"
}
fail() {
    echo "FAIL: $*"
    import -window root "$SHOTS/settings-general-fail.png" 2>/dev/null
    echo "--- commands:"; cat "$WORK/commands.log" 2>/dev/null
    echo "--- messages:"; cat "$WORK/messages.log" 2>/dev/null
    echo "--- settings:"; cat "$CFG" 2>/dev/null
    cleanup
    exit 1
}
wait_for() {  # wait_for <seconds> <command...>
    local limit=$(( $1 * 10 )); shift
    for _ in $(seq "$limit"); do "$@" && return 0; sleep 0.1; done
    return 1
}
setting() { tr -d '\r' <"$CFG" 2>/dev/null | grep "^$1=" | cut -d= -f2-; }
logged() { tr -d '\r' <"$WORK/commands.log" 2>/dev/null | grep -qx "$1"; }
digest() { sha256sum "$CFG" 2>/dev/null | cut -d' ' -f1; }
open_page() {  # open_page <page number>
    wine "$QVW" post 0x111 $(( 40100 + $1 )) 0
    wait_for 20 wine "$QVS" open || fail "WM_COMMAND $(( 40100 + $1 )) did not open the settings window"
}
close_with() {  # close_with ok|cancel
    wine "$QVS" press "$1"
    wait_for 20 wine "$QVS" closed || fail "$1 did not close the settings window"
}

cp -r "$DIST" "$WORK/Quorvane"
rm -rf "$WORK/Quorvane/Profiles" "$WORK/Quorvane/mainwnd.dibcache"
mkdir -p "$WORK/Quorvane/Profiles"
printf '[Settings]\r\nStartupDelay=0\r\n' >"$CFG"
wine reg delete "$RUNKEY" /v Quorvane /f >/dev/null 2>&1
cd "$WORK/Quorvane" || exit 1
export QUORVANE_MESSAGE_LOG="$WORK/messages.log" QUORVANE_COMMAND_LOG="$WORK/commands.log"

wine Quorvane.exe >/dev/null 2>&1 &
FIRST=$!
wait_for 30 wine "$QVW" visible || fail "the window did not come up"

# Cancel writes nothing, whatever was changed on the three pages.
before=$(digest)
open_page 0
wine "$QVS" check 103 0 && wine "$QVS" set 104 5000 && wine "$QVS" check 101 1 || fail "General fields not found"
wine "$QVS" page 7
wine "$QVS" key 220 0x71 c && wine "$QVS" check 201 1 || fail "Profiles fields not found"
wine "$QVS" page 8
wine "$QVS" check 310 1 && wine "$QVS" set 303 150 || fail "Interface fields not found"
close_with cancel
[ "$(digest)" = "$before" ] || fail "Cancel changed the settings file"
wine reg query "$RUNKEY" /v Quorvane >/dev/null 2>&1 && fail "Cancel registered the start with Windows"

# Ctrl+S opens the window as well (the main window has the focus).
MAIN=$(xdotool search --name '^Quorvane $' | head -1)
xdotool windowactivate --sync "$MAIN" 2>/dev/null || xdotool windowfocus "$MAIN"
xdotool key --window "$MAIN" ctrl+s
wait_for 20 wine "$QVS" open || fail "Ctrl+S did not open the settings window"
close_with cancel

# A main-window key is refused with its message; nothing is written.
open_page 7
wine "$QVS" key 220 0x31 || fail "profile 1 hotkey field not found"
wine "$QVS" press ok
sleep 1
wine "$QVS" open || fail "OK closed the window with a refused hotkey"
msg=$(wine "$QVS" error 220 | tr -d '\r')
[ "$msg" = "This key is one of the main window's own keys." ] || fail "refused key message: '$msg'"
[ "$(digest)" = "$before" ] || fail "a refused hotkey was written"
import -window root "$SHOTS/settings-general-refused.png" 2>/dev/null

# Ctrl+F1 is taken; OK writes it and the running program reloads its hotkeys.
wine "$QVS" key 220 0x70 c
text=$(wine "$QVS" text 220 | tr -d '\r')
# The modifier's name is the keyboard layout's ("Ctrl" or "Control").
[[ "$text" == C*" + F1" ]] || fail "the recorder shows '$text' for Ctrl+F1"
wine "$QVS" error 220 >/dev/null && fail "the error stayed after a valid key"
close_with ok
wait_for 10 bash -c "tr -d '\r' <'$CFG' | grep -qx 'Profile1Hotkey=00020070h'" || fail "Profile1Hotkey not written: '$(setting Profile1Hotkey)'"

wine "$HELPER" focus "$WORK/keys.log" >/dev/null 2>&1 &
FOCUS=$!
wait_for 30 bash -c "xdotool search --name '^QvFocus\$' >/dev/null" || fail "the focus window did not come up"
OTHER=$(xdotool search --name '^QvFocus$' | head -1)
xdotool windowfocus "$OTHER"
wait_for 10 bash -c "[ \"\$(xdotool getwindowfocus getwindowname)\" = QvFocus ]" || fail "the focus window has no focus"
xdotool key ctrl+F1
wait_for 15 logged "hotkey profile 1" || fail "Ctrl+F1 did not reach the running program after OK"
kill "$FOCUS" 2>/dev/null; FOCUS=

# Start with Windows: registered for real on OK, removed again.
open_page 0
wine "$QVS" check 101 1
wine "$QVS" set 143 's3cr3t-Proxy'
close_with ok
wait_for 10 bash -c "wine reg query '$RUNKEY' /v Quorvane 2>/dev/null | grep -q 'Quorvane.exe\" /s'" || \
    fail "start with Windows not registered: $(wine reg query "$RUNKEY" /v Quorvane 2>&1)"
[ "$(setting StartWithWindows)" = 1 ] || fail "StartWithWindows not stored"
[ "$(setting ProxyPassword)" ] || fail "the proxy password was not stored"
grep -q 's3cr3t-Proxy' "$WORK/commands.log" "$WORK/messages.log" 2>/dev/null && fail "the proxy password reached a log"
open_page 0
wine "$QVS" check 101 0
close_with ok
wait_for 10 bash -c "! wine reg query '$RUNKEY' /v Quorvane >/dev/null 2>&1" || fail "start with Windows not removed"
[ "$(setting StartWithWindows)" = 0 ] || fail "StartWithWindows not cleared"

# Tooltips, then hints, switched off on the Interface page: the running main window's controls
# keep only the hints, then show nothing.
tools() { wine "$QVW" tools | tr -d '\r'; }
all=$(tools)
[ "$all" -gt 0 ] || fail "the main window shows no tooltips"
hints_only() { local n; n=$(tools); [ "$n" -gt 0 ] && [ "$n" -lt "$all" ]; }
open_page 8
wine "$QVS" check 320 0 || fail "Interface fields not found"
close_with ok
wait_for 10 hints_only || fail "with tooltips off the window has $(tools) of $all tools"
open_page 8
wine "$QVS" check 321 0
close_with ok
wait_for 10 bash -c "[ \"\$(wine '$QVW' tools | tr -d '\r')\" = 0 ]" || fail "with hints off too the window has $(tools) tools"
[ "$(setting ShowTooltips)" = 0 ] && [ "$(setting ShowHints)" = 0 ] || fail "the switches were not stored"

[ -s "$QUORVANE_MESSAGE_LOG" ] && fail "unexpected message boxes: $(cat "$QUORVANE_MESSAGE_LOG")"
wine "$QVW" post 16 0 0
wait_for 30 bash -c "! kill -0 $FIRST 2>/dev/null" || fail "the window did not close"
FIRST=
cd / && rm -rf "$WORK"
echo "settings general end-to-end: ok"
