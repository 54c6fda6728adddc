#!/usr/bin/env bash
# Process CPU time of dist/Quorvane under Wine while it monitors (1 s poll, every source, the
# hardware monitoring block and, when enabled in its settings, log and OSD), against the bare
# Win32 window program built beside it, measured one after the other in one run. Prints CPU
# milliseconds per second of each and the difference in % of one core (aim: under 0.1 %).
#   bench/programcpu.sh [seconds per program, default 60]
set -uo pipefail
SECONDS_EACH=${1:-60}
QV_ROOT="$(cd "$(dirname "$0")/.." && pwd)"
source "$QV_ROOT/scripts/wine-env.sh"
BIN="$QV_ROOT/build/win/bin"
DIST="$QV_ROOT/dist/Quorvane"
for f in "$BIN/qv_bare_window.exe" "$DIST/Quorvane.exe"; do
  [ -f "$f" ] || { echo "programcpu: $f missing; build the win preset first" >&2; exit 1; }
done
qv_display_start || exit 1
qv_wine_start
WORK=$(mktemp -d /tmp/qv_programcpu.XXXXXX)
trap 'rm -rf "$WORK"; qv_wine_stop; qv_display_stop' EXIT
cp -r "$DIST" "$WORK/Quorvane"
rm -rf "$WORK/Quorvane/Profiles"
cp "$BIN/qv_bare_window.exe" "$WORK/"

# utime + stime of the Linux process that runs a Windows program, in clock ticks.
ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null; }
measure() {  # measure <exe> -> CPU ms per second over SECONDS_EACH, after a 10 s settle
  # The process wine starts for a program is the program itself.
  wine "$1" >/dev/null 2>&1 &
  local pid=$! a b hz
  sleep 10
  a=$(ticks "$pid"); sleep "$SECONDS_EACH"; b=$(ticks "$pid")
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
  hz=$(getconf CLK_TCK)
  awk -v a="$a" -v b="$b" -v hz="$hz" -v s="$SECONDS_EACH" 'BEGIN {printf "%.3f", (b - a) * 1000 / hz / s}'
}
bare=$(measure "$WORK/qv_bare_window.exe")
prog=$(measure "$WORK/Quorvane/Quorvane.exe")
echo "bare window: $bare ms CPU per s"
echo "Quorvane:    $prog ms CPU per s"
awk -v a="$bare" -v b="$prog" 'BEGIN {printf "difference:  %.3f %% of one core (aim: under 0.1 %%)\n", (b - a) / 10}'
