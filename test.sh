#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through CTest: under
# AddressSanitizer and UndefinedBehaviorSanitizer, then a short run of each fuzzer, and last the
# normal build, whose CTest summary closes the output.
set -euo pipefail
cd "$(dirname "$0")"
jobs="$(nproc)"
export QT_QPA_PLATFORM=offscreen

scripts/install-deps.sh
# A compiler cache, where one is installed, serves a build folder made anew; it is not one of the
# packages installed here.
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi

cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DVARN_SANITIZE=ON -DVARN_BUILD_BENCHMARKS=OFF "${launcher[@]}" >/dev/null
cmake --build build/sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/sanitize --output-on-failure -j"$jobs"

scripts/fuzz.sh 10

cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build build/test -j"$jobs"
ctest --test-dir build/test --output-on-failure -j"$jobs"
