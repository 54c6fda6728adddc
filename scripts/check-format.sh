#!/usr/bin/env bash
# Fails when a C++ file differs from what clang-format (the root .clang-format) makes of it.
# Checks the files changed against main and in the work tree when there are such changes, else
# every file, so a clean checkout is checked whole. `scripts/check-format.sh --fix` formats them.
set -uo pipefail
cd "$(dirname "$0")/.."
fix=0
[ "${1:-}" = "--fix" ] && fix=1
dirs=(foundation libs sdk settings modeldb tuning update control monitoring osd server hotkeys curves metrics ui app tools tests fuzz bench)
existing=()
for d in "${dirs[@]}"; do [ -d "$d" ] && existing+=("$d"); done
changed=()
if git rev-parse --verify -q main >/dev/null 2>&1; then
  base=$(git merge-base HEAD main 2>/dev/null || echo "")
  if [ -n "$base" ] && [ "$(git rev-parse HEAD)" != "$(git rev-parse main)" ]; then
    mapfile -t changed < <(git diff --name-only --diff-filter=d "$base" -- "${existing[@]}")
  fi
  mapfile -t -O "${#changed[@]}" changed < <(git diff --name-only --diff-filter=d HEAD -- "${existing[@]}")
fi
if [ ${#changed[@]} -gt 0 ]; then
  mapfile -t files < <(printf '%s\n' "${changed[@]}" | grep -E '\.(h|cpp)$' | sort -u)
else
  mapfile -t files < <(git ls-files "${existing[@]}" | grep -E '\.(h|cpp)$')
fi
[ ${#files[@]} -eq 0 ] && { echo "format: nothing to check"; exit 0; }
if [ $fix = 1 ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
bad=0
for f in "${files[@]}"; do
  [ -f "$f" ] || continue
  if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then
    echo "format: $f differs from clang-format (scripts/check-format.sh --fix)"
    bad=$((bad + 1))
  fi
done
echo "format: ${#files[@]} file(s) checked, $bad to format"
[ $bad -eq 0 ]
