#!/usr/bin/env bash
# Long fuzzing: every target (or the ones named) for a given time each, at the lowest priority,
# growing a working corpus under build/fuzz/corpus and then merging it, minimised, into the kept
# corpus under fuzz/corpus/<target> (commit that). Prints each target's executions and findings;
# a finding leaves a crash-* file in build/fuzz and fails the run. Each run adds a line to
# fuzz/executions.tsv (commit it with the corpus), so the depth reached over many runs adds up.
#   scripts/fuzz-long.sh SECONDS [target ...]      e.g. scripts/fuzz-long.sh 3600 formula skin
#   QV_FUZZ_SEED   libFuzzer seed (default: a new one each run)
#   QV_FUZZ_RUNS   stop a target after this many executions if that comes before the time
#   QV_FUZZ_TIMEOUT  seconds one input may take (default 60: at the lowest priority on a busy
#                  machine a run can wait several seconds for a core)
set -uo pipefail
QV_ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$QV_ROOT"
seconds=${1:?usage: fuzz-long.sh SECONDS [target ...]}
shift

cmake --preset fuzz >/dev/null && nice -n 19 cmake --build --preset fuzz -j2 >/dev/null || {
  echo "fuzz build failed"
  exit 1
}

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for t in build/fuzz/bin/fuzz_*; do targets+=("$(basename "${t#build/fuzz/bin/fuzz_}")"); done
fi

failed=0
for name in "${targets[@]}"; do
  bin="build/fuzz/bin/fuzz_$name"
  [ -x "$bin" ] || { echo "$name: no such target"; failed=1; continue; }
  kept="fuzz/corpus/$name"
  work="build/fuzz/corpus/$name"
  mkdir -p "$kept" "$work"
  log="build/fuzz/long-$name.log"
  seed=()
  [ -n "${QV_FUZZ_SEED:-}" ] && seed=(-seed="$QV_FUZZ_SEED")
  [ -n "${QV_FUZZ_RUNS:-}" ] && seed+=(-runs="$QV_FUZZ_RUNS")
  began=$(date +%s)
  nice -n 19 "$bin" -max_total_time="$seconds" -timeout="${QV_FUZZ_TIMEOUT:-60}" -rss_limit_mb=2048 -print_final_stats=1 \
    "${seed[@]}" \
    -artifact_prefix="build/fuzz/crash-$name-" "$work" "$kept" >"$log" 2>&1
  rc=$?
  took=$(($(date +%s) - began))
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | awk '{s += $2} END {print s + 0}')
  # Minimise: keep the smallest set of inputs that covers what the working corpus covers.
  merged=$(mktemp -d)
  nice -n 19 "$bin" -merge=1 -timeout=10 -rss_limit_mb=2048 "$merged" "$kept" "$work" >>"$log" 2>&1
  if [ -n "$(ls -A "$merged")" ]; then
    rm -rf "$kept"
    mv "$merged" "$kept"
    chmod 755 "$kept"
  else
    rm -rf "$merged"
  fi
  result=clean
  [ $rc -eq 0 ] || result="finding"
  printf '%s\t%s\t%s\t%s\t%s\n' "$(date -u +%F)" "$name" "$runs" "$took" "$result" >>fuzz/executions.tsv
  if [ $rc -eq 0 ]; then
    echo "$name: clean, $runs executions in ${took} s, $(ls "$kept" | wc -l) inputs kept"
  else
    echo "$name: FINDING (exit $rc), $runs executions; see $log"
    failed=1
  fi
done
exit $failed
