#!/usr/bin/env bash
# The start-up update check against a real HTTP server on the loopback address, with the server's
# address set through a model database overlay as a user would: an offered newer version is
# announced in a message box (answered No, so no page opens), and with nothing newer the start is
# silent. Both starts fetch the text and record the check time.
#   update.sh <dist folder> <qv_window.exe> <qv_dialog.exe> <model database source>
set -uo pipefail
DIST=$1
QVW=$2
QVD=$3
DAT=$4
source "$(dirname "$0")/../../scripts/wine-env.sh"
[ -n "${DISPLAY:-}" ] || { echo "no display: skipped"; exit 77; }

WORK=$(mktemp -d /tmp/qv_e2e_update.XXXXXX)
PID= HTTP=
fail() { echo "FAIL: $*"; [ -f "$WORK/http.log" ] && { echo "--- server"; cat "$WORK/http.log"; }; cleanup; exit 1; }
cleanup() {
    stop_program
    [ -n "$HTTP" ] && kill "$HTTP" 2>/dev/null
    rm -rf "$WORK"
}
wait_for() {  # wait_for <seconds> <command...>
    local limit=$(( $1 * 10 )); shift
    for _ in $(seq "$limit"); do "$@" && return 0; sleep 0.1; done
    return 1
}
stop_program() {
    [ -n "$PID" ] || return 0
    wine "$QVW" post 273 1001 0 >/dev/null 2>&1
    wait_for 30 bash -c "! kill -0 $PID 2>/dev/null" || kill "$PID" 2>/dev/null
    wait "$PID" 2>/dev/null
    PID=
}
requests() { grep -c '"GET /update.txt ' "$WORK/http.log" 2>/dev/null; }
box_says() { wine "$QVD" text 2>/dev/null | tr -d '\r' | grep -qF "$1"; }
checked() { tr -d '\r' < "$INST/Profiles/Quorvane.cfg" 2>/dev/null | grep -Eq '^LastUpdateCheck=[0-9A-F]{8}h$'; }

mkdir -p "$WORK/srv"
python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$WORK/srv" > "$WORK/http.log" 2>&1 &
HTTP=$!
port() { grep -o 'port [0-9]*' "$WORK/http.log" | grep -o '[0-9]*$'; }
wait_for 20 port >/dev/null || fail "the HTTP server did not start"
URL="http://127.0.0.1:$(port)/update.txt"

INST="$WORK/Quorvane"
cp -r "$DIST" "$INST"
rm -rf "$INST/Profiles"
# An overlay's "Global" replaces the database's whole, so it repeats every key of it.
{ printf ';OEM\r\n'; tr -d '\r' < "$DAT" | awk '/^\[/{g = ($0 == "[Global]")} g' |
    sed "s#^UpdateURL=.*#UpdateURL=$URL#" | sed 's/$/\r/'; } > "$INST/Quorvane.oem"
grep -q "^UpdateURL=$URL" "$INST/Quorvane.oem" || fail "no UpdateURL in the overlay's Global section"
VERSION=$(tr -d '\r' < "$INST/Quorvane.oem" | sed -n 's/^ProductVersion=//p')
[ -n "$VERSION" ] || fail "no installed version in the model database"
IFS=. read -r MAJOR MINOR BUILD <<< "$VERSION"
NEWER="$MAJOR.$(( MINOR + 1 )).0"

start() {  # start <update text>
    printf '%s' "$1" > "$WORK/srv/update.txt"
    mkdir -p "$INST/Profiles"
    printf '[Settings]\r\nUpdateCheckingPeriod=1\r\n' > "$INST/Profiles/Quorvane.cfg"
    BEFORE=$(requests)
    (cd "$INST" && exec wine Quorvane.exe >/dev/null 2>&1) &
    PID=$!
}

# A newer version on the server: the user is told which, and answering No closes the question.
start $'[Update]\r\nProductVersion='"$NEWER"$'\r\nProductURL=https://quorvane.org/download/\r\n'
wait_for 60 box_says "v$NEWER" || fail "no message box announcing v$NEWER (box: '$(wine "$QVD" text 2>/dev/null)')"
wine "$QVD" text | tr -d '\r'
[ "$(requests)" -gt "$BEFORE" ] || fail "the update text was not fetched from the server"
wine "$QVD" press 7 || fail "the question has no No button"
wait_for 20 checked || fail "the check time was not recorded after the answer"
wait_for 20 bash -c "! '$(command -v wine)' '$QVD' text >/dev/null 2>&1" || fail "the question stayed open after No"
wine "$QVW" visible || fail "the main window is not shown after the question"
stop_program

# Only the installed version on the server: the start-up check fetches it and says nothing.
start $'[Update]\r\nProductVersion='"$VERSION"$'\r\nProductURL=https://quorvane.org/download/\r\n'
wait_for 60 checked || fail "the start-up check did not run with nothing newer"
[ "$(requests)" -gt "$BEFORE" ] || fail "the update text was not fetched from the server"
wait_for 30 wine "$QVW" visible || fail "the main window did not come up"
wine "$QVD" text >/dev/null 2>&1 && fail "a message box appeared with no update: '$(wine "$QVD" text)'"
stop_program

echo "e2e update: ok"
cleanup
