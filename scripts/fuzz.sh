#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number of seconds
# (default 10). New inputs go to build/fuzz-corpus/, the seeds in fuzz/corpus/ stay as they are.
# A finding fails the run: the input's path and the fuzzer's whole report are shown.
#   scripts/fuzz.sh 3600    # a longer run, one hour per target
# VARN_FUZZ_BUILD and VARN_FUZZ_CORPUS choose other folders for the build and the new inputs.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-10}"
build="${VARN_FUZZ_BUILD:-build/fuzz}"
corpus="${VARN_FUZZ_CORPUS:-build/fuzz-corpus}"

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVARN_FUZZ=ON -DVARN_BUILD_GUI=OFF -DVARN_BUILD_TESTS=OFF -DVARN_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"

findings=0
for target in catalogue set_file search_file; do
  work="$corpus/$target"
  log="$corpus/$target.log"
  mkdir -p "$work"
  echo "fuzzing $target for ${seconds}s"
  status=0
  "$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -max_len=65536 -print_final_stats=0 \
    -artifact_prefix="$corpus/$target-" "$work" "fuzz/corpus/$target" >"$log" 2>&1 || status=$?
  if [ "$status" -eq 0 ]; then
    tail -n 2 "$log"
    continue
  fi
  findings=$((findings + 1))
  echo "FINDING: the $target fuzzer stopped with status $status." >&2
  input="$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)"
  echo "Input: ${input:-(none written; see the report)}" >&2
  echo "Report (whole log in $log):" >&2
  # From the first line of the sanitizer's or libFuzzer's report on, without the progress lines before it.
  first="$(grep -n -m1 -E '^==[0-9]+==|runtime error:|^INFO: a leak|deadly signal|^ALARM|out-of-memory' "$log" | cut -d: -f1 || true)"
  tail -n +"${first:-1}" "$log" >&2
done

if [ "$findings" -gt 0 ]; then
  echo "fuzz.sh: $findings target(s) found an input that breaks them." >&2
  exit 1
fi
