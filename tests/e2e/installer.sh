#!/usr/bin/env bash
# The setup program under Wine, as a user would run it silently: it installs into Program Files
# with the Start menu shortcut, the uninstall entry, the ".hml" association and, unless
# /NOAUTOSTART is given, the start with Windows (the program's "Run" value and "StartWithWindows"
# in its settings; without it, neither an earlier entry nor the setting says so); the installed
# program starts and exits; the uninstaller removes what was installed and keeps the profiles,
# unless asked to remove them. The portable zip holds the installation folder without user data.
#   installer.sh <package folder> <version> <qv_window.exe>
set -uo pipefail
PKG=$1
VERSION=$2
QVW=$3
source "$(dirname "$0")/../../scripts/wine-env.sh"

SETUP="$PKG/Quorvane-$VERSION-Setup.exe"
ZIP="$PKG/Quorvane-$VERSION-Portable.zip"
DIR="$WINEPREFIX/drive_c/Program Files/Quorvane"
MENU="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quorvane"
UNINSTALL_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvane'
RUN_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Run'
PROG=

fail() { echo "FAIL: $*"; cleanup; exit 1; }
cleanup() {
    [ -n "$PROG" ] && kill "$PROG" 2>/dev/null
    [ -f "$DIR/Uninstall.exe" ] && wine "$DIR/Uninstall.exe" /S /REMOVEPROFILES >/dev/null 2>&1
    wait_for 30 test ! -e "$DIR/Uninstall.exe"
    rm -rf "$DIR" "$MENU"
}
wait_for() {  # wait_for <seconds> <command...>
    local limit=$(( $1 * 10 )); shift
    for _ in $(seq "$limit"); do "$@" && return 0; sleep 0.1; done
    return 1
}
reg_has() { wine reg query "$@" >/dev/null 2>&1; }
installed() { [ -f "$DIR/Quorvane.exe" ] && [ -f "$DIR/Uninstall.exe" ] && reg_has "$UNINSTALL_KEY"; }
uninstalled() { [ ! -e "$DIR/Uninstall.exe" ] && ! reg_has "$UNINSTALL_KEY"; }

[ -f "$SETUP" ] || fail "no $SETUP"
[ -f "$ZIP" ] || fail "no $ZIP"

# The zip: the whole folder, nothing a run leaves behind.
list=$(unzip -Z1 "$ZIP") || fail "unreadable zip"
for f in Quorvane/Quorvane.exe Quorvane/Tamblin.dll Quorvane/Quorvane.dat Quorvane/Quorvane.cfg \
         Quorvane/Localization/German/Language.lng; do
    grep -qx "$f" <<<"$list" || fail "the zip lacks $f"
done
grep -Eiq '(^|/)(Profiles|Backup)/|\.dibcache$' <<<"$list" && fail "the zip holds user data"

# A leftover of an earlier run would hide what this one installs.
if [ -e "$DIR" ] || [ -e "$MENU" ]; then cleanup; fi

install() {
    # The setup program returns when done; polled all the same, with a limit.
    timeout 120 wine "$SETUP" /S "$@" >/dev/null 2>&1 || fail "the setup program failed"
    wait_for 60 installed || fail "nothing installed in Program Files"
}
# The autostart entry, as the program writes it, or nothing.
run_value() { wine reg query "$RUN_KEY" /v Quorvane 2>/dev/null | tr -d '\r' | sed -n 's/^ *Quorvane *REG_SZ *//p'; }
start_with_windows() {
    tr -d '\r' < "$DIR/Profiles/Quorvane.cfg" 2>/dev/null |
        awk '/^\[/ {in_s = ($0 == "[Settings]")} in_s && /^StartWithWindows=/ {print substr($0, 18)}'
}
install
[ "$(run_value)" = '"C:\Program Files\Quorvane\Quorvane.exe" /s' ] ||
    fail "the default install did not register the start with Windows: '$(run_value)'"
[ "$(start_with_windows)" = 1 ] || fail "the default install did not set StartWithWindows: '$(start_with_windows)'"
dist_files=$(cd "$PKG/package/Quorvane" && find . -type f | sort)
while read -r f; do
    cmp -s "$PKG/package/Quorvane/$f" "$DIR/$f" || fail "installed $f differs from the package"
done <<<"$dist_files"
[ -f "$MENU/Quorvane.lnk" ] || fail "no Start menu shortcut"
for v in DisplayName DisplayVersion UninstallString Publisher; do
    reg_has "$UNINSTALL_KEY" /v "$v" || fail "the uninstall entry lacks $v"
done
wine reg query "$UNINSTALL_KEY" /v DisplayVersion 2>/dev/null | tr -d '\r' | grep -q "$VERSION\$" \
    || fail "the uninstall entry shows another version"
wine reg query 'HKCR\.hml' /ve 2>/dev/null | grep -q 'Sorvic.HardwareMonitoringLog' || fail "no .hml association"
wine reg query 'HKCR\Sorvic.HardwareMonitoringLog\Shell\open\command' /ve 2>/dev/null | grep -qi 'Program Files\\Quorvane\\Quorvane.exe' \
    || fail "the .hml association does not open the installed program"

# The installed program starts, shows its window and exits through the exit command, leaving
# its settings (in Profiles) and its bitmap cache behind.
wine "$QVW" find && fail "a window titled 'Quorvane ' exists before the installed program starts"
wine "$DIR/Quorvane.exe" >/dev/null 2>&1 &
PROG=$!
wait_for 30 wine "$QVW" visible || fail "the installed program showed no window"
wine "$QVW" post 273 1001 0 || fail "could not post the exit command"
wait_for 30 bash -c "! kill -0 $PROG 2>/dev/null" || fail "the installed program did not exit"
wait "$PROG" || fail "the installed program exited with an error"
PROG=
[ -f "$DIR/Profiles/Quorvane.cfg" ] || fail "the program saved no settings in Profiles"
[ -f "$DIR/mainwnd.dibcache" ] || fail "the program wrote no bitmap cache on exit"

# Uninstall: the uninstaller re-launches itself from the temporary folder and returns at once,
# so its end is polled.
wine "$DIR/Uninstall.exe" /S >/dev/null 2>&1
wait_for 60 uninstalled || fail "the uninstaller did not finish"
# The user's profiles stay (the settings and each card's profile file); nothing else does.
left=$(cd "$DIR" && find . -type f | sort)
[ -n "$(grep -x './Profiles/Quorvane.cfg' <<<"$left")" ] || fail "the uninstaller removed the user's settings"
stray=$(grep -v '^\./Profiles/[^/]*\.cfg$' <<<"$left")
[ -z "$stray" ] || fail "after uninstall left: $stray"
[ -e "$MENU" ] && fail "the Start menu folder is left"
reg_has 'HKCR\.hml' && fail "the .hml association is left"
reg_has 'HKLM\Software\Olvex\Quorvane' && fail "the program's registry key is left"
[ -z "$(run_value)" ] || fail "the uninstaller left the autostart entry: $(run_value)"

# Without the start with Windows: an entry left by an earlier installation goes, and the kept
# settings say the option is off.
wine reg add "$RUN_KEY" /v Quorvane /t REG_SZ /d '"C:\Old\Quorvane.exe" /s' /f >/dev/null 2>&1
[ -n "$(run_value)" ] || fail "could not plant an earlier autostart entry"
install /NOAUTOSTART
[ -f "$DIR/Profiles/Quorvane.cfg" ] || fail "a reinstall lost the kept profiles"
[ -z "$(run_value)" ] || fail "/NOAUTOSTART left an autostart entry: $(run_value)"
[ "$(start_with_windows)" = 0 ] || fail "/NOAUTOSTART did not clear StartWithWindows: '$(start_with_windows)'"

# Asked to, the uninstaller removes the profiles as well, and with them the folder.
wine "$DIR/Uninstall.exe" /S /REMOVEPROFILES >/dev/null 2>&1
wait_for 60 uninstalled || fail "the uninstaller did not finish"
wait_for 10 test ! -e "$DIR" || fail "/REMOVEPROFILES left $(cd "$DIR" && find . | tr '\n' ' ')"
echo "installer: install, start, exit, uninstall and profile removal passed"
