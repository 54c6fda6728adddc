#!/usr/bin/env bash
# The monitoring panel of the real program under Wine and Xvfb: attached in the main window it
# draws the emulated GPUs' curves and moves (the pixels of its client area change over time); a
# source shown in the tray has an icon in the notification area whose click reaches the
# main window as the icon's callback message (it opens the monitoring settings page with that
# source selected); an emulated GPU that is lost for a while shows "Connection to GPU1 lost" over
# the panel and the overlay goes once it answers again; Shift and the wheel scroll the history
# sideways; detached, the panel is a window of its own and moves too.
#   monwnd.sh <dist folder> <qv_window.exe> <qv_panel_probe.exe> <screenshot folder> <qv_settings.exe>
set -uo pipefail
DIST=$1
QVW=$2
PROBE=$3
SHOTS=$4
QS=$5
source "$(dirname "$0")/../../scripts/wine-env.sh"
[ -n "${DISPLAY:-}" ] || { echo "no display: skipped"; exit 77; }

WORK=$(mktemp -d /tmp/qv_e2e_monwnd.XXXXXX)
FIRST=
cleanup() {
    [ -n "$FIRST" ] && { wine "$QVW" post 273 1001 0; sleep 1; kill "$FIRST" 2>/dev/null; }
    rm -rf "$WORK"
}
fail() {
    echo "FAIL: $*"
    [ -f "$QUORVANE_COMMAND_LOG" ] && { echo "--- commands"; tr -d '\r' < "$QUORVANE_COMMAND_LOG"; }
    cleanup
    exit 1
}
wait_for() {  # wait_for <seconds> <command...>
    local limit=$(( $1 * 10 )); shift
    for _ in $(seq "$limit"); do "$@" && return 0; sleep 0.1; done
    return 1
}
mkdir -p "$SHOTS"
cp -r "$DIST" "$WORK/Quorvane"
rm -rf "$WORK/Quorvane/Profiles"
mkdir -p "$WORK/Quorvane/Profiles"
cd "$WORK/Quorvane" || exit 1
export QUORVANE_MESSAGE_LOG="$WORK/messages.log" QUORVANE_COMMAND_LOG="$WORK/commands.log"
# A fast poll (the history outgrows the plot quickly, so it can be scrolled), and the first GPU's temperature in the tray.
printf '[Settings]\r\nHwPollPeriod=50\r\nMinHwPollPeriod=50\r\n[Source GPU1 temperature]\r\nShowInTray=1\r\n' > Profiles/Quorvane.cfg
# The first emulated GPU stops answering 3 s into the run, for 12 s.
sed -i 's/^\[GPU0\]\r\?$/&\nLostTime=3000,12000/' NVAPIEmulator.cfg
grep -q '^LostTime=3000,12000' NVAPIEmulator.cfg || fail "the emulator file has no [GPU0] section"
noted() { [ -f "$QUORVANE_COMMAND_LOG" ] && tr -d '\r' < "$QUORVANE_COMMAND_LOG" | grep -qx "$1"; }
start() {
    wine Quorvane.exe >/dev/null 2>&1 &
    FIRST=$!
    wait_for 60 wine "$QVW" visible || fail "the window did not come up"
}
stop() {
    wine "$QVW" post 16 0 0
    wait_for 60 bash -c "! kill -0 $FIRST 2>/dev/null" || fail "the window did not close"
    FIRST=
}
# The panel's pixels as the display shows them: the first picture with curves (pixels of the
# default graph colour) is the reference, a later one with curves that differs proves motion.
grab() {  # grab <probe args> <file>: the panel's client area cropped from the display
    local r
    r=$(wine "$PROBE" rect $1 2>/dev/null | tr -d '\r') || return 1
    set -- $r "$2"
    import -window root -crop "${3}x${4}+${1}+${2}" +repage "$5" 2>/dev/null
}
curves() { convert "$1" -format '%c' histogram:info:- 2>/dev/null | awk '/#00FF00 /{n += $1} END {exit !(n > 20)}'; }
drawn() { grab "$1" "$2" && curves "$2"; }
changed() { drawn "$1" "$3" && ! compare -metric AE "$2" "$3" null: >/dev/null 2>&1; }
moving() {  # moving <"" | detached> <name>
    local a="$WORK/$2-a.png" b="$WORK/$2-b.png"
    wait_for 60 drawn "$1" "$a" || return 1
    wait_for 60 changed "$1" "$a" "$b" || return 1
    cp "$b" "$SHOTS/monwnd-$2.png"
}
# Clicks every icon of the notification area (the program's own icon too, if shown) until the
# monitoring page was asked for with the clicked icon's source selected.
click_icons() {
    local n=0
    while wine "$PROBE" click $n >/dev/null 2>&1; do n=$((n + 1)); done
    noted "page 2" && noted "monitoring page source GPU1 temperature"
}

# The lost GPU's overlay: a box with an amber edge (#FF9F0A) that the graphs never draw.
amber() { convert "$1" -format '%c' histogram:info:- 2>/dev/null | awk '/#FF9F0A /{n += $1} END {exit !(n > 40)}'; }
overlay() { grab "" "$WORK/lost.png" && amber "$WORK/lost.png"; }
no_overlay() { ! overlay; }

start
wait_for 60 overlay || fail "no lost-GPU overlay over the panel"
cp "$WORK/lost.png" "$SHOTS/monwnd-lost.png"
import -window root "$SHOTS/monwnd-lost-screen.png" 2>/dev/null
moving "" attached || fail "the attached panel does not show moving graphs"
wait_for 30 wine "$PROBE" tray >/dev/null 2>&1 || fail "no icon in the notification area"
echo "notification area:"; wine "$PROBE" tray
wait_for 30 click_icons || fail "no tray icon's click opened the monitoring page"
import -window root "$SHOTS/monwnd-attached-screen.png" 2>/dev/null
# The settings window the click opened would cover the panel.
wine "$QS" press cancel >/dev/null 2>&1
wait_for 30 wine "$QS" closed || fail "the settings window opened from the tray did not close"
wait_for 60 no_overlay || fail "the lost-GPU overlay stayed after the GPU came back"
# Sideways. The history starts again when the lost GPU comes back: at 50 ms a pass it outgrows the
# plot (under 300 columns) in 15 s. The bottom rows hold only the history's scroll thumb (the
# overlays end above them), which moves with the history's position where a flat curve may not.
# Paused, the picture holds still; Shift and the wheel move it back in time.
thumb() { grab "" "$1" && convert "$1" -gravity south -crop 100%x6+0+0 +repage "$1"; }
sleep 20
printf '[Settings]\r\nHwPollPeriod=50\r\nMinHwPollPeriod=50\r\nPauseMonitoring=1\r\n[Source GPU1 temperature]\r\nShowInTray=1\r\n' \
    > Profiles/Quorvane.cfg
top() { grab "" "$1" && convert "$1" -crop 100%x40%+0+0 +repage "$1"; }
still() { top "$WORK/p1.png" && sleep 1.5 && top "$WORK/p2.png" && compare -metric AE "$WORK/p1.png" "$WORK/p2.png" null: >/dev/null 2>&1; }
wait_for 30 still || fail "the paused panel does not hold still"
thumb "$WORK/t2.png" || fail "no panel to grab"
wine "$PROBE" scroll 3 || fail "no panel to scroll"
scrolled() { thumb "$WORK/t3.png" && ! compare -metric AE "$WORK/t2.png" "$WORK/t3.png" null: >/dev/null 2>&1; }
wait_for 10 scrolled || fail "Shift and the wheel did not move the history"
grab "" "$SHOTS/monwnd-scrolled.png"
stop

printf '[Settings]\r\nHwPollPeriod=50\r\nMinHwPollPeriod=50\r\nAttachMonitoringWindow=0\r\n' >Profiles/Quorvane.cfg
start
moving detached detached || fail "the detached panel does not show moving graphs"
import -window root "$SHOTS/monwnd-detached-screen.png" 2>/dev/null
stop
[ -s "$QUORVANE_MESSAGE_LOG" ] && fail "unexpected message boxes: $(cat "$QUORVANE_MESSAGE_LOG")"
cleanup
echo "monitoring window: attached and detached panels move, tray icon reaches the main window"
