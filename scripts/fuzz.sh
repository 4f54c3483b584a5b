#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number of seconds
# (default 10). New inputs go to build/fuzz-corpus/, the seeds in fuzz/corpus/ stay as they are.
#   scripts/fuzz.sh 3600    # a longer run, one hour per target
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-10}"

cmake -S . -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVARN_FUZZ=ON -DVARN_BUILD_GUI=OFF -DVARN_BUILD_TESTS=OFF -DVARN_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build/fuzz -j"$(nproc)"

for target in catalogue set_file; do
  work="build/fuzz-corpus/$target"
  mkdir -p "$work"
  echo "fuzzing $target for ${seconds}s"
  build/fuzz/fuzz/${target}_fuzz -max_total_time="$seconds" -max_len=65536 -print_final_stats=0 \
    -artifact_prefix="build/fuzz-corpus/$target-" "$work" "fuzz/corpus/$target" 2>&1 | tail -n 2
done
