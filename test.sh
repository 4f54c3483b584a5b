#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through CTest: under
# AddressSanitizer and UndefinedBehaviorSanitizer, then a short run of each fuzzer, and last the
# normal build, whose CTest summary closes the output.
set -euo pipefail
cd "$(dirname "$0")"
jobs="$(nproc)"
export QT_QPA_PLATFORM=offscreen

scripts/install-deps.sh

cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DVARN_SANITIZE=ON -DVARN_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build/sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/sanitize --output-on-failure -j"$jobs"

scripts/fuzz.sh 10

cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/test -j"$jobs"
ctest --test-dir build/test --output-on-failure -j"$jobs"
