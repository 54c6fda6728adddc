#!/usr/bin/env bash
# The run command: installs what is missing, builds the Windows product and starts
# dist/Quorvane/Quorvane.exe under Wine on the emulated GPUs. Arguments go to the program
# (for example: scripts/run.sh /profile1). Uses the current X display, or a virtual one (Xvfb)
# when there is none; then a screenshot is refreshed every few seconds.
#   QV_SCREENSHOT   screenshot file on a virtual display (default build/screenshot.png)
#   QV_JOBS         parallel build jobs (default 2)
set -euo pipefail
QV_ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$QV_ROOT"

bash scripts/setup.sh
mkdir -p build
cmake --preset win >build/run-configure.log 2>&1 || { cat build/run-configure.log; exit 1; }
# The whole preset: the installation folder's data (skin, model database, emulator files) are
# build targets of their own.
cmake --build --preset win -j "${QV_JOBS:-2}"

source scripts/wine-env.sh
PROGRAM=""
qv_display_start
trap '[ -n "$PROGRAM" ] && kill "$PROGRAM" 2>/dev/null; qv_display_stop' EXIT
trap 'exit 130' INT TERM
qv_wine_start

SHOT="${QV_SCREENSHOT:-$QV_ROOT/build/screenshot.png}"
if [ -n "${QV_XVFB_PID:-}" ]; then
    echo "run: no display found; Quorvane runs on the virtual display $DISPLAY."
    echo "run: screenshot every 5 s: $SHOT  (or: DISPLAY=$DISPLAY import -window root shot.png)"
fi

echo "run: starting dist/Quorvane/Quorvane.exe $*"
wine "$QV_ROOT/dist/Quorvane/Quorvane.exe" "$@" &
PROGRAM=$!
if [ -n "${QV_XVFB_PID:-}" ]; then
    (while kill -0 "$PROGRAM" 2>/dev/null; do
        sleep 5
        import -window root "$SHOT" 2>/dev/null || true
    done) &
fi
wait "$PROGRAM"
