#!/usr/bin/env bash
# Every cost figure of the monitor side by side with its floor, measured in one run:
#  1. CPU with the main window visible (1 s poll, shipped settings): the program's process plus
#     the growth of the prefix's wineserver, against a bare Win32 window measured the same way;
#  2. the same started hidden in the notification area (/s, "StartMinimized" on);
#  3. start to a visible, painted main window against the bare window, and exit command to end;
#  4. one polling pass over 100 sources with publication against a copy of the block's bytes;
#  5. loading a 100 MB log against a plain read, split and strtof loop (and bytes per sample).
# Needs the win build (dist/Quorvane, build/win/bin) and the bench build of bench_sources_list and
# bench_monitoring_log (cmake --preset bench && cmake --build --preset bench --target ...).
# The CPU windows start once start-up is over (SETTLE seconds, default 30: on a loaded two-core
# machine a start takes over ten seconds, and its tail would count as monitoring cost).
#   bench/ratios.sh [seconds visible, default 60] [seconds hidden, default 30] [start runs, default 5]
set -uo pipefail
SECONDS_VISIBLE=${1:-60}
SECONDS_HIDDEN=${2:-30}
RUNS=${3:-5}
SETTLE=${SETTLE:-30}
QV_ROOT="$(cd "$(dirname "$0")/.." && pwd)"
source "$QV_ROOT/scripts/wine-env.sh"
BIN="$QV_ROOT/build/win/bin"
DIST="$QV_ROOT/dist/Quorvane"
BENCH="$QV_ROOT/build/bench/bin"
for f in "$BIN/qv_bare_window.exe" "$BIN/qv_start_exit.exe" "$DIST/Quorvane.exe" "$BENCH/bench_sources_list" \
  "$BENCH/bench_monitoring_log"; do
  [ -f "$f" ] || { echo "ratios: $f missing; build the win and bench presets first" >&2; exit 1; }
done

qv_display_start || exit 1
qv_wine_start
WORK=$(mktemp -d /tmp/qv_ratios.XXXXXX)
trap 'rm -rf "$WORK"; qv_wine_stop; qv_display_stop' EXIT
fresh() { # a fresh installation folder, as a new user has it
  rm -rf "$WORK/Quorvane"
  cp -r "$DIST" "$WORK/Quorvane"
  rm -rf "$WORK/Quorvane/Profiles" "$WORK/Quorvane/mainwnd.dibcache"
}
cp "$BIN/qv_bare_window.exe" "$WORK/"
hz=$(getconf CLK_TCK)

# The wineserver of this prefix works in /tmp/.wine-<uid>/server-<dev>-<inode> of the prefix.
server_pid() {
  local dir
  dir=$(printf 'server-%x-%x' "$(stat -c %d "$WINEPREFIX")" "$(stat -c %i "$WINEPREFIX")")
  for p in $(pgrep wineserver); do
    case "$(readlink "/proc/$p/cwd" 2>/dev/null)" in */"$dir") echo "$p"; return 0 ;; esac
  done
  return 1
}
WS=$(server_pid) || { echo "ratios: no wineserver for $WINEPREFIX" >&2; exit 1; }
ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null; }

# cpu <seconds> <exe> [args] -> "process_ms_per_s server_ms_per_s" after the settle
cpu() {
  local secs=$1 exe=$2
  shift 2
  wine "$exe" "$@" >/dev/null 2>&1 &
  local pid=$! a b sa sb
  sleep "$SETTLE"
  a=$(ticks "$pid") sa=$(ticks "$WS")
  sleep "$secs"
  b=$(ticks "$pid") sb=$(ticks "$WS")
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  awk -v a="$a" -v b="$b" -v sa="$sa" -v sb="$sb" -v hz="$hz" -v s="$secs" \
    'BEGIN {printf "%.3f %.3f", (b - a) * 1000 / hz / s, (sb - sa) * 1000 / hz / s}'
}
pct() { awk -v v="$1" 'BEGIN {printf "%.3f", v / 10}'; } # ms per s -> % of one core

echo "== CPU, window visible, ${SECONDS_VISIBLE} s each (ms CPU per s; % of one core)"
fresh
read -r bp bs <<<"$(cpu "$SECONDS_VISIBLE" "$WORK/qv_bare_window.exe")"
read -r qp qs <<<"$(cpu "$SECONDS_VISIBLE" "$WORK/Quorvane/Quorvane.exe")"
printf 'bare window: process %s + wineserver %s\n' "$bp" "$bs"
printf 'Quorvane:    process %s + wineserver %s\n' "$qp" "$qs"
vis=$(awk -v a="$qp" -v b="$qs" -v c="$bp" -v d="$bs" 'BEGIN {print (a + b) - (c + d)}')
printf 'visible: %s %% process + %s %% wineserver = %s %% of one core above the bare window (aim 0.1 %%)\n' \
  "$(pct "$(awk -v a="$qp" -v c="$bp" 'BEGIN {print a - c}')")" \
  "$(pct "$(awk -v b="$qs" -v d="$bs" 'BEGIN {print b - d}')")" "$(pct "$vis")"

echo "== CPU, started hidden in the notification area (/s), ${SECONDS_HIDDEN} s"
fresh
read -r bp bs <<<"$(cpu "$SECONDS_HIDDEN" "$WORK/qv_bare_window.exe")"
read -r hp hs <<<"$(cpu "$SECONDS_HIDDEN" "$WORK/Quorvane/Quorvane.exe" /s)"
printf 'bare window: process %s + wineserver %s\n' "$bp" "$bs"
printf 'Quorvane /s: process %s + wineserver %s\n' "$hp" "$hs"
printf 'hidden: process alone %s %%, with wineserver %s %%, above the bare window %s %% of one core (aim 0.05 %%)\n' \
  "$(pct "$hp")" "$(pct "$(awk -v a="$hp" -v b="$hs" 'BEGIN {print a + b}')")" \
  "$(pct "$(awk -v a="$hp" -v b="$hs" -v c="$bp" -v d="$bs" 'BEGIN {print (a + b) - (c + d)}')")"

echo "== Start and exit, ${RUNS} runs (ms)"
fresh
probe() { wine "$BIN/qv_start_exit.exe" "$(winepath -w "$1")" "$2" 2>/dev/null | tr -d '\r'; }
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
probe "$WORK/qv_bare_window.exe" QvBareWindow >/dev/null # the first start pays for the page cache
probe "$WORK/Quorvane/Quorvane.exe" "Quorvane " >/dev/null
: >"$WORK/bare" && : >"$WORK/product"
printf '%-4s %11s %12s %10s %11s %12s %10s\n' run bare-shown bare-painted bare-exit shown painted exit
for i in $(seq "$RUNS"); do
  rm -rf "$WORK/Quorvane/Profiles" "$WORK/Quorvane/mainwnd.dibcache"
  b=$(probe "$WORK/qv_bare_window.exe" QvBareWindow) || b=""
  p=$(probe "$WORK/Quorvane/Quorvane.exe" "Quorvane ") || p=""
  [ -n "$b" ] && [ -n "$p" ] || { echo "ratios: start run $i failed (bare '$b', product '$p')" >&2; continue; }
  echo "$b" >>"$WORK/bare"
  echo "$p" >>"$WORK/product"
  printf '%-4s %11s %12s %10s %11s %12s %10s\n' "$i" $b $p
done
col() { cut -d' ' -f"$2" "$WORK/$1" | median; }
ratio() { awk -v p="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.2f", p / b; else print "-"}'; }
bpnt=$(col bare 2) ppnt=$(col product 2) pexit=$(col product 3)
printf 'start: painted main window %s ms vs bare %s ms = %sx (aim 1.3x); exit %s ms (aim 50 ms)\n' \
  "$ppnt" "$bpnt" "$(ratio "$ppnt" "$bpnt")" "$pexit"

echo "== Polling pass, 100 sources with publication (native)"
"$BENCH/bench_sources_list" --benchmark_filter='PollSources100Published|CopyBlockBytes100' \
  --benchmark_min_time=0.5 --benchmark_format=csv 2>/dev/null >"$WORK/poll.csv"
pass=$(awk -F, '/PollSources100Published/ {print $4}' "$WORK/poll.csv")
copy=$(awk -F, '/CopyBlockBytes100/ {print $4}' "$WORK/poll.csv")
printf 'pass: %.3f us vs block copy %.3f us = %sx (aim 3x)\n' "$(awk -v v="$pass" 'BEGIN {print v / 1000}')" \
  "$(awk -v v="$copy" 'BEGIN {print v / 1000}')" "$(ratio "$pass" "$copy")"

echo "== Loading a 100 MB log (native)"
"$BENCH/bench_monitoring_log" --benchmark_format=csv 2>/dev/null >"$WORK/log.csv"
load=$(awk -F, '/LoadLogSession/ {print $4}' "$WORK/log.csv")
plain=$(awk -F, '/PlainSplitStrtof/ {print $4}' "$WORK/log.csv")
# The counters follow the fixed columns; find bytes_per_sample by its header.
bps=$(awk -F, 'NR == 1 {for (i = 1; i <= NF; i++) {gsub(/"/, "", $i); if ($i == "bytes_per_sample") c = i}} /LoadLogSession/ {print $c}' \
  "$WORK/log.csv")
printf 'log: %.0f ms vs plain %.0f ms = %sx (aim 2x); %.1f bytes per sample (aim 32)\n' "$load" "$plain" \
  "$(ratio "$load" "$plain")" "$bps"
