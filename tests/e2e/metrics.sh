#!/usr/bin/env bash
# The metrics endpoint of the running program under Wine, scraped by Debian's Prometheus: the
# emulated cards' temperatures come back through Prometheus's query API. Bad requests (oversized,
# garbage, other methods, more connections than allowed, a client that never finishes) are
# answered or closed, and the program keeps serving. The endpoint is off by default.
#   metrics.sh <dist folder> <qv_window.exe> [folder for the scraped page]
set -uo pipefail
DIST=$1
QVW=$2
RESULTS=${3:-}
source "$(dirname "$0")/../../scripts/wine-env.sh"

command -v prometheus >/dev/null || { echo "FAIL: prometheus is not installed (scripts/setup.sh installs it)"; exit 1; }

WORK=$(mktemp -d /tmp/qv_e2e_metrics.XXXXXX)
FIRST=
PROM=
fail() {
    echo "FAIL: $*"
    [ -f "$WORK/commands.log" ] && { echo "--- commands"; tr -d '\r' < "$WORK/commands.log"; }
    [ -f "$WORK/prometheus.log" ] && { echo "--- prometheus"; tail -20 "$WORK/prometheus.log"; }
    cleanup
    exit 1
}
cleanup() {
    [ -n "$PROM" ] && { kill "$PROM" 2>/dev/null; wait "$PROM" 2>/dev/null; }
    [ -n "$FIRST" ] && { wine "$QVW" post 273 1001 0; sleep 1; kill "$FIRST" 2>/dev/null; }
    rm -rf "$WORK"
}
wait_for() {  # wait_for <seconds> <command...>
    local limit=$(( $1 * 10 )); shift
    for _ in $(seq "$limit"); do "$@" && return 0; sleep 0.1; done
    return 1
}
# Two different free ports: both held open while the system picks them.
free_ports() {
    python3 -c 'import socket; s=[socket.socket() for _ in range(2)]; [x.bind(("127.0.0.1", 0)) for x in s]; print(*[x.getsockname()[1] for x in s])'
}
scrape() { curl -sf --max-time 5 "http://127.0.0.1:$PORT/metrics" -o "$WORK/page.txt"; }
serves_three_temperatures() { scrape && [ "$(grep -Ec '^quorvane_gpu_temperature_celsius\{.*source="GPU[1-3] temperature"\} [0-9.]+$' "$WORK/page.txt")" = 3 ]; }

read -r PORT PROM_PORT < <(free_ports)
cp -r "$DIST" "$WORK/Quorvane"
rm -rf "$WORK/Quorvane/Profiles"
mkdir -p "$WORK/Quorvane/Profiles"
export QUORVANE_MESSAGE_LOG="$WORK/messages.log" QUORVANE_COMMAND_LOG="$WORK/commands.log"

# Off by default: the shipped settings open no port.
grep -q $'^MetricsEndpoint=0\r$' "$WORK/Quorvane/Quorvane.cfg" || fail "the shipped settings do not keep the endpoint off"

printf '[Settings]\r\nMetricsEndpoint=1\r\nMetricsEndpointPort=%s\r\nHwPollPeriod=250\r\n' "$PORT" \
    > "$WORK/Quorvane/Profiles/Quorvane.cfg"
wine "$WORK/Quorvane/Quorvane.exe" >/dev/null 2>&1 &
FIRST=$!
wait_for 60 wine "$QVW" visible || fail "the window did not come up"
wait_for 30 serves_three_temperatures || fail "the endpoint does not serve the three GPU temperatures"
[ -n "$RESULTS" ] && mkdir -p "$RESULTS" && cp "$WORK/page.txt" "$RESULTS/metrics-page.txt"
promtool check metrics < "$WORK/page.txt" || fail "promtool finds faults in the page"
promtool check config "$(dirname "$0")/../../docs/prometheus/quorvane-fleet.yml" >/dev/null 2>&1 || \
    fail "the fleet configuration example is not valid"

# The page a scraper gets when it asks for OpenMetrics.
curl -sf --max-time 5 -H 'Accept: application/openmetrics-text;version=1.0.0' -D "$WORK/headers.txt" \
    "http://127.0.0.1:$PORT/metrics" -o "$WORK/open.txt" || fail "no OpenMetrics page"
grep -qi '^content-type: application/openmetrics-text; version=1.0.0' "$WORK/headers.txt" || fail "wrong content type: $(cat "$WORK/headers.txt")"
[ "$(tail -n1 "$WORK/open.txt")" = "# EOF" ] || fail "the OpenMetrics page does not end with # EOF"
grep -q '^quorvane_gpu_core_clock_hertz{gpu="1",gpu_id="VEN_' "$WORK/open.txt" || fail "no core clock in hertz with GPU labels"

# Prometheus with its own configuration and data folder, scraping every second.
cat > "$WORK/prometheus.yml" <<EOF
global:
  scrape_interval: 1s
  scrape_timeout: 1s
scrape_configs:
  - job_name: quorvane
    static_configs:
      - targets: ['127.0.0.1:$PORT']
        labels: {site: e2e}
EOF
prometheus --config.file="$WORK/prometheus.yml" --storage.tsdb.path="$WORK/tsdb" \
    --web.listen-address="127.0.0.1:$PROM_PORT" > "$WORK/prometheus.log" 2>&1 &
PROM=$!
query() {  # query <PromQL> -> JSON in $WORK/query.json
    curl -sf --max-time 5 -G "http://127.0.0.1:$PROM_PORT/api/v1/query" --data-urlencode "query=$1" \
        -o "$WORK/query.json"
}
temperatures_in_prometheus() {
    query 'quorvane_gpu_temperature_celsius{job="quorvane"}' && python3 - "$WORK/query.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
assert r["status"] == "success", r
# Each card's main sensor; cards with a second sensor add "GPUn temperature 2".
series = [s for s in r["data"]["result"] if not s["metric"]["source"].endswith(" 2")]
assert len(series) == 3, r["data"]["result"]
gpus = sorted(s["metric"]["gpu"] for s in series)
assert gpus == ["1", "2", "3"], gpus
for s in series:
    m = s["metric"]
    assert m["source"] == "GPU%s temperature" % m["gpu"], m
    assert m["gpu_id"].startswith("VEN_") and "&BUS_" in m["gpu_id"], m
    assert m["site"] == "e2e" and m["instance"].startswith("127.0.0.1:"), m
    value = float(s["value"][1])
    assert 10 < value < 110, (m, value)
PY
}
wait_for 60 temperatures_in_prometheus || fail "Prometheus did not return the three GPU temperatures: $(cat "$WORK/query.json" 2>/dev/null)"
query 'up{job="quorvane"}' && grep -q '"value":\[[0-9.]*,"1"\]' "$WORK/query.json" || fail "the scrape is not up: $(cat "$WORK/query.json")"

# Bad requests from a raw client: each is answered with its status or closed, never served.
python3 - "$PORT" <<'PY' || fail "bad requests were not answered or closed cleanly"
import socket, sys, time, urllib.request
port = int(sys.argv[1])

def exchange(data, read=True):
    s = socket.create_connection(("127.0.0.1", port), timeout=10)
    try:
        s.sendall(data)
    except OSError:
        pass  # closed while sending: an allowed answer to an oversized request
    got = b""
    try:
        while read:
            chunk = s.recv(65536)
            if not chunk:
                break
            got += chunk
    except OSError:
        pass
    s.close()
    return got

def status(data):
    return exchange(data).split(b"\r\n", 1)[0].decode("latin-1")

cases = [
    (b"POST /metrics HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello", "HTTP/1.1 405 Method Not Allowed"),
    (b"DELETE / HTTP/1.1\r\n\r\n", "HTTP/1.1 405 Method Not Allowed"),
    (b"GET /Quorvane.cfg HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found"),
    (b"\x16\x03\x01\x00\xa5\x01\x00\x00\xa1\x03\x03" + bytes(range(256)), "HTTP/1.1 400 Bad Request"),
    (b"GET /metrics HTTP/1.1\r\nX-Pad: " + b"a" * 100000 + b"\r\n\r\n", ("HTTP/1.1 431 Request Header Fields Too Large", "")),
]
for data, want in cases:
    got = status(data)
    assert got in (want if isinstance(want, tuple) else (want,)), (data[:40], got)

# More connections than the endpoint takes, all idle: a scrape among them is answered within a
# second (the idlest make room), and every idle one is closed, the oldest at once and the rest when
# they have sent nothing for a while; none is left hanging.
idle = [socket.create_connection(("127.0.0.1", port), timeout=30) for _ in range(40)]
start = time.time()
page = urllib.request.urlopen("http://127.0.0.1:%d/metrics" % port, timeout=10).read()
assert b"quorvane_monitoring_passes_total" in page, page[:200]
assert time.time() - start < 1.0, "idle clients delayed a scrape by %.1f s" % (time.time() - start)
deadline = time.time() + 30
for s in idle:
    try:
        assert s.recv(1) == b"", "an idle connection got data"
    except ConnectionResetError:
        pass
    assert time.time() < deadline
    s.close()

# A client that trickles its request is cut off rather than holding a slot forever.
s = socket.create_connection(("127.0.0.1", port), timeout=30)
closed = False
try:
    for ch in b"GET /metrics HTTP/1.1\r\nX-Slow: " + b"x" * 100:
        s.send(bytes([ch]))
        time.sleep(0.2)
except OSError:
    closed = True
if not closed:
    try:
        closed = s.recv(1) == b""
    except OSError:
        closed = True
s.close()
assert closed, "a trickling client kept its connection"
PY

# Still serving, and still scraped.
scrape || fail "the endpoint stopped serving after the bad requests"
kill -0 "$FIRST" 2>/dev/null || fail "the program died"
before=$(grep '^quorvane_monitoring_passes_total ' "$WORK/page.txt" | cut -d' ' -f2)
passes_moved() { scrape && [ "$(grep '^quorvane_monitoring_passes_total ' "$WORK/page.txt" | cut -d' ' -f2)" -gt "$before" ]; }
wait_for 30 passes_moved || fail "the page no longer follows the polling passes"
query 'quorvane_gpu_temperature_celsius{job="quorvane"}[5s]' || fail "no recent samples in Prometheus"

wine "$QVW" post 273 1001 0 || fail "could not post the exit command"
wait_for 60 bash -c "! kill -0 $FIRST 2>/dev/null" || fail "the program did not exit"
FIRST=
curl -s --max-time 2 "http://127.0.0.1:$PORT/metrics" >/dev/null && fail "the endpoint outlived the program"
[ -s "$QUORVANE_MESSAGE_LOG" ] && fail "unexpected message boxes: $(cat "$QUORVANE_MESSAGE_LOG")"
echo "e2e metrics: ok"
cleanup
