#!/usr/bin/env bash
# The monitoring cycle of the real program under Wine: another process reads "ZelmSharedMemory"
# and checks it field by field while values move; the statistics server simulator's game
# starting and stopping switches the 3D and 2D profile slots once each; the simulator vanishing
# does not disturb the program; after exit the block is gone.
#   monitoring.sh <dist folder> <qv_window.exe> <zelmread.exe> <KVOX.exe>
set -uo pipefail
DIST=$1
QVW=$2
ZELM=$3
KVOX=$4
source "$(dirname "$0")/../../scripts/wine-env.sh"

WORK=$(mktemp -d /tmp/qv_e2e_mon.XXXXXX)
FIRST=
SIM=
fail() {
    echo "FAIL: $*"
    [ -f "$CMDLOG" ] && { echo "--- commands"; tr -d '\r' < "$CMDLOG"; }
    [ -f "$WORK/block.json" ] && { echo "--- block"; head -c 2000 "$WORK/block.json"; echo; }
    cleanup
    exit 1
}
cleanup() {
    [ -n "$SIM" ] && kill "$SIM" 2>/dev/null
    [ -n "$FIRST" ] && { wine "$QVW" post 273 1001 0; sleep 1; kill "$FIRST" 2>/dev/null; }
    rm -rf "$WORK"
}
wait_for() {  # wait_for <seconds> <command...>
    local limit=$(( $1 * 10 )); shift
    for _ in $(seq "$limit"); do "$@" && return 0; sleep 0.1; done
    return 1
}

cp -r "$DIST" "$WORK/Quorvane"
rm -rf "$WORK/Quorvane/Profiles"
mkdir -p "$WORK/Quorvane/Profiles"
# Automatic profiles: slot 1 on the desktop, slot 2 while a 3D application runs; a fast poll.
printf '[Settings]\r\nProfile2D=1\r\nProfile3D=2\r\nHwPollPeriod=200\r\n' > "$WORK/Quorvane/Profiles/Quorvane.cfg"
export QUORVANE_MESSAGE_LOG="$WORK/messages.log" QUORVANE_COMMAND_LOG="$WORK/commands.log"
CMDLOG=$QUORVANE_COMMAND_LOG
# The automatic slot lines of the command log, in order, '|'-separated.
autos() { [ -f "$CMDLOG" ] && tr -d '\r' < "$CMDLOG" | grep '^auto profile' | paste -sd'|'; }
autos_are() { [ "$(autos)" = "$1" ]; }
block() { wine "$ZELM" --json --wait 10 > "$WORK/block.json" 2>/dev/null; }

wine "$WORK/Quorvane/Quorvane.exe" >/dev/null 2>&1 &
FIRST=$!
wait_for 60 wine "$QVW" visible || fail "the window did not come up"

# No statistics server: no 3D application, so the first cycle applies the 2D slot.
wait_for 30 autos_are "auto profile 1" || fail "no server: expected the 2D slot once, got '$(autos)'"

# The block as another program sees it.
block || fail "zelmread found no valid block"
python3 - "$WORK/block.json" <<'PY' || fail "the block does not hold what the program publishes"
import json, re, sys
b = json.load(open(sys.argv[1]))
assert b["status"] == "ok", b["status"]
assert b["version"] == 0x20000 and b["headerSize"] == 32, (b["version"], b["headerSize"])
assert b["sourceSize"] == 1324 and b["gpuSize"] == 1304
assert b["gpuCount"] == 3 and len(b["gpus"]) == 3, b["gpuCount"]
assert b["sourceCount"] == len(b["sources"]) >= 30, b["sourceCount"]
names = [s["name"] for s in b["sources"]]
assert names[:3] == ["GPU1 temperature", "GPU2 temperature", "GPU3 temperature"], names[:3]
for want in ["GPU1 core clock", "GPU3 core clock", "GPU1 fan speed", "RAM usage", "Commit charge"]:
    assert want in names, want
for s in b["sources"]:
    assert s["name"] and s["localizedName"], s
    assert re.fullmatch(r"%\.\d?f", s["format"]), s
    assert s["min"] < s["max"], s
    assert s["flags"] == 0, s
    if s["name"].startswith("GPU"):
        assert s["gpuIndex"] == int(s["name"][3]) - 1, s
    if "temperature" in s["name"]:
        assert s["units"] == "\u00b0C" and s["sourceId"] in (0x00, 0x02, 0x03, 0xB0, 0xC0), s
    if s["name"].endswith("core clock"):
        assert s["units"] == "MHz" and s["sourceId"] == 0x20 and s["value"] and s["value"] > 0, s
ids = [g["identifier"] for g in b["gpus"]]
assert all(i.startswith("VEN_") and "&BUS_" in i for i in ids), ids
assert len(set(ids)) == 3, ids
assert all(g["memory"] > 0 and g["device"] and g["driver"] for g in b["gpus"]), b["gpus"]
PY
cp "$WORK/block.json" "$WORK/first.json"

# Values move with the emulation from one pass to the next.
moved() {
    block && python3 - "$WORK/first.json" "$WORK/block.json" <<'PY'
import json, sys
a, b = (json.load(open(p)) for p in sys.argv[1:3])
assert b["pollTime"] > a["pollTime"]
changed = [x["name"] for x, y in zip(a["sources"], b["sources"]) if x["value"] != y["value"]]
assert changed, "no value changed"
PY
}
wait_for 30 moved || fail "the published values do not move"

# A game starts two seconds after the server and runs for eight: the 3D slot once, then 2D.
wine "$KVOX" --no-window --app 'C:\Games\Demo\demo.exe' --api 7 --start 2 --run 8 --pause 3600 >/dev/null 2>&1 &
SIM=$!
wait_for 60 autos_are "auto profile 1|auto profile 2" || fail "the game's start did not apply the 3D slot once: '$(autos)'"
wait_for 60 autos_are "auto profile 1|auto profile 2|auto profile 1" || \
    fail "the game's end did not apply the 2D slot once: '$(autos)'"

# The server goes away between cycles: the program keeps polling and publishing.
kill "$SIM"; wait "$SIM" 2>/dev/null; SIM=
block && cp "$WORK/block.json" "$WORK/first.json" || fail "no block after the server went away"
wait_for 30 moved || fail "the program stopped publishing after the server went away"
autos_are "auto profile 1|auto profile 2|auto profile 1" || fail "the server's disappearance switched slots: '$(autos)'"

# Exit closes the block.
wine "$QVW" post 273 1001 0 || fail "could not post the exit command"
wait_for 60 bash -c "! kill -0 $FIRST 2>/dev/null" || fail "the program did not exit"
FIRST=
wine "$ZELM" > /dev/null 2>&1 && fail "a valid block outlived the program"
[ -s "$QUORVANE_MESSAGE_LOG" ] && fail "unexpected message boxes: $(cat "$QUORVANE_MESSAGE_LOG")"
echo "e2e monitoring: ok"
cleanup
