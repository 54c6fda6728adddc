#!/usr/bin/env bash
# The monitoring panel under Wine and Xvfb: the attached panel shows moving graphs of the emulated
# GPUs, a source shown in the tray answers the icon's callback message (left click opens the
# monitoring settings page), and the panel detached runs as a window of its own.
#   monitoring.sh <dist folder> <qv_window.exe> <qv_monitoring_probe.exe> <screenshot folder>
set -uo pipefail
DIST=$1
QVW=$2
PROBE=$3
SHOTS=$4
source "$(dirname "$0")/../../scripts/wine-env.sh"
[ -n "${DISPLAY:-}" ] || { echo "no display: skipped"; exit 77; }

WORK=$(mktemp -d /tmp/qv_e2e_monitoring.XXXXXX)
FIRST=
cleanup() {
    [ -n "$FIRST" ] && { wine "$QVW" post 273 1001 0; sleep 1; kill "$FIRST" 2>/dev/null; }
    rm -rf "$WORK"
}
fail() { echo "FAIL: $*"; cleanup; exit 1; }
wait_for() {  # wait_for <seconds> <command...>
    local limit=$(( $1 * 10 )); shift
    for _ in $(seq "$limit"); do "$@" && return 0; sleep 0.1; done
    return 1
}
cp -r "$DIST" "$WORK/Quorvane"
rm -rf "$WORK/Quorvane/Profiles"
cd "$WORK/Quorvane" || exit 1
export QUORVANE_COMMAND_LOG="$WORK/commands.log"
# Fast polling, and the first GPU's temperature in the tray.
sed -i 's/^HwPollPeriod=.*/HwPollPeriod=200\r/' Quorvane.cfg
printf '[Source GPU1 temperature]\r\nShowInTray=1\r\n' >> Quorvane.cfg
noted() { [ -f "$QUORVANE_COMMAND_LOG" ] && tr -d '\r' < "$QUORVANE_COMMAND_LOG" | grep -qx "$1"; }
start() {
    wine Quorvane.exe >/dev/null 2>&1 &
    FIRST=$!
    wait_for 30 wine "$QVW" visible || fail "the window did not come up"
}
stop() {
    wine "$QVW" post 16 0 0
    wait_for 30 bash -c "! kill -0 $FIRST 2>/dev/null" || fail "the window did not close"
    FIRST=
}

start
wine "$PROBE" panel || fail "the attached panel does not show moving graphs"
import -window root "$SHOTS/monitoring-attached.png" 2>/dev/null
# Tray icon 0 is GPU1 temperature: its callback message with a left-button-up.
wine "$QVW" post 0x8064 0 514
wait_for 15 noted "page 2" || fail "the tray icon's click did not open the monitoring page"
stop

sed -i 's/^AttachMonitoringWindow=.*/AttachMonitoringWindow=0\r/' Quorvane.cfg
start
wine "$PROBE" detached || fail "the detached panel does not show moving graphs"
import -window root "$SHOTS/monitoring-detached.png" 2>/dev/null
stop
cleanup
echo "monitoring: attached and detached panels move, tray callback handled"
