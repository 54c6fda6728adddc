#!/usr/bin/env bash
# Requests that leave the program, seen where they arrive:
#  - hotkeys typed on the virtual display (another program has the focus) call the statistics
#    server's hook library with the exact arguments (the stand-in KVOXHooks.dll logs each call):
#    OSD toggle, limiter on, screenshot, video through the parameter record and, with a library
#    that lacks "VideoCaptureEx", through the ten-argument call, push-to-talk press and release,
#    benchmark begin and end with the path variables expanded; nothing at all while the
#    server's window is absent;
#  - logging hotkeys start and end the log file;
#  - the monitoring panel's message area, read back from the running window, shows the
#    notices: screenshot, benchmark, log status, "G-ASSIST : <text>" of assistant commands;
#  - the assistant's ShowOSD/HideOSD reach the library, DisableOSD/EnableOSD release and claim the
#    program's OSD slot (the simulator prints its slots), LoadSkin switches and stores the skin;
#  - a tray icon's callback number that once was the hotkey report's is no key press;
#  - the language tool starts the installed server with "/lang <name>".
#   requests.sh <dist> <qv_window.exe> <qv_hotkey_helper.exe> <KVOX.exe> <KVOXHooks.dll>
#               <KVOXHooksNoEx.dll> <screenshot folder>
set -uo pipefail
DIST=$1
QVW=$2
HELPER=$3
KVOX=$4
HOOKS=$5
HOOKS_NOEX=$6
SHOTS=$7
source "$(dirname "$0")/../../scripts/wine-env.sh"
command -v xdotool >/dev/null || { echo "xdotool missing: skipped"; exit 77; }
[ -n "${DISPLAY:-}" ] || { echo "no display: skipped"; exit 77; }

WORK=$(mktemp -d /tmp/qv_e2e_requests.XXXXXX)
FIRST=
FOCUS=
SIM=
SERVER="$WORK/Server"
CALLS="$SERVER/KVOXHooks.log"
CFG="$WORK/Quorvane/Profiles/Quorvane.cfg"
cleanup() {
    [ -n "$FOCUS" ] && kill "$FOCUS" 2>/dev/null
    [ -n "$SIM" ] && kill "$SIM" 2>/dev/null
    [ -n "$FIRST" ] && { wine "$QVW" post 273 1001 0; sleep 1; kill "$FIRST" 2>/dev/null; }
    wine "$SERVER/KVOX.exe" --uninstall >/dev/null 2>&1
    rm -rf "$WORK"
}
fail() {
    echo "FAIL: $*"
    echo "--- hook library calls:"; tr -d '\r' <"$CALLS" 2>/dev/null
    echo "--- message area: $(wine "$QVW" message 2>/dev/null)"
    echo "--- OSD:"; tail -3 "$WORK/osd.txt" 2>/dev/null
    import -window root "$SHOTS/requests-fail.png" 2>/dev/null
    cleanup
    exit 1
}
wait_for() {  # wait_for <seconds> <command...>
    local limit=$(( $1 * 10 )); shift
    for _ in $(seq "$limit"); do "$@" && return 0; sleep 0.1; done
    return 1
}
calls() { tr -d '\r' <"$CALLS" 2>/dev/null; }
# The hook library's last call is exactly the given line.
last_call_is() { [ "$(calls | tail -1)" = "$1" ]; }
# Presses a key until the library's last call is the expected line (the first press after the
# focus moved can be taken by the window manager-less X server before the watcher sees it).
press_for() {  # press_for <xdotool key> <expected last call>
    for _ in 1 2 3; do
        xdotool key "$1"
        wait_for 5 last_call_is "$2" && return 0
    done
    return 1
}
message_is() { [ "$(wine "$QVW" message 2>/dev/null | tr -d '\r')" = "$1" ]; }
assistant() { wine "$HELPER" copydata "$1" || fail "the assistant message '$1' was not delivered"; }
setting() { awk -F= -v k="$1" '{sub(/\r$/, "")} /^\[/ {on = ($0 == "[Settings]"); next} on && $1 == k {print $2}' "$CFG"; }
setting_is() { [ "$(setting "$1")" = "$2" ]; }
osd_line() { tail -1 "$WORK/osd.txt" 2>/dev/null; }
osd_released() { osd_line | grep -q 'released'; }
osd_claimed() { osd_line | grep -q '\[Quorvane\]'; }

# The server's folder: the simulator, the stand-in hook library, recorded as installed.
mkdir -p "$SERVER"
cp "$KVOX" "$SERVER/KVOX.exe"
cp "$HOOKS" "$SERVER/KVOXHooks.dll"
wine "$SERVER/KVOX.exe" --install >/dev/null 2>&1 || fail "could not record the server's folder"

cp -r "$DIST" "$WORK/Quorvane"
rm -rf "$WORK/Quorvane/Profiles"
mkdir -p "$WORK/Quorvane/Profiles"
cp "$WORK/Quorvane/Skins/default.usf" "$WORK/Quorvane/Skins/second.usf"
WIN_WORK=$(winepath -w "$WORK" 2>/dev/null | tr -d '\r')
# F6 OSD toggle, F7 limiter on, F8 screenshot, F9 video, F11 push-to-talk 1, J/K benchmark
# begin/end, L/O logging begin/end.
printf '[Settings]\r\nHwPollPeriod=200\r\nOSDToggleHotkey=00000075h\r\nLimiterOnHotkey=00000076h\r\n'\
'ScreenCaptureHotkey=00000077h\r\nVideoCaptureHotkey=00000078h\r\nPTTHotkey=0000007Ah\r\n'\
'BeginRecordHotkey=0000004Ah\r\nEndRecordHotkey=0000004Bh\r\nBeginLoggingHotkey=0000004Ch\r\n'\
'EndLoggingHotkey=0000004Fh\r\nScreenCaptureFolder=%s\\Shots\\\\\r\nScreenCaptureQuality=80\r\n'\
'VideoCaptureFolder=%s\\Videos\r\nBenchmarkPath=%%ABDir%%\\Bench\\%%Time%%.txt\r\nAppendBenchmark=0\r\n'\
'LogPath=%s\\Log.hml\r\n[Source GPU1 temperature]\r\nShowInOSD=1\r\nOSDItemType=0\r\n' \
    "$WIN_WORK" "$WIN_WORK" "$WIN_WORK" >"$CFG"
cd "$WORK/Quorvane" || exit 1
export QUORVANE_MESSAGE_LOG="$WORK/messages.log"

wine Quorvane.exe >/dev/null 2>&1 &
FIRST=$!
wait_for 60 wine "$QVW" visible || fail "the window did not come up"
wine "$HELPER" focus "$WORK/keys.log" >/dev/null 2>&1 &
FOCUS=$!
wait_for 30 bash -c "xdotool search --name '^QvFocus\$' >/dev/null" || fail "the focus window did not come up"
xdotool windowfocus "$(xdotool search --name '^QvFocus$' | head -1)"

# No server window: the OSD toggle reaches nothing; the log file is not even created.
xdotool key F6
wait_for 10 bash -c "grep -q '^key 117' '$WORK/keys.log'" || fail "the focus window did not get F6"
sleep 1
[ -e "$CALLS" ] && fail "a request reached the library while the server was not running"

# The server runs: each hotkey's exact call.
wine "$SERVER/KVOX.exe" --no-window --print-osd >"$WORK/osd.txt" 2>/dev/null &
SIM=$!
wait_for 30 osd_claimed || fail "the program's OSD text did not reach the server"
press_for F6 "SetFlags FFFFFFFF 00000001" || fail "OSD toggle"
press_for F7 "SetFlags FFFFFFFB 00000000" || fail "limiter on"
calls | grep -c SetFlags | grep -qx 2 || fail "the press without a server was delivered later"
press_for F8 "ScreenCapture \"$WIN_WORK\\Shots\\%App%_%Time%.bmp\" 80 -1 1" || fail "screenshot"
[ -d "$WORK/Shots" ] || fail "the screenshot folder was not created"
wait_for 5 message_is "Screenshot captured" || fail "no screenshot notice in the message area"
press_for F9 "VideoCaptureEx 00010000 \"$WIN_WORK\\Videos\\%App%_%Time%.avi\" 30 1 47504A4D 75 -1 1 3 00000001 0 0 0" ||
    fail "video through the parameter record"
# An older library: the ten-argument call. The library is loaded per request, so a swap is seen.
cp "$HOOKS_NOEX" "$SERVER/KVOXHooks.dll"
press_for F9 "VideoCapture \"$WIN_WORK\\Videos\\%App%_%Time%.avi\" 30 1 47504A4D 75 -1 1 3 00000001 0" ||
    fail "video through the ten-argument call"
cp "$HOOKS" "$SERVER/KVOXHooks.dll"
# Push-to-talk while held.
for _ in 1 2 3; do
    xdotool keydown F11
    wait_for 5 last_call_is "PTTEvent 1 0" && break
    xdotool keyup F11
done
last_call_is "PTTEvent 1 0" || fail "push-to-talk press"
xdotool keyup F11
wait_for 5 last_call_is "PTTEvent 0 0" || fail "push-to-talk release"
# A benchmark: its file with every path variable expanded.
press_for j "BeginRecord" || fail "benchmark begin"
wait_for 5 message_is "Begin FPS recording " || fail "no benchmark begin notice"
xdotool key k
bench_end() { calls | tail -1 | grep -Eq "^EndRecord \"$(printf '%s' "$WIN_WORK" | sed 's/\\/\\\\/g')\\\\Quorvane\\\\Bench\\\\[0-9]{4}(_[0-9]{2}){5}_[0-9]{3}\\.txt\" 0\$"; }
wait_for 10 bench_end || fail "benchmark end with the expanded file"
[ -d "$WORK/Quorvane/Bench" ] || fail "the benchmark folder was not created"
wait_for 5 message_is "End FPS recording" || fail "no benchmark end notice"

# Logging hotkeys.
xdotool key l
wait_for 15 test -s "$WORK/Log.hml" || fail "begin logging wrote no log"
wait_for 5 message_is "Log session started" || fail "no log start notice"
xdotool key o
wait_for 10 message_is "Log session terminated due to user request" || fail "no log end notice"
size=$(stat -c %s "$WORK/Log.hml")
sleep 1
[ "$(stat -c %s "$WORK/Log.hml")" = "$size" ] || fail "logging went on after the end hotkey"

# Assistant commands with effects outside the program.
assistant "ShowOSD"
wait_for 5 last_call_is "SetFlags FFFFFFFE 00000001" || fail "ShowOSD"
wait_for 5 message_is "G-ASSIST : ShowOSD" || fail "the assistant's text is not shown"
assistant "HideOSD"
wait_for 5 last_call_is "SetFlags FFFFFFFE 00000000" || fail "HideOSD"
assistant "DisableOSD"
wait_for 10 osd_released || fail "DisableOSD left the program's OSD slot"
assistant "EnableOSD"
wait_for 10 osd_claimed || fail "EnableOSD did not publish the OSD again"
assistant "LoadSkin,second"
wait_for 10 setting_is Skin second.usf || fail "LoadSkin did not store the skin: $(setting Skin)"
assistant "LoadSkin,missing"
wait_for 5 message_is "G-ASSIST : LoadSkin,missing" || fail "the assistant's text is not shown"
setting_is Skin second.usf || fail "a skin that does not load was stored"
wine "$QVW" visible || fail "the window is gone after the skin switch"
import -window root "$SHOTS/requests-skin.png" 2>/dev/null

# Icon 12's left click on the number the hotkey reports once had is a click, not the key F6.
before=$(calls | wc -l)
wine "$QVW" post 0x8070 0x75 0x205
wine "$QVW" post 0x8064 0 0x205
assistant "ShowOSD"
wait_for 5 last_call_is "SetFlags FFFFFFFE 00000001" || fail "ShowOSD after the clicks"
[ "$(calls | wc -l)" = $((before + 1)) ] || fail "a tray click acted as a hotkey"

[ -s "$QUORVANE_MESSAGE_LOG" ] && fail "unexpected message boxes: $(cat "$QUORVANE_MESSAGE_LOG")"
kill "$FOCUS" 2>/dev/null; FOCUS=
wine "$QVW" post 273 1001 0
wait_for 30 bash -c "! kill -0 $FIRST 2>/dev/null" || fail "the window did not close"
FIRST=
# The language tool stores the language and starts the installed server with it.
wine Quorvane.exe /lang German >/dev/null 2>&1
wait_for 10 bash -c "[ \"\$(tr -d '\r' <'$SERVER/KVOX.lang' 2>/dev/null)\" = German ]" ||
    fail "the language tool did not start the server with /lang German"
kill "$SIM" 2>/dev/null; SIM=
wine "$SERVER/KVOX.exe" --uninstall >/dev/null 2>&1
cd / && rm -rf "$WORK"
echo "requests end-to-end: ok"
