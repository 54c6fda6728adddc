#!/usr/bin/env bash
# The settings window's monitoring page driven like a user: opened by the main window's command,
# a bad poll period and a bad formula refused with their messages (nothing written), then a new
# poll period and a source's OSD switch confirmed with OK: the settings file holds them and the
# running cycle follows at once (the hardware monitoring block read by zelmread: the passes come
# at the new period, the source carries its OSD flag and its new place in the list, the log file
# starts). Cancel leaves the file byte-identical. The group override reaches the selected sources,
# only the shown one with Ctrl held, every one with Shift held; a plug-in's suggested alarm fills
# the alarm fields when the user takes it.
#   settings-monitoring.sh <dist folder> <qv_window.exe> <qv_settings.exe> <zelmread.exe> <KVOX.exe>
set -uo pipefail
DIST=$1
QVW=$2
QVS=$3
ZELM=$4
KVOX=$5
source "$(dirname "$0")/../../scripts/wine-env.sh"

WORK=$(mktemp -d /tmp/qv_e2e_setmon.XXXXXX)
FIRST=
SIM=
CFG="$WORK/Quorvane/Profiles/Quorvane.cfg"
# Control ids of the page.
POLL=1001
FORMULA=1043
OSD=1060
LOG=1004
DOWN=1022
SOURCES=1020
GROUP_OVERRIDE=1046
GROUP=1047
ALARM_MAX=1081
ALARM_SOUND=1083
ALARM_PROMPT=1089
ALARM_DEFAULTS=1090
VK_DOWN=0x28
VK_END=0x23

fail() {
    echo "FAIL: $*"
    [ -f "$CFG" ] && { echo "--- settings"; tr -d '\r' < "$CFG"; }
    [ -f "$WORK/block.json" ] && { echo "--- block"; head -c 1500 "$WORK/block.json"; echo; }
    cleanup
    exit 1
}
cleanup() {
    [ -n "$FIRST" ] && { wine "$QVS" press cancel >/dev/null 2>&1; wine "$QVW" post 273 1001 0; sleep 1; kill "$FIRST" 2>/dev/null; }
    [ -n "$SIM" ] && { kill "$SIM" 2>/dev/null; wine "$KVOX" --uninstall >/dev/null 2>&1; }
    rm -rf "$WORK"
}
wait_for() {  # wait_for <seconds> <command...>
    local limit=$(( $1 * 10 )); shift
    for _ in $(seq "$limit"); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
    return 1
}
# The value of key in section of the user settings file.
setting() {
    tr -d '\r' < "$CFG" | awk -v s="[$1]" -v k="$2" '$0 == s {in_s = 1; next} /^\[/ {in_s = 0}
        in_s && index($0, k "=") == 1 {print substr($0, length(k) + 2)}'
}
block() { wine "$ZELM" --json --wait 10 > "$WORK/block.json" 2>/dev/null; }
# Flags of a source in the block (bit 0: shown in the OSD).
flags_of() {
    block && python3 -c 'import json,sys
b = json.load(open(sys.argv[1]))
print([s["flags"] for s in b["sources"] if s["name"] == sys.argv[2]][0])' "$WORK/block.json" "$1"
}
osd_flag_is() { [ "$(( $(flags_of "GPU1 temperature") & 1 ))" = "$1" ]; }
poll_time() { block && python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["pollTime"])' "$WORK/block.json"; }
# Three passes in a row that are at least min_gap seconds apart (the block's pass time is in seconds).
passes_apart() {
    local min_gap=$1 last now gaps=0
    last=$(poll_time) || return 1
    for _ in $(seq 300); do
        now=$(poll_time) || return 1
        if [ "$now" != "$last" ]; then
            [ $(( now - last )) -ge "$min_gap" ] || return 1
            gaps=$(( gaps + 1 ))
            [ "$gaps" -ge 3 ] && return 0
            last=$now
        fi
        sleep 0.2
    done
    return 1
}
error_is() { [ "$(wine "$QVS" error "$1" | tr -d '\r')" = "$2" ]; }
open_page() {
    wine "$QVW" post 273 40102 0 || fail "could not post the settings command"
    wait_for 30 wine "$QVS" open || fail "the settings window did not open"
}

cp -r "$DIST" "$WORK/Quorvane"
rm -rf "$WORK/Quorvane/Profiles"
mkdir -p "$WORK/Quorvane/Profiles"
printf '[Settings]\r\nHwPollPeriod=200\r\n[Monitoring]\r\nDiskThroughput.dll=1\r\n' > "$CFG"
export QUORVANE_MESSAGE_LOG="$WORK/messages.log"

# The statistics server is installed before the program starts: sources show in the OSD only then.
wine "$KVOX" --install --no-window >/dev/null 2>&1 &
SIM=$!
wine "$WORK/Quorvane/Quorvane.exe" >/dev/null 2>&1 &
FIRST=$!
wait_for 60 wine "$QVW" visible || fail "the window did not come up"
wait_for 30 osd_flag_is 0 || fail "GPU1 temperature is in the OSD before the test set it"

open_page
cp "$CFG" "$WORK/before.cfg"

# A poll period below "MinHwPollPeriod" is refused, and nothing is written.
wine "$QVS" set $POLL 50
wine "$QVS" press apply
wait_for 10 error_is $POLL "Enter a whole number from 100 to 60000." ||
    fail "the short poll period was not refused: '$(wine "$QVS" error $POLL)'"
wine "$QVS" open || fail "the window closed on a refused value"
cmp -s "$CFG" "$WORK/before.cfg" || fail "a refused page wrote the settings file"

# A formula naming no source is refused by the formula translator, with its reason.
wine "$QVS" set $POLL 4000
wine "$QVS" set $FORMULA "x*2+NoSuchSource"
wine "$QVS" press apply
wait_for 10 error_is $FORMULA "Invalid formula: a name is neither x nor a source." ||
    fail "the bad formula was not refused: '$(wine "$QVS" error $FORMULA)'"
wine "$QVS" error $POLL >/dev/null && fail "the corrected poll period still shows an error"
cmp -s "$CFG" "$WORK/before.cfg" || fail "a refused formula wrote the settings file"

# Valid values; the first source (GPU1 temperature) shown in the OSD and moved one place down;
# logging on. OK.
wine "$QVS" set $FORMULA ""
wine "$QVS" check $OSD 1
wine "$QVS" check $DOWN 1
wine "$QVS" check $LOG 1
wine "$QVS" press ok
wait_for 30 wine "$QVS" closed || fail "OK did not close the window"
[ "$(setting Settings HwPollPeriod)" = 4000 ] || fail "HwPollPeriod was not written"
[ "$(setting "Source GPU1 temperature" ShowInOSD)" = 1 ] || fail "ShowInOSD of GPU1 temperature was not written"
[ -z "$(setting "Source GPU1 temperature" Formula | tr -d '"')" ] || fail "the formula changed"
setting Settings Sources | grep -q '^+GPU2 temperature,+GPU1 temperature,+GPU3 temperature,' ||
    fail "the new order was not written"
[ "$(setting Settings EnableLog)" = 1 ] || fail "EnableLog was not written"

# The running program follows without a restart.
wait_for 30 osd_flag_is 1 || fail "the running list did not take the OSD switch"
passes_apart 3 || fail "the cycle did not take the 4 s poll period"
order_moved() {
    block && python3 -c 'import json,sys
names = [s["name"] for s in json.load(open(sys.argv[1]))["sources"]]
assert names[:3] == ["GPU2 temperature", "GPU1 temperature", "GPU3 temperature"], names[:3]' "$WORK/block.json"
}
order_moved || fail "the running list did not take the new order"
wait_for 30 grep -q "Hardware monitoring log v1.6" "$WORK/Quorvane/HardwareMonitoring.hml" ||
    fail "switching logging on did not start a log session"

# Cancel writes nothing, whatever was changed.
cp "$CFG" "$WORK/before.cfg"
open_page
wine "$QVS" set $POLL 1000
wine "$QVS" check $OSD 0
wine "$QVS" press cancel
wait_for 30 wine "$QVS" closed || fail "Cancel did not close the window"
cmp -s "$CFG" "$WORK/before.cfg" || fail "Cancel changed the settings file"
osd_flag_is 1 || fail "Cancel changed the running list"

# The group override on several sources. Rows: GPU2, GPU1, GPU3 temperature, ... Shift+Down
# selects the first two and shows the second.
rows_are() { [ "$(wine "$QVS" rows $SOURCES | tr -d '\r' | cut -d' ' -f1,2)" = "$1" ]; }
groups_are() {  # groups_are <GPU1> <GPU2> <GPU3>: the written group overrides
    local i want
    for i in 1 2 3; do
        want=${!i}
        [ "$(setting "Source GPU$i temperature" Group)" = "$want" ] ||
            fail "GPU$i temperature has the group '$(setting "Source GPU$i temperature" Group)', not '$want' ($2)"
    done
}
select_two() {
    open_page
    wine "$QVS" key $SOURCES $VK_DOWN s
    wait_for 10 rows_are "2 1" || fail "Shift+Down did not select two rows: $(wine "$QVS" rows $SOURCES)"
}
confirm() {
    wine "$QVS" press ok
    wait_for 30 wine "$QVS" closed || fail "OK did not close the window"
}
select_two
wine "$QVS" check $GROUP_OVERRIDE 1
wine "$QVS" set $GROUP "Pair"
confirm
groups_are Pair Pair ""
# Ctrl held: the shown source only (GPU1 temperature) loses its override.
select_two
wine "$QVS" check $GROUP_OVERRIDE 0 c
confirm
groups_are "" Pair ""
# Shift held: every source of the list, whatever is selected.
open_page
wine "$QVS" check $GROUP_OVERRIDE 1 s
wine "$QVS" set $GROUP "All"
confirm
groups_are All All All

# A plug-in's suggested alarm: the last row is the disk plug-in's write rate, whose record
# suggests an alarm above 200 MB/s with the sound; taking it fills the fields, OK stores them.
open_page
wine "$QVS" key $SOURCES $VK_END
last_row() { local r; r=$(wine "$QVS" rows $SOURCES | tr -d '\r'); set -- $r; [ "$1 $2" = "1 $(( $3 - 1 ))" ]; }
wait_for 10 last_row || fail "End did not select the last row: $(wine "$QVS" rows $SOURCES)"
[ "$(wine "$QVS" text $ALARM_PROMPT | tr -d '\r')" = "Sound the alarm when the disks write over 200 MB/s?" ] ||
    fail "the suggested alarm is not offered: '$(wine "$QVS" text $ALARM_PROMPT)'"
[ -z "$(wine "$QVS" text $ALARM_MAX | tr -d '\r')" ] || fail "the alarm was filled before it was taken"
wine "$QVS" check $ALARM_DEFAULTS 1
[ "$(wine "$QVS" text $ALARM_MAX | tr -d '\r')" = 200 ] || fail "taking the suggestion did not fill the threshold"
confirm
[ "$(setting "Source Disk write rate" AlarmThresholdMax)" = 200 ] || fail "the suggested threshold was not written"
[ "$(setting "Source Disk write rate" AlarmFlags)" = 1 ] || fail "the suggested alarm sound was not written"

wine "$QVW" post 273 1001 0 || fail "could not post the exit command"
wait_for 60 bash -c "! kill -0 $FIRST 2>/dev/null" || fail "the program did not exit"
FIRST=
[ -s "$QUORVANE_MESSAGE_LOG" ] && fail "unexpected message boxes: $(cat "$QUORVANE_MESSAGE_LOG")"
echo "e2e settings-monitoring: ok"
cleanup
