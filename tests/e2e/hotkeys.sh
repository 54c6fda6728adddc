#!/usr/bin/env bash
# Global hotkeys and assistant commands against the running program under Wine and Xvfb:
#  - with another program's window holding the focus, Ctrl+F1 (slot 1's hotkey) and the numeric
#    pad's 8 (slot 2's hotkey, recorded as NUMPAD8) typed with xdotool reach the program's
#    DirectInput watcher and apply the slot to the emulated card;
#  - assistant messages from a second program (WM_COPYDATA) change the power limit and a fan.
# The card's state is read from what the program saves of it: "PreSuspendedMode" (written from
# the values read back from the card when a suspend query arrives) and "Startup" (written after
# an apply requested from outside).
#   hotkeys.sh <dist folder> <qv_window.exe> <qv_hotkey_helper.exe> <screenshot folder>
set -uo pipefail
DIST=$1
QVW=$2
HELPER=$3
SHOTS=$4
source "$(dirname "$0")/../../scripts/wine-env.sh"
command -v xdotool >/dev/null || { echo "xdotool missing: skipped"; exit 77; }
[ -n "${DISPLAY:-}" ] || { echo "no display: skipped"; exit 77; }

WORK=$(mktemp -d /tmp/qv_e2e_hotkeys.XXXXXX)
FIRST=
FOCUS=
GPUFILE="$WORK/Quorvane/Profiles/VEN_10DE&DEV_2204&SUBSYS_147D10DE&REV_A1&BUS_1&DEV_0&FN_0.cfg"
cleanup() {
    [ -n "$FOCUS" ] && kill "$FOCUS" 2>/dev/null
    [ -n "$FIRST" ] && { wine "$QVW" post 16 0 0; sleep 1; kill "$FIRST" 2>/dev/null; }
    rm -rf "$WORK"
}
fail() {
    echo "FAIL: $*"
    echo "--- commands:"; cat "$WORK/commands.log" 2>/dev/null
    echo "--- GPU profile:"; cat "$GPUFILE" 2>/dev/null
    cleanup
    exit 1
}
wait_for() {  # wait_for <seconds> <command...>
    local limit=$(( $1 * 10 )); shift
    for _ in $(seq "$limit"); do "$@" && return 0; sleep 0.1; done
    return 1
}
# The value of key in section of the first GPU's profile file.
value() { awk -F= -v s="[$1]" -v k="$2" '{sub(/\r$/, "")} $0 == s {on = 1; next} /^\[/ {on = 0} on && $1 == k {print $2}' "$GPUFILE" 2>/dev/null; }
is() { [ "$(value "$1" "$2")" = "$3" ]; }
# The card's power limit as the program reads it back: ask it to save its state for a suspend.
card_power_is() { wine "$QVW" post 0x218 0 0; sleep 0.2; is PreSuspendedMode PowerLimit "$1"; }
assistant() { wine "$HELPER" "$@" || fail "the assistant message '$*' was not delivered"; }

cp -r "$DIST" "$WORK/Quorvane"
rm -rf "$WORK/Quorvane/Profiles"
mkdir -p "$WORK/Quorvane/Profiles"
# Ctrl+F1 loads slot 1, NUMPAD8 slot 2; the slots hold power limits the card does not start with.
printf '[Settings]\r\nProfile1Hotkey=00020070h\r\nProfile2Hotkey=00000068h\r\n' >"$WORK/Quorvane/Profiles/Quorvane.cfg"
printf '[Profile1]\r\nFormat=2\r\nPowerLimit=90\r\n[Profile2]\r\nFormat=2\r\nPowerLimit=110\r\n' >"$GPUFILE"
cd "$WORK/Quorvane" || exit 1
export QUORVANE_MESSAGE_LOG="$WORK/messages.log" QUORVANE_COMMAND_LOG="$WORK/commands.log"

wine Quorvane.exe >/dev/null 2>&1 &
FIRST=$!
wait_for 30 wine "$QVW" visible || fail "the window did not come up"
[ -s "$QUORVANE_MESSAGE_LOG" ] && fail "message boxes at start: $(cat "$QUORVANE_MESSAGE_LOG")"
wait_for 10 card_power_is 100 || fail "the card does not start at its default power limit"

# Another program takes the focus.
wine "$HELPER" focus "$WORK/keys.log" >/dev/null 2>&1 &
FOCUS=$!
wait_for 30 bash -c "xdotool search --name '^QvFocus\$' >/dev/null" || fail "the focus window did not come up"
OTHER=$(xdotool search --name '^QvFocus$' | head -1)
xdotool windowfocus "$OTHER"
wait_for 10 bash -c "[ \"\$(xdotool getwindowfocus getwindowname)\" = QvFocus ]" || fail "the focus window has no focus"

xdotool key ctrl+F1
wait_for 15 card_power_is 90 || fail "Ctrl+F1 left the card at $(value PreSuspendedMode PowerLimit), not slot 1's 90"
xdotool key KP_8
wait_for 15 card_power_is 110 || fail "pad 8 left the card at $(value PreSuspendedMode PowerLimit), not slot 2's 110"
grep -q "^key 112" "$WORK/keys.log" || fail "the focus window did not receive the keys: $(cat "$WORK/keys.log")"
[ "$(xdotool getwindowfocus getwindowname)" = QvFocus ] || fail "the focus moved"
import -window root "$SHOTS/hotkeys-focus.png" 2>/dev/null

# Assistant commands: power limit, one fan, every fan.
assistant copydata "SetPowerLimit,105"
wait_for 15 is Startup PowerLimit 105 || fail "SetPowerLimit left Startup at $(value Startup PowerLimit)"
assistant copydata-bytes "setpowerlimit, 95"  # no terminating zero, another case, a blank
wait_for 15 is Startup PowerLimit 95 || fail "the unterminated text was not taken ($(value Startup PowerLimit))"
assistant copydata "SetPowerLimit,95x"
message_is() { [ "$(wine "$QVW" message 2>/dev/null | tr -d '\r')" = "$1" ]; }
wait_for 5 message_is "G-ASSIST : SetPowerLimit,95x" || fail "the received text was not shown: '$(wine "$QVW" message)'"
assistant copydata "LoadProfile,7"
assistant copydata "SetFanSpeed,40,1"
wait_for 15 is Startup FanSpeed2 40 || fail "SetFanSpeed,40,1 left fan 2 at $(value Startup FanSpeed2)"
is Startup FanMode2 0 || fail "fan 2 is not manual"
is Startup FanMode 1 || fail "fan 1 changed: $(value Startup FanMode)"
is Startup PowerLimit 95 || fail "a malformed command changed the power limit: $(value Startup PowerLimit)"
assistant copydata "SetFanSpeed,Auto"
wait_for 15 is Startup FanSpeed2 "" || fail "fan 2 still stored on its own"
is Startup FanMode 1 || fail "fans not automatic"
wait_for 15 bash -c "grep -q '^FanSync=1' '$WORK/Quorvane/Profiles/Quorvane.cfg'" || fail "fan synchronisation not on"
assistant copydata "LoadProfile,1"
wait_for 15 card_power_is 90 || fail "LoadProfile,1 left the card at $(value PreSuspendedMode PowerLimit)"
import -window root "$SHOTS/hotkeys-assistant.png" 2>/dev/null

[ -s "$QUORVANE_MESSAGE_LOG" ] && fail "unexpected message boxes: $(cat "$QUORVANE_MESSAGE_LOG")"
kill "$FOCUS" 2>/dev/null; FOCUS=
wine "$QVW" post 16 0 0
wait_for 30 bash -c "! kill -0 $FIRST 2>/dev/null" || fail "the window did not close"
FIRST=
cd / && rm -rf "$WORK"
echo "hotkeys end-to-end: ok"
