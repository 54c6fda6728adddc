#!/usr/bin/env bash
# Start and exit of dist/Quorvane under Wine, against a bare Win32 window program built beside it,
# in one run: shown = process creation to a visible window, painted = to that window's first
# paint done, exit = the exit command (WM_COMMAND 1001) to the end of the process. Prints each run
# and the medians; aims: start within 1.3x of the bare program, exit within 50 ms. Needs the win
# build (cmake --build --preset win).
#   bench/startexit.sh [runs, default 5]
set -uo pipefail
RUNS=${1:-5}
QV_ROOT="$(cd "$(dirname "$0")/.." && pwd)"
source "$QV_ROOT/scripts/wine-env.sh"
BIN="$QV_ROOT/build/win/bin"
DIST="$QV_ROOT/dist/Quorvane"
for f in "$BIN/qv_start_exit.exe" "$BIN/qv_bare_window.exe" "$DIST/Quorvane.exe"; do
  [ -f "$f" ] || { echo "startexit: $f missing; build the win preset first" >&2; exit 1; }
done

# What this script starts it stops; a display or server that was already there stays.
started_server=0
if [ -z "${QV_KEEP_WINE:-}" ]; then started_server=1; fi
qv_display_start || exit 1
qv_wine_start
WORK=$(mktemp -d /tmp/qv_startexit.XXXXXX)
cleanup() {
  rm -rf "$WORK"
  [ "$started_server" = 1 ] && qv_wine_stop
  qv_display_stop
}
trap cleanup EXIT

# A fresh installation folder, as a new user has it.
cp -r "$DIST" "$WORK/Quorvane"
rm -rf "$WORK/Quorvane/Profiles" "$WORK/Quorvane/mainwnd.dibcache"
cp "$BIN/qv_bare_window.exe" "$WORK/"
probe() { wine "$BIN/qv_start_exit.exe" "$(winepath -w "$1")" "$2" 2>/dev/null | tr -d '\r'; }
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

# One unmeasured start of each: the first start after a build pays for the page cache.
probe "$WORK/qv_bare_window.exe" QvBareWindow >/dev/null
probe "$WORK/Quorvane/Quorvane.exe" "Quorvane " >/dev/null

: >"$WORK/bare" && : >"$WORK/product"
printf '%-4s %11s %12s %10s %11s %12s %10s\n' run bare-shown bare-painted bare-exit shown painted exit
for i in $(seq "$RUNS"); do
  b=$(probe "$WORK/qv_bare_window.exe" QvBareWindow) || b=""
  p=$(probe "$WORK/Quorvane/Quorvane.exe" "Quorvane ") || p=""
  [ -n "$b" ] && [ -n "$p" ] || { echo "startexit: run $i failed (bare '$b', product '$p')" >&2; exit 1; }
  echo "$b" >>"$WORK/bare"
  echo "$p" >>"$WORK/product"
  printf '%-4s %11s %12s %10s %11s %12s %10s\n' "$i" $b $p
done
col() { cut -d' ' -f"$2" "$WORK/$1" | median; }
bs=$(col bare 1); bp=$(col bare 2); be=$(col bare 3)
ps=$(col product 1); pp=$(col product 2); pe=$(col product 3)
ratio() { awk -v p="$1" -v b="$2" 'BEGIN {printf "%.2f", p / b}'; }
printf 'median: bare window shown %s ms, painted %s ms, exit %s ms; Quorvane shown %s ms (%sx), painted %s ms (%sx; aim 1.3x), exit %s ms (aim 50 ms)\n' \
  "$bs" "$bp" "$be" "$ps" "$(ratio "$ps" "$bs")" "$pp" "$(ratio "$pp" "$bp")" "$pe"
