#!/usr/bin/env bash
# Faults injected into the running program under Wine, each checked from outside:
#  - the statistics server vanishing and coming back: the OSD text reaches the new server;
#  - a monitoring plug-in whose readings turn to NaN, infinity, the no-value marker and back, and
#    a plug-in that claims billions of sources: the program runs on, the other sources keep moving
#    in the hardware monitoring block, and the plug-in's source follows once it recovers;
#  - an emulated GPU lost for a while: the log goes on in the same log session across it;
#  - a flood at the metrics endpoint (hundreds of connects, garbage, idle and trickling clients):
#    a normal scrape afterwards is answered within a second;
#  - the log file deleted (re-created with a full header), locked by another program (logging
#    ends with its message, the records written stay), made read-only while failures are to be
#    ignored (no message, logging resumes, nothing lost), and a full disk (its message, whole
#    records only; needs the right to mount a small file system);
#  - a damaged settings file at start (defaults, no crash) and the settings file locked while the
#    program saves (the old file stays whole, the settings already read still hold, the next save
#    works).
#   faults.sh <dist> <qv_window.exe> <zelmread.exe> <KVOX.exe> <QvTestFlaky.dll> <qv_file_lock.exe>
#             <qv_hotkey_helper.exe>
set -uo pipefail
DIST=$1
QVW=$2
ZELM=$3
KVOX=$4
FLAKY=$5
LOCKER=$6
HELPER=$7
source "$(dirname "$0")/../../scripts/wine-env.sh"

WORK=$(mktemp -d /tmp/qv_e2e_faults.XXXXXX)
QV="$WORK/Quorvane"
CFG="$QV/Profiles/Quorvane.cfg"
LOG="$QV/HardwareMonitoring.hml"
FIRST=
SIM=
LOCK=
MOUNTED=
cleanup() {
    [ -n "$LOCK" ] && kill "$LOCK" 2>/dev/null
    [ -n "$SIM" ] && kill "$SIM" 2>/dev/null
    [ -n "$FIRST" ] && { wine "$QVW" post 273 1001 0; sleep 1; kill "$FIRST" 2>/dev/null; }
    [ -f "$LOG" ] && chattr -i "$LOG" 2>/dev/null
    [ -n "$MOUNTED" ] && umount "$MOUNTED" 2>/dev/null
    [ -e "$WORK/Server/KVOX.exe" ] && wine "$WORK/Server/KVOX.exe" --uninstall >/dev/null 2>&1
    rm -rf "$WORK"
}
fail() {
    echo "FAIL: $*"
    echo "--- message area: $(wine "$QVW" message 2>/dev/null)"
    [ -f "$LOG" ] && { echo "--- log (last lines)"; tail -3 "$LOG" | cut -c1-200; }
    [ -f "$WORK/osd.txt" ] && { echo "--- OSD"; tail -3 "$WORK/osd.txt"; }
    cleanup
    exit 1
}
wait_for() {  # wait_for <seconds> <command...>
    local limit=$(( $1 * 10 )); shift
    for _ in $(seq "$limit"); do "$@" && return 0; sleep 0.1; done
    return 1
}
alive() { kill -0 "$FIRST" 2>/dev/null && wine "$QVW" visible >/dev/null 2>&1; }
start() {  # start: the installation folder with the settings already written to $CFG
    wine "$QV/Quorvane.exe" >/dev/null 2>&1 &
    FIRST=$!
    wait_for 60 wine "$QVW" visible || fail "the window did not come up"
}
stop() {
    wine "$QVW" post 273 1001 0
    wait_for 60 bash -c "! kill -0 $FIRST 2>/dev/null" || fail "the program did not exit"
    FIRST=
}
settings() {  # settings <lines of [Settings]...>: a fresh user settings file
    rm -rf "$QV/Profiles"
    mkdir -p "$QV/Profiles"
    { printf '[Settings]\r\n'; printf '%s\r\n' "$@"; } > "$CFG"
}
message_is() { [ "$(wine "$QVW" message 2>/dev/null | tr -d '\r')" = "$1" ]; }
records() { local n; n=$(grep -c '^80, ' "$LOG" 2>/dev/null); echo "${n:-0}"; }
records_over() { [ "$(records)" -gt "$1" ]; }
block() { wine "$ZELM" --json --wait 10 > "$WORK/block.json" 2>/dev/null; }
# A source's value in the block just read ("null" for none).
value_of() {
    python3 -c 'import json,sys; b=json.load(open(sys.argv[1])); print(next((json.dumps(s["value"]) for s in b["sources"] if s["name"] == sys.argv[2]), "absent"))' \
        "$WORK/block.json" "$1"
}
# The block's pass counter moved past the one given.
passes() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["pollTime"])' "$WORK/block.json"; }
# Lock a file from another program for some milliseconds; returns once it is held.
lock_file() {  # lock_file <unix path> <ms>
    rm -f "$WORK/lock.out"
    wine "$LOCKER" "$(winepath -w "$1" 2>/dev/null | tr -d '\r')" "$2" > "$WORK/lock.out" 2>&1 &
    LOCK=$!
    wait_for 20 grep -qs locked "$WORK/lock.out" || fail "could not lock $1: $(cat "$WORK/lock.out")"
}
# Ends the lock, failing when it ended by itself before the checks made under it were done.
release() {
    kill -0 "$LOCK" 2>/dev/null || fail "the lock ended before the checks under it"
    kill "$LOCK"; wait "$LOCK" 2>/dev/null; LOCK=
}
phase() { echo "[$SECONDS s] $*"; }
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

cp -r "$DIST" "$QV"
export QUORVANE_MESSAGE_LOG="$WORK/messages.log"
# Two copies of the steerable plug-in: one that breaks its readings, one that claims too much.
cp "$FLAKY" "$QV/PlugIns/Monitoring/QvTestFlaky.dll"
cp "$FLAKY" "$QV/PlugIns/Monitoring/QvTestHuge.dll"
printf 'Count=4000000000\r\n' > "$QV/PlugIns/Monitoring/QvTestHuge.ini"
# The statistics server simulator, recorded as installed (sources reach the OSD only then).
mkdir -p "$WORK/Server"
cp "$KVOX" "$WORK/Server/KVOX.exe"
wine "$WORK/Server/KVOX.exe" --install >/dev/null 2>&1 || fail "could not record the server's folder"
# The first emulated GPU stops answering 2 s into the run, for 5 s.
sed -i 's/^\[GPU0\]\r\?$/&\nLostTime=2000,5000/' "$QV/NVAPIEmulator.cfg"
grep -q '^LostTime=2000,5000' "$QV/NVAPIEmulator.cfg" || fail "the emulator file has no [GPU0] section"

# ---- one long run: lost GPU, server restart, broken plug-in, metrics flood, log deleted and locked
PORT=$(free_port)
settings HwPollPeriod=200 EnableLog=1 MetricsEndpoint=1 MetricsEndpointPort=$PORT \
    '[Source GPU1 temperature]' ShowInOSD=1 OSDItemType=0 '[Monitoring]' QvTestFlaky.dll=1 QvTestHuge.dll=1
start
wait_for 30 records_over 4 || fail "no log records"

phase "lost GPU"
# Lost GPU: the emulated card stops answering 2 s after its first reading, for 5 s. The log
# session goes on across it: the same header, no second log session, records well past the loss,
# and the card's temperature logged again at the end.
header=$(head -1 "$LOG")
log_span_over() {  # the log's records cover more than <seconds>
    python3 - "$LOG" "$1" <<'PY'
import sys, datetime
t = [datetime.datetime.strptime(l[4:23], "%d-%m-%Y %H:%M:%S") for l in open(sys.argv[1], errors="replace") if l.startswith("80, ")]
sys.exit(0 if t and (t[-1] - t[0]).total_seconds() > float(sys.argv[2]) else 1)
PY
}
wait_for 90 log_span_over 12 || fail "the log stopped around the lost GPU ($(records) records)"
[ "$(head -1 "$LOG")" = "$header" ] || fail "the log was restarted across the lost GPU"
[ "$(grep -c '^00, ' "$LOG")" = 1 ] || fail "the lost GPU started another log session"
[ "$(records)" -ge 10 ] || fail "too few records across the lost GPU: $(records)"
python3 - "$LOG" <<'PY' || fail "GPU1 temperature is not logged after the loss"
import sys
lines = [l.rstrip("\r\n") for l in open(sys.argv[1], errors="replace")]
names = [n.strip() for n in next(l for l in lines if l.startswith("02, "))[25:].split(",")]
last = [l for l in lines if l.startswith("80, ")][-1][25:].split(",")[names.index("GPU1 temperature")].strip()
assert float(last) > 0, last
PY
alive || fail "the program is gone after the lost GPU"

phase "statistics server restarted"
# The statistics server vanishes while the OSD is published, then a new one starts.
osd_claimed() { tail -1 "$WORK/osd.txt" 2>/dev/null | grep -q '\[Quorvane\]: .*[0-9]'; }
wine "$WORK/Server/KVOX.exe" --no-window --print-osd > "$WORK/osd.txt" 2>/dev/null &
SIM=$!
wait_for 30 osd_claimed || fail "the OSD text did not reach the server"
kill "$SIM"; wait "$SIM" 2>/dev/null; SIM=
n=$(records)
wait_for 20 records_over $((n + 5)) || fail "monitoring stopped while the server was gone"
wine "$WORK/Server/KVOX.exe" --no-window --print-osd > "$WORK/osd.txt" 2>/dev/null &
SIM=$!
wait_for 30 osd_claimed || fail "the OSD text did not reach the server started again"
kill "$SIM"; wait "$SIM" 2>/dev/null; SIM=

phase "plug-in faults"
# The plug-in: its reading, then NaN, infinity and the no-value marker, then a reading again. The
# one that claims four billion sources offers none and does not hold up the start.
block || fail "no hardware monitoring block"
[ "$(value_of 'Flaky A')" = 100 ] || fail "the plug-in's source does not read 100: $(value_of 'Flaky A')"
grep -q '"name":"Flaky' "$WORK/block.json" || fail "no plug-in source in the block"
python3 -c 'import json,sys; b=json.load(open(sys.argv[1])); assert sum(s["name"].startswith("Flaky") for s in b["sources"]) == 2' \
    "$WORK/block.json" || fail "a plug-in that claims billions of sources added some, or the flaky one lost one"
for bad in nan inf novalue; do
    printf 'Value=%s\r\n' "$bad" > "$QV/PlugIns/Monitoring/QvTestFlaky.ini"
    shows_none() { block && [ "$(value_of 'Flaky A')" = null ]; }
    wait_for 20 shows_none || fail "the plug-in's '$bad' reads as $(value_of 'Flaky A')"
    before=$(passes)
    others_move() { block && [ "$(passes)" != "$before" ] && [ "$(value_of 'GPU1 core clock')" != null ]; }
    wait_for 20 others_move || fail "the other sources stopped with the plug-in's '$bad'"
    alive || fail "the program is gone after the plug-in's '$bad'"
done
printf 'Value=42.5\r\n' > "$QV/PlugIns/Monitoring/QvTestFlaky.ini"
recovered() { block && [ "$(value_of 'Flaky A')" = 42.5 ]; }
wait_for 20 recovered || fail "the plug-in's source did not follow its recovery: $(value_of 'Flaky A')"
# The log holds the plug-in's source as numbers or "N/A", never the plug-in's NaN or infinity.
python3 - "$LOG" <<'PY' || fail "the log holds a reading that is no number"
import re, sys
lines = [l.rstrip("\r\n") for l in open(sys.argv[1], errors="replace")]
names = [n.strip() for n in next(l for l in lines if l.startswith("02, "))[25:].split(",")]
col = names.index("Flaky A")
fields = [l[25:].split(",")[col].strip() for l in lines if l.startswith("80, ")]
bad = [f for f in fields if not re.fullmatch(r"-?[0-9]+\.[0-9]{3}|N/A", f)]
assert not bad, bad[:5]
assert "N/A" in fields and "42.500" in fields, sorted(set(fields))
PY

phase "metrics flood"
# A flood at the metrics endpoint; a normal scrape is then answered within a second.
python3 - "$PORT" <<'PY' || fail "the metrics endpoint did not survive the flood"
import socket, sys, threading, time, urllib.request
port = int(sys.argv[1])
deadline = time.time() + 60

def connect():
    return socket.create_connection(("127.0.0.1", port), timeout=10)

def cycles(n):  # connect and close at once, some with half a request
    for i in range(n):
        try:
            s = connect()
            if i % 3 == 0:
                s.sendall(b"GET /met")
            s.close()
        except OSError:
            pass

answers = []

def garbage(n):  # binary junk: answered "400 Bad Request", or closed when the endpoint sheds it
    for i in range(n):
        try:
            s = connect()
            s.sendall(bytes((i * 37 + k) % 256 for k in range(512)) + b"\r\n\r\n")
            got = b""
            while b"\r\n" not in got:
                chunk = s.recv(4096)
                if not chunk:
                    break
                got += chunk
            answers.append(got.split(b"\r\n", 1)[0])
            s.close()
        except OSError:
            answers.append(b"")

def slow(n):
    try:
        s = connect()
        for ch in b"GET /metrics HTTP/1.1\r\nX-Slow: " + b"y" * n:
            s.send(bytes([ch]))
            time.sleep(0.1)
            if time.time() > deadline:
                break
    except OSError:
        pass

idle = []
for _ in range(60):
    try:
        idle.append(connect())
    except OSError:
        pass
threads = [threading.Thread(target=cycles, args=(150,)) for _ in range(4)]
threads += [threading.Thread(target=garbage, args=(25,)) for _ in range(2)]
threads += [threading.Thread(target=slow, args=(40,)) for _ in range(8)]
for t in threads:
    t.start()
for t in threads:
    t.join(max(1, deadline - time.time()))
for s in idle:
    s.close()
assert time.time() < deadline, "the flood did not finish in time"
assert all(a in (b"HTTP/1.1 400 Bad Request", b"") for a in answers), set(answers)
assert answers.count(b"HTTP/1.1 400 Bad Request") >= len(answers) // 2, answers
start = time.time()
page = urllib.request.urlopen("http://127.0.0.1:%d/metrics" % port, timeout=10).read()
took = time.time() - start
assert b"quorvane_gpu_temperature_celsius" in page, page[:200]
assert took < 1.0, "a scrape after the flood took %.1f s" % took
PY
alive || fail "the program is gone after the metrics flood"

phase "log deleted"
# The log file deleted: the next record re-creates it with a full log session header.
rm -f "$LOG"
wait_for 20 records_over 2 || fail "the deleted log was not re-created"
[ "$(head -c 2 "$LOG")" = "00" ] || fail "the re-created log does not start with a session header"
grep -q '^02, ' "$LOG" || fail "the re-created log lacks the source names"
wine "$QVW" message | tr -d '\r' | grep -q 'write failure' && fail "deleting the log was reported as a write failure"

phase "log locked"
# Locked by another program: logging ends with its message; what was written stays.
wait_for 20 records_over 5 || fail "the log does not grow"
cp "$LOG" "$WORK/before.hml"
lock_file "$LOG" 60000
wait_for 20 message_is "Log session terminated due to write failure" || fail "no write failure message for a locked log"
release
cp "$LOG" "$WORK/kept.hml"
cmp -s "$WORK/before.hml" <(head -c "$(stat -c %s "$WORK/before.hml")" "$LOG") ||
    fail "records written before the lock were lost"
tail -c 2 "$LOG" | od -c | grep -q '\\r  \\n' || fail "the log does not end with a whole record"
sleep 2
cmp -s "$LOG" "$WORK/kept.hml" || fail "logging went on after the write failure"
alive || fail "the program is gone after the locked log"
stop

phase "read-only log"
# ---- read-only log with failures to be ignored: no message, logging resumes, nothing lost ----
rm -f "$LOG"
settings HwPollPeriod=200 EnableLog=1 DontStopLoggingOnWriteFailure=1
start
wait_for 30 records_over 4 || fail "no log records"
if chattr +i "$LOG" 2>/dev/null; then
    cp "$LOG" "$WORK/kept.hml"
    sleep 2
    cmp -s "$LOG" "$WORK/kept.hml" || fail "a read-only log changed"
    chattr -i "$LOG"
    n=$(records)
    wait_for 20 records_over $((n + 3)) || fail "logging did not resume once the log was writable"
    cmp -s "$WORK/kept.hml" <(head -c "$(stat -c %s "$WORK/kept.hml")" "$LOG") ||
        fail "records written before the log was read-only were lost"
    wine "$QVW" message | tr -d '\r' | grep -q 'terminated' && fail "an ignored write failure showed a message"
else
    echo "skipped: the read-only log (chattr +i is not available here)"
fi
alive || fail "the program is gone after the read-only log"
stop

phase "full disk"
# ---- a full disk: the log stops with its message and holds whole records only ----
mkdir -p "$WORK/small"
if mount -t tmpfs -o size=64k tmpfs "$WORK/small" 2>/dev/null; then
    MOUNTED="$WORK/small"
    # Most of the space taken already, so the log fills in a few seconds.
    head -c 40960 /dev/zero > "$WORK/small/filler"
    settings HwPollPeriod=100 MinHwPollPeriod=100 EnableLog=1 \
        "LogPath=$(winepath -w "$WORK/small" | tr -d '\r')\\Full.hml"
    start
    wait_for 60 message_is "Log session terminated due to write failure" || fail "no write failure message on a full disk"
    python3 - "$WORK/small/Full.hml" <<'PY' || fail "the log on the full disk holds a broken record"
import re, sys
text = open(sys.argv[1], "rb").read()
assert text.endswith(b"\r\n"), text[-40:]
lines = text[:-2].split(b"\r\n")
assert all(re.match(rb"^[0-9a-f]{2}, \d\d-\d\d-\d{4} \d\d:\d\d:\d\d", l) for l in lines), lines[-1][:80]
assert sum(l.startswith(b"80, ") for l in lines) >= 1, "no data record fitted"
PY
    alive || fail "the program is gone after the full disk"
    stop
    umount "$WORK/small" && MOUNTED=
else
    echo "skipped: the full disk (cannot mount a small file system here)"
fi

phase "damaged settings"
# ---- a damaged settings file at start: defaults, no crash ----
rm -f "$LOG"
rm -rf "$QV/Profiles"
mkdir -p "$QV/Profiles"
{
    printf '[Settings\r\nHwPollPeriod=\xff\xfe12abc\r\n\0\0\0[Settings]\r\nEnableLog=x\r\n'
    head -c 70000 /dev/zero | tr '\0' 'A'
    printf '\r\n[Source GPU1 temperature\r\n=\r\n==\r\n[]\r\n'
    head -c 4096 /dev/urandom
} > "$CFG"
start
block || fail "no hardware monitoring block with a damaged settings file"
python3 -c 'import json,sys; b=json.load(open(sys.argv[1])); assert b["sourceCount"] >= 30, b["sourceCount"]' \
    "$WORK/block.json" || fail "the damaged settings file cost sources"
[ -e "$LOG" ] && fail "a damaged EnableLog turned logging on"
alive || fail "the program is gone with a damaged settings file"
stop

phase "settings locked"
# ---- the settings file locked while the program saves: the old file stays whole ----
cp "$QV/Skins/default.usf" "$QV/Skins/second.usf"
cp "$QV/Skins/default.usf" "$QV/Skins/third.usf"
# Monitoring paused by the user: while the file is locked the program must go on with the
# settings it has, not fall back to the defaults (which would resume polling, seen in the log).
rm -f "$LOG"
settings HwPollPeriod=200 Skin=default.usf PauseMonitoring=1 EnableLog=1
start
# The program stores its start-up state first; the lock comes once the file has settled.
settled() { cp "$CFG" "$WORK/before.cfg" && sleep 1.5 && cmp -s "$CFG" "$WORK/before.cfg"; }
wait_for 30 settled || fail "the settings file keeps changing"
lock_file "$CFG" 60000
wine "$HELPER" copydata "LoadSkin,second" || fail "the assistant message was not delivered"
wait_for 10 message_is "G-ASSIST : LoadSkin,second" || fail "the skin command was not taken"
# Read while the lock still holds (Linux reads past Windows share modes).
sleep 1
cmp -s "$CFG" "$WORK/before.cfg" || fail "a save into the locked settings file changed it: $(diff "$WORK/before.cfg" "$CFG")"
ls "$QV/Profiles" | grep -q '\.tmp$' && fail "the failed save left its copy behind"
release
sleep 2
[ "$(records)" = 0 ] || fail "the paused monitoring polled while and after its settings file was locked"
alive || fail "the program is gone after a save into a locked settings file"
wine "$HELPER" copydata "LoadSkin,third" || fail "the assistant message was not delivered"
stored() { tr -d '\r' < "$CFG" | grep -qx 'Skin=third.usf'; }
wait_for 10 stored || fail "the next save after the lock did not store the skin"
grep -q '^HwPollPeriod=200' "$CFG" || fail "the save after the lock lost another setting"
stop

[ -s "$QUORVANE_MESSAGE_LOG" ] && fail "unexpected message boxes: $(cat "$QUORVANE_MESSAGE_LOG")"
cleanup
echo "e2e faults: ok"
