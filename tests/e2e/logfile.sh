#!/usr/bin/env bash
# The hardware monitoring log end to end: the running program with "EnableLog" on writes a log,
# the program's CSV export reads every record of it back, and opening the file with the program
# shows the log viewer (screenshot kept).
#   logfile.sh <dist folder> <qv_window.exe> <screenshot folder>
set -uo pipefail
DIST=$1
QVW=$2
SHOTS=$3
source "$(dirname "$0")/../../scripts/wine-env.sh"
[ -n "${DISPLAY:-}" ] || { echo "no display: skipped"; exit 77; }

WORK=$(mktemp -d /tmp/qv_e2e_log.XXXXXX)
PID=
fail() { echo "FAIL: $*"; cleanup; exit 1; }
cleanup() {
    [ -n "$PID" ] && { wine "$QVW" post 16 0 0 >/dev/null 2>&1; sleep 1; kill "$PID" 2>/dev/null; }
    rm -rf "$WORK"
}
wait_for() {  # wait_for <seconds> <command...>
    local limit=$(( $1 * 10 )); shift
    for _ in $(seq "$limit"); do "$@" && return 0; sleep 0.1; done
    return 1
}
records() { grep -c '^80, ' "$LOG" 2>/dev/null || echo 0; }
enough() { [ "$(records)" -ge 5 ]; }

cp -r "$DIST" "$WORK/Quorvane"
rm -rf "$WORK/Quorvane/Profiles"
mkdir -p "$WORK/Quorvane/Profiles"
cd "$WORK/Quorvane" || exit 1
LOG="$WORK/Quorvane/HardwareMonitoring.hml"
printf '[Settings]\r\nEnableLog=1\r\nHwPollPeriod=200\r\nStartMinimized=0\r\n' > Profiles/Quorvane.cfg

wine Quorvane.exe >/dev/null 2>&1 &
PID=$!
wait_for 60 enough || fail "no log records after a minute ($(records))"
wine "$QVW" post 16 0 0 >/dev/null 2>&1
wait_for 30 bash -c "! kill -0 $PID 2>/dev/null" || fail "the program did not close"
PID=
head -c 600 "$LOG"; echo

# Every line is CR LF ended and a record; the header comes first.
[ "$(head -c 2 "$LOG")" = "00" ] || fail "the log does not start with a session header"
[ "$(grep -c $'\r$' "$LOG")" = "$(wc -l < "$LOG")" ] || fail "lines not ended with CR LF"
N=$(records)
wine Quorvane.exe /hmlcsv HardwareMonitoring.hml 1 out.csv >/dev/null 2>&1
[ -f out.csv ] || fail "/hmlcsv wrote no CSV"
ROWS=$(( $(wc -l < out.csv) - 1 ))
[ "$ROWS" = "$N" ] || fail "CSV has $ROWS rows for $N records"
head -3 out.csv
wine Quorvane.exe /hmlcsv HardwareMonitoring.hml 9 bad.csv >/dev/null 2>&1 && fail "/hmlcsv accepted a missing session"
[ -f bad.csv ] && fail "/hmlcsv left a file for a missing session"

# The viewer: the window title says the session was loaded.
wine Quorvane.exe HardwareMonitoring.hml >/dev/null 2>&1 &
PID=$!
wait_for 30 bash -c "xdotool search --onlyvisible --name '^Monitoring history\$' >/dev/null 2>&1" ||
    fail "the log viewer did not come up"
sleep 1
import -window root "$SHOTS/logviewer.png" 2>/dev/null
xdotool search --onlyvisible --name '^Monitoring history$' | head -1 | xargs -r xdotool windowclose 2>/dev/null ||
    kill "$PID"
wait_for 30 bash -c "! kill -0 $PID 2>/dev/null" || kill "$PID"
PID=
cleanup
echo "ok: $N records"
