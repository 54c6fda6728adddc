#!/usr/bin/env bash
# Per-application profiles in the running program: the statistics server simulator runs two
# simulated games one after the other; each game's rule applies its own slot when the game
# starts and the state from before comes back once the game has ended and the grace period is
# over. The cards are seen from outside through "CorvSharedMemory" (CorvCtl.exe), the notices
# through the monitoring panel's message area. Then the rules page of the settings window is
# photographed with the rules and the running games in its pick list.
#   appprofiles.sh <dist> <qv_window.exe> <CorvCtl.exe> <KVOX.exe> <screenshot folder>
set -uo pipefail
DIST=$1
QVW=$2
CTL=$3
KVOX=$4
SHOTS=$5
source "$(dirname "$0")/../../scripts/wine-env.sh"

WORK=$(mktemp -d /tmp/qv_e2e_appprof.XXXXXX)
FIRST=
SIM=
cleanup() {
    [ -n "$SIM" ] && kill "$SIM" 2>/dev/null
    [ -n "$FIRST" ] && { wine "$QVW" post 273 1001 0; sleep 1; kill "$FIRST" 2>/dev/null; }
    rm -rf "$WORK"
}
fail() {
    echo "FAIL: $*"
    echo "--- power limits: $(ctl ?e0.172 ?e1.172 ?e2.172 | paste -sd' ')"
    echo "--- message area: $(wine "$QVW" message 2>/dev/null)"
    echo "--- user file:"; tr -d '\r' < "$WORK/Quorvane/Profiles/Quorvane.cfg" 2>/dev/null
    cleanup
    exit 1
}
wait_for() {  # wait_for <seconds> <command...>
    local limit=$(( $1 * 10 )); shift
    for _ in $(seq "$limit"); do "$@" && return 0; sleep 0.1; done
    return 1
}
ctl() { wine "$CTL" "$@" 2>/dev/null | tr -d '\r'; }
# The power limits of the two NVIDIA-like cards as the control memory publishes them.
power_is() { [ "$(ctl ?e0.172 ?e1.172 | paste -sd' ')" = "$1" ]; }
message_is() { [ "$(wine "$QVW" message 2>/dev/null | tr -d '\r')" = "$1" ]; }
# Records every power limit change seen while waiting, to prove nothing flapped.
SEEN=
watch_until() {  # watch_until <seconds> <power limits>
    local limit=$(( $1 * 10 )) now
    for _ in $(seq "$limit"); do
        now=$(ctl ?e0.172 ?e1.172 | paste -sd' ')
        [ -n "$now" ] && [ "${SEEN##*|}" != "$now" ] && SEEN="$SEEN|$now"
        [ "$now" = "$2" ] && return 0
        sleep 0.1
    done
    return 1
}

cp -r "$DIST" "$WORK/Quorvane"
rm -rf "$WORK/Quorvane/Profiles"
mkdir -p "$WORK/Quorvane/Profiles"
P="$WORK/Quorvane/Profiles"
# Two rules: a bare name, and a full path. A fast poll and a short grace period.
printf '[Settings]\r\nHwPollPeriod=200\r\nApplicationProfileGracePeriod=1500\r\n' > "$P/Quorvane.cfg"
printf '[ApplicationProfiles]\r\nApplication0=alpha.exe\r\nSlot0=1\r\nGPU0=-1\r\n' >> "$P/Quorvane.cfg"
printf 'Application1=C:\\Games\\Bravo\\bravo.exe\r\nSlot1=2\r\nGPU1=-1\r\n' >> "$P/Quorvane.cfg"
# Slot 1 and slot 2 hold other power limits on both NVIDIA-like cards.
for id in "VEN_10DE&DEV_2204&SUBSYS_147D10DE&REV_A1&BUS_1&DEV_0&FN_0" \
          "VEN_10DE&DEV_2204&SUBSYS_147D10DE&REV_A1&BUS_2&DEV_0&FN_0"; do
    printf '[Profile1]\r\nFormat=2\r\nPowerLimit=90\r\n[Profile2]\r\nFormat=2\r\nPowerLimit=110\r\n' > "$P/$id.cfg"
done
for slot in 1 2; do printf '[Settings]\r\nProfileContents=1\r\n' > "$P/Profile$slot.cfg"; done
cd "$WORK/Quorvane" || exit 1
export QUORVANE_MESSAGE_LOG="$WORK/messages.log"

wine Quorvane.exe >/dev/null 2>&1 &
FIRST=$!
wait_for 60 wine "$QVW" visible || fail "the window did not come up"
wait_for 30 power_is "100 100" || fail "the cards do not start at their default power limit"
# The state before any game is one the user set, not a slot: another program applies 95.
wine "$CTL" "e0.0|=0x400" "e0.172=95" "e1.0|=0x400" "e1.172=95" h32=0xAB0001 notify >/dev/null 2>&1
wait_for 15 power_is "95 95" || fail "the external profile was not applied"

# alpha runs from 2 s to 9 s after the server starts, bravo from 16 s to 23 s.
wine "$KVOX" --no-window --app 'D:\Library\Alpha\alpha.exe' --start 2 --run 7 --pause 3600 \
    --app 'C:\Games\Bravo\bravo.exe' --start 16 --run 7 --pause 3600 >/dev/null 2>&1 &
SIM=$!
SEEN="|95 95"
watch_until 30 "90 90" || fail "alpha's start did not apply slot 1 (seen $SEEN)"
wait_for 5 message_is "alpha.exe started: profile 1 applied" || fail "no notice of alpha's rule"
watch_until 30 "95 95" || fail "alpha's end did not bring the state before it back (seen $SEEN)"
wait_for 5 message_is "alpha.exe ended: previous settings restored" || fail "no notice of alpha's end"
watch_until 30 "110 110" || fail "bravo's start did not apply slot 2 (seen $SEEN)"
wait_for 5 message_is "bravo.exe started: profile 2 applied" || fail "no notice of bravo's rule"
watch_until 30 "95 95" || fail "bravo's end did not bring the state before it back (seen $SEEN)"
# Each change happened once: no flapping back and forth.
[ "$SEEN" = "|95 95|90 90|95 95|110 110|95 95" ] || fail "the power limits flapped: $SEEN"
sleep 2
power_is "95 95" || fail "something changed after bravo's end: $(ctl ?e0.172 ?e1.172 | paste -sd' ')"

# The rules page with a simulated game still listed by the server (a new run of the simulator).
kill "$SIM"; wait "$SIM" 2>/dev/null
wine "$KVOX" --no-window --app 'D:\Library\Alpha\alpha.exe' --app 'C:\Games\Bravo\bravo.exe' >/dev/null 2>&1 &
SIM=$!
wait_for 30 power_is "90 90" || fail "the restarted simulator's alpha did not apply slot 1"
wine "$QVW" post 273 $((40100 + 9)) 0
wait_for 30 bash -c "xdotool search --name '^Quorvane settings\$' >/dev/null" || fail "the settings window did not open"
sleep 1
mkdir -p "$SHOTS"
WID=$(xdotool search --name '^Quorvane settings$' | head -1)
import -window "$WID" "$SHOTS/settings-applications.png" 2>/dev/null || import -window root "$SHOTS/settings-applications.png"
xdotool key --window "$WID" Escape
wait_for 15 bash -c "! xdotool search --name '^Quorvane settings\$' >/dev/null" || fail "the settings window did not close"

wine "$QVW" post 273 1001 0 || fail "could not post the exit command"
wait_for 60 bash -c "! kill -0 $FIRST 2>/dev/null" || fail "the program did not exit"
FIRST=
[ -s "$QUORVANE_MESSAGE_LOG" ] && fail "unexpected message boxes: $(cat "$QUORVANE_MESSAGE_LOG")"
echo "e2e appprofiles: ok"
cleanup
