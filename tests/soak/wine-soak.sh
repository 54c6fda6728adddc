#!/usr/bin/env bash
# Soak of the real program under Wine: dist/Quorvane at a 10 ms poll with its window visible, the
# log on, the OSD published to the statistics server simulator, the metrics endpoint scraped every
# second. From outside, qv_procstat samples the process's handles, GDI and USER objects and private
# bytes every few seconds; after a warm-up minute they must stay flat. Not part of the test command.
#   tests/soak/wine-soak.sh [minutes, default 10]
# Needs the win preset built (dist/Quorvane, build/win/bin/{qv_procstat,qv_window,kvoxsim,KVOXHooks}).
set -uo pipefail
MINUTES=${1:-10}
QV_ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
source "$QV_ROOT/scripts/wine-env.sh"
BIN="$QV_ROOT/build/win/bin"
DIST="$QV_ROOT/dist/Quorvane"
for f in "$DIST/Quorvane.exe" "$BIN/qv_procstat.exe" "$BIN/qv_window.exe" "$BIN/KVOX.exe" "$BIN/KVOXHooks.dll"; do
  [ -f "$f" ] || { echo "wine-soak: $f missing; build the win preset first" >&2; exit 1; }
done

WORK=$(mktemp -d /tmp/qv_wine_soak.XXXXXX)
PROGRAM= SERVER_PID= SCRAPER=
cleanup() {
  [ -n "$SCRAPER" ] && kill "$SCRAPER" 2>/dev/null
  if [ -n "$PROGRAM" ]; then
    wine "$BIN/qv_window.exe" post 273 1001 0 >/dev/null 2>&1 # the exit command
    for _ in $(seq 100); do kill -0 "$PROGRAM" 2>/dev/null || break; sleep 0.1; done
    kill "$PROGRAM" 2>/dev/null
  fi
  [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null
  wine "$WORK/Server/KVOX.exe" --uninstall >/dev/null 2>&1
  qv_wine_stop
  qv_display_stop
  [ -n "${QV_KEEP_SOAK:-}" ] && echo "kept: $WORK" || rm -rf "$WORK"
}
trap cleanup EXIT
qv_display_start || exit 1
qv_wine_start

PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cp -r "$DIST" "$WORK/Quorvane"
rm -rf "$WORK/Quorvane/Profiles"
mkdir -p "$WORK/Quorvane/Profiles" "$WORK/Server"
LOG="$WORK/soak.hml"
printf '[Settings]\r\nMinHwPollPeriod=10\r\nHwPollPeriod=10\r\nEnableLog=1\r\nLogLimit=0\r\nLogPath=Z:%s\r\nShowOSDTime=1\r\nMetricsEndpoint=1\r\nMetricsEndpointPort=%s\r\n' \
  "${LOG//\//\\}" "$PORT" >"$WORK/Quorvane/Profiles/Quorvane.cfg"

# The statistics server simulator, installed so the program sees a server, showing the OSD.
cp "$BIN/KVOX.exe" "$BIN/KVOXHooks.dll" "$WORK/Server/"
wine "$WORK/Server/KVOX.exe" --install >/dev/null 2>&1 || { echo "wine-soak: the server simulator did not install"; exit 1; }
wine "$WORK/Server/KVOX.exe" --print-osd >"$WORK/osd.txt" 2>/dev/null &
SERVER_PID=$!

wine "$WORK/Quorvane/Quorvane.exe" >/dev/null 2>&1 &
PROGRAM=$!
for _ in $(seq 600); do wine "$BIN/qv_window.exe" visible >/dev/null 2>&1 && break; sleep 0.1; done
wine "$BIN/qv_window.exe" visible >/dev/null 2>&1 || { echo "wine-soak: the window did not come up"; exit 1; }

# A scrape every second; failures and slow answers are counted.
(
  while :; do
    start=$(date +%s.%N)
    if curl -sf --max-time 5 "http://127.0.0.1:$PORT/metrics" -o /dev/null; then
      echo "ok $(echo "$(date +%s.%N) - $start" | bc)"
    else
      echo "fail"
    fi
    sleep 1
  done
) >"$WORK/scrapes.txt" &
SCRAPER=$!

SECONDS_TOTAL=$((MINUTES * 60))
wine "$BIN/qv_procstat.exe" Quorvane.exe "$SECONDS_TOTAL" 5000 2>&1 | tr -d '\r' >"$WORK/samples.txt"
kill -0 "$PROGRAM" 2>/dev/null || { echo "wine-soak: the program died"; exit 1; }

# The log must hold whole records only (the program still writes; the last line may be partial).
bad=$(head -c -4096 "$LOG" | tr -d '\r' | grep -cvE '^[0-9]{2}, [0-9]{2}-[0-9]{2}-[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}, ')
records=$(grep -c $'\r$' "$LOG")
ok=$(grep -c '^ok' "$WORK/scrapes.txt")
failed=$(grep -c '^fail' "$WORK/scrapes.txt")
slowest=$(awk '/^ok/ {if ($2 > m) m = $2} END {printf "%.2f", m}' "$WORK/scrapes.txt")
osd=$(grep -c . "$WORK/osd.txt")

echo "wine-soak: $MINUTES min at a 10 ms poll: $records log records ($bad damaged), $ok scrapes ($failed failed, slowest $slowest s), $osd OSD lines seen by the server"
# seconds handles gdi user private: flat after the first minute.
awk -v out="$WORK/verdict" '
  $1 >= 60 && NF == 5 {
    n++
    if (n == 1) { h0 = $2; g0 = $3; u0 = $4; p0 = $5 }
    h1 = $2; g1 = $3; u1 = $4; p1 = $5
    if ($2 > hmax) hmax = $2; if ($3 > gmax) gmax = $3; if ($4 > umax) umax = $4; if ($5 > pmax) pmax = $5
  }
  END {
    printf "wine-soak: after warm-up (%d samples): handles %d -> %d (max %d), GDI %d -> %d (max %d), USER %d -> %d (max %d), private bytes %.1f MB -> %.1f MB (max %.1f MB)\n", n, h0, h1, hmax, g0, g1, gmax, u0, u1, umax, p0 / 1048576, p1 / 1048576, pmax / 1048576
    flat = n >= 2 && hmax <= h0 + 10 && gmax <= g0 + 10 && umax <= u0 + 10 && pmax <= p0 * 1.05 + 2097152
    print flat ? "flat" : "growing" > out
  }' "$WORK/samples.txt"
verdict=$(cat "$WORK/verdict")
[ "$verdict" = flat ] && [ "$bad" -eq 0 ] && [ "$failed" -eq 0 ] || { echo "wine-soak: FAILED ($verdict)"; exit 1; }
echo "wine-soak: flat"
