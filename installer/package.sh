#!/usr/bin/env bash
# Builds the setup program and the portable zip from the assembled installation folder.
#   package.sh <dist folder> <output folder> <version> <icon>
# What a run left in the folder (profiles, backups, caches, dumps) is not shipped.
set -euo pipefail
DIST=$1
OUT=$2
VERSION=$3
ICON=$4
HERE="$(cd "$(dirname "$0")" && pwd)"

command -v makensis >/dev/null || { echo "package: makensis not found (Debian package nsis)" >&2; exit 1; }
[ -f "$DIST/Quorvane.exe" ] || { echo "package: $DIST has no Quorvane.exe" >&2; exit 1; }

WORK="$OUT/package"
STAGE="$WORK/Quorvane"
rm -rf "$WORK"
mkdir -p "$STAGE"
cp -r "$DIST/." "$STAGE/"
rm -rf "$STAGE/Profiles" "$STAGE/Backup"
find "$STAGE" \( -iname '*.dibcache' -o -iname 'i2cdump.txt' -o -iname '*.user' \) -delete

# The installer installs exactly the staged files, and the uninstaller removes exactly those.
win() { sed 's#/#\\#g' <<<"$1"; }
{
  ( cd "$STAGE" && find . -type d | sort ) | while read -r d; do
    rel=${d#.}; rel=${rel#/}
    echo "SetOutPath \"\$INSTDIR$( [ -n "$rel" ] && echo "\\$(win "$rel")")\""
    ( cd "$STAGE/$d" && find . -maxdepth 1 -type f | sort ) | while read -r f; do
      echo "File \"$STAGE/${rel:+$rel/}${f#./}\""
    done
  done
  echo "SetOutPath \"\$INSTDIR\""
} >"$WORK/installed.nsh"
( cd "$STAGE" && find . -type f | sort ) | while read -r f; do
  echo "Delete \"\$INSTDIR\\$(win "${f#./}")\""
done >"$WORK/uninstalled.nsh"
( cd "$STAGE" && find . -mindepth 1 -type d | sort -r ) | while read -r d; do
  echo "RMDir \"\$INSTDIR\\$(win "${d#./}")\""
done >"$WORK/uninstalled_dirs.nsh"

SETUP="$OUT/Quorvane-$VERSION-Setup.exe"
ZIP="$OUT/Quorvane-$VERSION-Portable.zip"
makensis -V2 -INPUTCHARSET UTF8 "-X!addincludedir $WORK" -DVERSION="$VERSION" -DICON="$ICON" -DOUTFILE="$SETUP" \
  "$HERE/Quorvane.nsi"
rm -f "$ZIP"
( cd "$WORK" && zip -qr -X "$ZIP" Quorvane )
echo "package: $SETUP"
echo "package: $ZIP"
