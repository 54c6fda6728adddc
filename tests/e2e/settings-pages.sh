#!/usr/bin/env bash
# The OSD and video capture settings pages driven in the running program under Wine:
#  - opened at the OSD page by the main window's command, an out-of-range value is refused with
#    its message and nothing is written;
#  - the time prefix and an OSD hotkey changed, OK: both are in the settings file, the OSD text
#    the statistics server simulator receives starts with the time, and the hotkey acts;
#  - the video capture page refuses formats that cannot be used as configured, with the reason,
#    and stays open; Cancel leaves the settings file byte-identical.
#   settings-pages.sh <dist folder> <qv_window.exe> <qv_settings.exe> <KVOX.exe>
set -uo pipefail
DIST=$1
QVW=$2
QS=$3
KVOX=$4
source "$(dirname "$0")/../../scripts/wine-env.sh"

WORK=$(mktemp -d /tmp/qv_e2e_setpages.XXXXXX)
FIRST=
SIM=
CFG="$WORK/Quorvane/Profiles/Quorvane.cfg"
# The server's folder: the simulator beside the stand-in hook library, which logs every call.
mkdir -p "$WORK/Server"
cp "$KVOX" "$(dirname "$KVOX")/KVOXHooks.dll" "$WORK/Server/"
KVOX="$WORK/Server/$(basename "$KVOX")"
fail() {
    echo "FAIL: $*"
    echo "--- settings:"; tr -d '\r' < "$CFG" 2>/dev/null
    echo "--- OSD (last lines):"; tail -3 "$WORK/osd.txt" 2>/dev/null
    echo "--- commands:"; tr -d '\r' < "$WORK/commands.log" 2>/dev/null | tail -20
    cleanup
    exit 1
}
cleanup() {
    [ -n "$FIRST" ] && { wine "$QVW" post 273 1001 0; sleep 1; kill "$FIRST" 2>/dev/null; }
    [ -n "$SIM" ] && kill "$SIM" 2>/dev/null
    [ -e "$KVOX" ] && wine "$KVOX" --uninstall >/dev/null 2>&1
    rm -rf "$WORK"
}
wait_for() {  # wait_for <seconds> <command...>
    local limit=$(( $1 * 10 )); shift
    for _ in $(seq "$limit"); do "$@" && return 0; sleep 0.1; done
    return 1
}
# The value of a key in section Settings of the user settings file.
setting() { awk -F= -v k="$1" '{sub(/\r$/, "")} /^\[/ {on = ($0 == "[Settings]"); next} on && $1 == k {print $2}' "$CFG"; }
setting_is() { [ "$(setting "$1")" = "$2" ]; }
qs() { wine "$QS" "$@"; }
error_is() { [ "$(qs error "$1" | tr -d '\r')" = "$2" ]; }
osd_line() { tail -1 "$WORK/osd.txt" 2>/dev/null; }
osd_has_time() { osd_line | grep -Eq ': [0-9]{1,2}:[0-9]{2}:[0-9]{2}'; }
osd_shown() { osd_line | grep -q 'OSD slot'; }

cp -r "$DIST" "$WORK/Quorvane"
rm -rf "$WORK/Quorvane/Profiles"
mkdir -p "$WORK/Quorvane/Profiles"
printf '[Settings]\r\nHwPollPeriod=200\r\n[Source GPU1 temperature]\r\nShowInOSD=1\r\nOSDItemType=0\r\n' >"$CFG"
cd "$WORK/Quorvane" || exit 1
export QUORVANE_MESSAGE_LOG="$WORK/messages.log" QUORVANE_COMMAND_LOG="$WORK/commands.log"

# The simulator as the installed server: the program publishes its OSD text to it.
wine "$KVOX" --install >/dev/null 2>&1 || fail "could not record the simulator as the installed server"
wine "$KVOX" --no-window --print-osd >"$WORK/osd.txt" 2>/dev/null &
SIM=$!
wine Quorvane.exe >/dev/null 2>&1 &
FIRST=$!
wait_for 60 wine "$QVW" visible || fail "the window did not come up"
wait_for 30 osd_shown || fail "no OSD text reached the simulator"
osd_has_time && fail "the OSD shows the time before it was asked for"

# Page 3 (On-Screen Display) from the main window's command.
wine "$QVW" post 0x111 40103 0
wait_for 30 qs open || fail "the settings window did not open at the OSD page"
before=$(sha1sum <"$CFG")
qs set 309 500            # graph margin: 0 to 64
qs press apply
wait_for 10 error_is 309 "Enter a whole number from 0 to 64." || fail "the margin 500 was not refused with its message"
[ "$(sha1sum <"$CFG")" = "$before" ] || fail "a refused apply wrote the settings file"
qs set 309 0
qs check 304 1            # show the time in the OSD
qs key 320 0x74 cs        # Toggle OSD: Ctrl+Shift+F5
# The keyboard layout names the keys (Wine's: "Control").
shown=$(qs text 320 | tr -d '\r')
[[ "$shown" =~ ^(Ctrl|Control)\ \+\ Shift\ \+\ F5$ ]] || fail "the hotkey field shows '$shown'"
qs press ok
wait_for 30 qs closed || fail "OK did not close the settings window"
wait_for 10 setting_is ShowOSDTime 1 || fail "ShowOSDTime was not written"
setting_is OSDToggleHotkey 00030074h || fail "OSDToggleHotkey is '$(setting OSDToggleHotkey)'"
setting_is OSDGraphMargin "" || fail "the untouched margin was written"
wait_for 30 osd_has_time || fail "the OSD text does not start with the time: $(osd_line)"

# The new hotkey acts at once (the keyboard watcher reads the input queue).
if command -v xdotool >/dev/null && [ -n "${DISPLAY:-}" ]; then
    hotkey_acted() { tr -d '\r' < "$WORK/Server/KVOXHooks.log" 2>/dev/null | grep -qx 'SetFlags FFFFFFFF 00000001'; }
    for _ in 1 2 3; do
        xdotool key ctrl+shift+F5
        wait_for 5 hotkey_acted && break
    done
    hotkey_acted || fail "the new OSD hotkey did not act"
fi

# Video capture (page 6): formats that cannot be used as configured are refused, the window stays.
before=$(sha1sum <"$CFG")
wine "$QVW" post 0x111 40106 0
wait_for 30 qs open || fail "the settings window did not open at the video capture page"
qs select 600 3           # VFW compression, no codec configured
qs press apply
wait_for 10 error_is 600 "Please configure VFW compression or select different video format." ||
    fail "the VFW format without a codec was not refused"
qs set 602 'C:\Encoders\h264.dll'
qs select 600 4           # H.264 through the plug-in, in the avi container
qs press ok
wait_for 10 error_is 600 \
    "This video format is not compatible with AVI container. Please select different video or container format." ||
    fail "H.264 in AVI was not refused"
qs open || fail "a refused OK closed the settings window"
qs press cancel
wait_for 30 qs closed || fail "Cancel did not close the settings window"
[ "$(sha1sum <"$CFG")" = "$before" ] || fail "Cancel changed the settings file"

[ -s "$QUORVANE_MESSAGE_LOG" ] && fail "unexpected message boxes: $(cat "$QUORVANE_MESSAGE_LOG")"
echo "e2e settings pages: ok"
cleanup
