#!/usr/bin/env bash
# Builds the libFuzzer targets (the `fuzz` preset: clang with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each one for SECONDS (default 60), all at once, starting
# from its seed corpus in fuzz/corpus/. New inputs go to build/fuzz/corpus/, crashes to
# build/fuzz/artifacts/. Prints each target's executions per second and coverage; fails when
# any target found a crash, a leak or a sanitizer report.
#   bash scripts/fuzz.sh            # 60 s each, as CI runs it
#   bash scripts/fuzz.sh 3600       # an hour each
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
targets=(template table input_script store template_cache nav_cache)

bash scripts/setup.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

out=build/fuzz
mkdir -p "$out/artifacts" "$out/logs"
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$out/corpus/$t"
  "$out/fuzz/${t}_fuzzer" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$out/artifacts/${t}-" "$out/corpus/$t" "fuzz/corpus/$t" \
    >"$out/logs/$t.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$out/logs/$t.log" | tail -1 || true)
    echo "fuzz $t: ${done_line:-finished}"
  else
    failed=1
    echo "fuzz $t: FAILED (see $out/logs/$t.log; the input is in $out/artifacts/)"
    grep -E 'ERROR|SUMMARY|Test unit written' "$out/logs/$t.log" | head -5 || true
  fi
done
exit $failed
