# Sourced by the scripts that run Windows programs: one Wine prefix inside the build tree,
# quiet, and no prompts to download runtimes.
QV_ROOT="${QV_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
export WINEPREFIX="${WINEPREFIX:-$QV_ROOT/build/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export WINEARCH=win64

# Creates the prefix on first use and keeps one wineserver alive, so that every process start
# afterwards costs milliseconds.
qv_wine_start() {
  mkdir -p "$WINEPREFIX"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "wine: creating prefix $WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || true
    # Set-up goes on in the background after wineboot returns; services used before it ends
    # (the Task Scheduler among them) fail to connect.
    wineserver -w >/dev/null 2>&1 || true
  fi
  wineserver -p >/dev/null 2>&1 || true
  # Bring up the prefix's services now: started later by a test, they would inherit the test
  # runner's output pipes and keep it waiting until its timeout.
  wine cmd /c exit >/dev/null 2>&1 </dev/null || true
  qv_wine_window_manager
}

# On a virtual display no window manager runs. Wine, told that windows are managed, waits two
# seconds for a withdrawal that nobody performs every time a visible window is hidden or
# destroyed; told the truth, it hides and destroys at once. A desktop with a window manager (one
# that announces itself on the root window) keeps Wine's default.
qv_wine_window_manager() {
  local managed=N
  if [ -z "${DISPLAY:-}" ] || xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    managed=Y
  fi
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d "$managed" /f >/dev/null 2>&1 </dev/null || true
}

qv_wine_stop() {
  wineserver -k >/dev/null 2>&1 || true
}

# Starts a virtual display when there is none. Sets QV_XVFB_PID when it started one.
qv_display_start() {
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    return 0
  fi
  local n pid
  for n in $(seq 90 399); do
    # A lock left by a server that is gone (killed, crashed) does not hold the number.
    if [ -e "/tmp/.X$n-lock" ]; then
      pid=$(tr -dc 0-9 <"/tmp/.X$n-lock" 2>/dev/null)
      if [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null; then
        rm -f "/tmp/.X$n-lock" "/tmp/.X11-unix/X$n"
      fi
    fi
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
    QV_XVFB_PID=$!
    export DISPLAY=":$n"
    for _ in $(seq 50); do
      xdpyinfo >/dev/null 2>&1 && return 0
      # Another run took the number first: try the next one.
      kill -0 "$QV_XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
    kill "$QV_XVFB_PID" 2>/dev/null
    wait "$QV_XVFB_PID" 2>/dev/null
    unset QV_XVFB_PID DISPLAY
  done
  echo "display: no free display number" >&2
  return 1
}

qv_display_stop() {
  if [ -n "${QV_XVFB_PID:-}" ]; then
    kill "$QV_XVFB_PID" 2>/dev/null || true
    wait "$QV_XVFB_PID" 2>/dev/null || true
    unset QV_XVFB_PID
  fi
}
