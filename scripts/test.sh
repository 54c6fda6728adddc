#!/usr/bin/env bash
# The test command: installs what is missing, builds every preset, runs every test, the fuzz
# targets (briefly) and the benchmarks (as a smoke run), and prints one summary.
#   QV_FUZZ_SECONDS  seconds per fuzz target (default 15)
#   QV_FUZZ_SEED     libFuzzer seed (default 1: a run explores the same inputs every time, so CI
#                    is repeatable; set another to explore further)
#   QV_SKIP_FUZZ=1, QV_SKIP_BENCH=1  leave those stages out (local iteration only)
set -uo pipefail
QV_ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$QV_ROOT"
source scripts/wine-env.sh

bash scripts/setup.sh || { echo "setup failed"; exit 1; }

JOBS="${QV_JOBS:-$(nproc)}"
failures=()
stage() { echo; echo "=== $*"; }

build() {
  local preset=$1
  stage "build $preset"
  cmake --preset "$preset" >"build-$preset.log" 2>&1 || { cat "build-$preset.log"; return 1; }
  cmake --build --preset "$preset" -j "$JOBS" 2>&1 | tail -n 40
  return "${PIPESTATUS[0]}"
}
mkdir -p build
trap 'qv_wine_stop; qv_display_stop; rm -f build-*.log' EXIT

build host || failures+=("build host")
build win || failures+=("build win")

for preset in host win; do
  rm -rf "build/$preset/test-results"
  mkdir -p "build/$preset/test-results"
done

if [[ ! " ${failures[*]} " =~ "build host" ]]; then
  stage "tests host (AddressSanitizer, UndefinedBehaviorSanitizer)"
  ctest --preset host -j "$JOBS" || failures+=("tests host")
fi

if [[ ! " ${failures[*]} " =~ "build win" ]]; then
  stage "tests win (Wine)"
  qv_display_start || failures+=("display")
  qv_wine_start
  ctest --preset win -j "$JOBS" || failures+=("tests win")
fi

if [ "${QV_SKIP_FUZZ:-0}" != 1 ] && [ -f fuzz/CMakeLists.txt ]; then
  if build fuzz; then
    stage "fuzz (${QV_FUZZ_SECONDS:-15} s per target)"
    for t in build/fuzz/bin/fuzz_*; do
      [ -x "$t" ] || continue
      name=$(basename "$t")
      corpus="fuzz/corpus/${name#fuzz_}"
      work="build/fuzz/corpus/${name#fuzz_}"
      mkdir -p "$work"
      seeds=()
      [ -d "$corpus" ] && seeds=("$corpus")
      # Known inputs first (regressions), then a bounded exploration.
      if "$t" -max_total_time="${QV_FUZZ_SECONDS:-15}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -seed="${QV_FUZZ_SEED:-1}" \
          -artifact_prefix="build/fuzz/crash-$name-" "$work" "${seeds[@]}" >"build/fuzz/$name.log" 2>&1; then
        echo "$name: clean ($(grep -o 'stat::number_of_executed_units: [0-9]*' "build/fuzz/$name.log" | awk '{print $2}') runs)"
        grep -q 'stat::number_of_executed_units' "build/fuzz/$name.log" || \
          tail -n 2 "build/fuzz/$name.log"
      else
        echo "$name: FAILED"; tail -n 40 "build/fuzz/$name.log"
        failures+=("fuzz $name")
      fi
    done
  else
    failures+=("build fuzz")
  fi
fi

if [ "${QV_SKIP_BENCH:-0}" != 1 ] && [ -f bench/CMakeLists.txt ]; then
  if build bench; then
    stage "benchmarks (smoke run)"
    for b in build/bench/bin/bench_*; do
      [ -x "$b" ] || continue
      "$b" --benchmark_min_time=0.01 >"build/bench/$(basename "$b").log" 2>&1 \
        && echo "$(basename "$b"): ran" \
        || { echo "$(basename "$b"): FAILED"; tail -n 20 "build/bench/$(basename "$b").log"; failures+=("bench $(basename "$b")"); }
    done
  else
    failures+=("build bench")
  fi
  # Whole-process start and exit figures under Wine (a few seconds); reported, not judged.
  if [[ ! " ${failures[*]} " =~ "build win" ]] && [ -f build/win/bin/qv_start_exit.exe ]; then
    stage "start and exit (bench/startexit.sh)"
    QV_KEEP_WINE=1 bash bench/startexit.sh 3 >build/win/startexit.log 2>&1 \
      && tail -n 1 build/win/startexit.log \
      || { echo "startexit: FAILED"; tail -n 20 build/win/startexit.log; failures+=("bench startexit"); }
  fi
fi

# Sum the GoogleTest reports of both builds.
passed=0; failed=0; skipped=0
for preset in host win; do
  p=0; f=0; s=0
  for x in build/$preset/test-results/*.xml; do
    [ -f "$x" ] || continue
    line=$(grep -m1 '<testsuites ' "$x")
    t=$(sed -E 's/.* tests="([0-9]+)".*/\1/' <<<"$line")
    fl=$(sed -E 's/.* failures="([0-9]+)".*/\1/' <<<"$line")
    sk=$(sed -E 's/.* disabled="([0-9]+)".*/\1/' <<<"$line")
    sk2=$(grep -c '<skipped' "$x")
    p=$((p + t - fl - sk2)); f=$((f + fl)); s=$((s + sk + sk2))
  done
  echo "$preset: $p passed, $f failed, $s skipped"
  passed=$((passed + p)); failed=$((failed + f)); skipped=$((skipped + s))
done

stage "summary"
if [ "$passed" -eq 0 ]; then
  failures+=("no test ran")
fi
if [ ${#failures[@]} -gt 0 ]; then
  echo "FAILED: ${failures[*]}"
  [ "$failed" -eq 0 ] && failed=1
fi
echo "$passed passed, $failed failed, $skipped skipped"
[ ${#failures[@]} -eq 0 ]
