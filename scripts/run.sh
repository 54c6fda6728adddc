#!/usr/bin/env bash
# The run command: installs what is missing, builds the Windows product and starts
# dist/Quorvane/Quorvane.exe under Wine on the emulated GPUs. Arguments go to the program
# (for example: scripts/run.sh /profile1). Uses the current X display, or a virtual one (Xvfb)
# when there is none; then a screenshot is refreshed every few seconds.
#   QV_SCREENSHOT   screenshot file on a virtual display (default build/screenshot.png)
#   QV_JOBS         parallel build jobs (default 2)
#   QV_NO_KVOX=1    do not start the statistics server simulator (KVOX.exe) beside the program
#   QV_PATTERN_LOAD=1  the emulated cards follow their load patterns, not the simulated game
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
KVOX=""
trap '[ -n "$PROGRAM" ] && kill "$PROGRAM" 2>/dev/null; [ -n "$KVOX" ] && kill "$KVOX" 2>/dev/null; qv_display_stop' EXIT
trap 'exit 130' INT TERM
qv_wine_start

# The statistics server simulator beside the main window, recorded as the installed server so
# that the program publishes its OSD to it and finds its hook library (QV_NO_KVOX=1: without).
# Until the settings pages exist, a first run picks a few sources for the OSD
# (scripts/demo/osd-sources.cfg appended to the user settings when none is chosen yet).
if [ -z "${QV_NO_KVOX:-}" ] && [ -f build/win/bin/KVOX.exe ]; then
    USER_CFG="$QV_ROOT/dist/Quorvane/Profiles/Quorvane.cfg"
    mkdir -p "$(dirname "$USER_CFG")"
    if ! grep -qs "ShowInOSD=1" "$USER_CFG"; then
        cat scripts/demo/osd-sources.cfg >>"$USER_CFG"
    fi
    wine build/win/bin/KVOX.exe --install >/dev/null 2>&1 || true
    # The emulated cards work while the game runs and idle in its pauses, instead of following
    # their fixed load patterns (QV_PATTERN_LOAD=1 keeps the patterns).
    if [ -z "${QV_PATTERN_LOAD:-}" ]; then
        for emu in dist/Quorvane/NVAPIEmulator.cfg dist/Quorvane/ATIADLEmulator.cfg; do
            [ -f "$emu" ] && ! grep -q '^LoadFrom3DApplication=' "$emu" &&
                sed -i 's/^\(LoadPatternStep=.*\)$/\1\nLoadFrom3DApplication=92/' "$emu"
        done
    fi
    # One game that runs a minute, pauses 20 s and runs again: frame rates and the automatic
    # 2D/3D profiles ("Profile2D"/"Profile3D") have something to follow.
    wine build/win/bin/KVOX.exe --app 'C:\Games\Demo\demo.exe' --api 7 --fps 90 --run 60 --pause 20 >/dev/null 2>&1 &
    KVOX=$!
fi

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
