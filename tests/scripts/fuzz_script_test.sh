#!/usr/bin/env bash
# scripts/fuzz.sh with stand-ins for the build and the fuzzers: a clean run passes quietly, a
# finding fails the run and shows the input's path and the whole report, however long.
set -uo pipefail
root="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/bin" "$scratch/build/fuzz"
printf '#!/bin/sh\nexit 0\n' >"$scratch/bin/cmake"
chmod +x "$scratch/bin/cmake"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A fuzzer that runs cleanly, and one that finds a crash after many lines of progress.
fuzzer() { printf '#!/bin/sh\n%s\n' "$2" >"$scratch/build/fuzz/$1_fuzz"; chmod +x "$scratch/build/fuzz/$1_fuzz"; }
clean='echo "#1 INITED"; echo "#2 pulse"; echo "Done 2 runs in 1 second(s)"; exit 0'
crash='for i in $(seq 1 50); do echo "#$i NEW cov: 12"; done
echo "==4242==ERROR: AddressSanitizer: heap-buffer-overflow on address 0x1"
echo "READ of size 1 at 0x1 thread T0"
for i in $(seq 0 30); do echo "    #$i 0x1 in frame$i"; done
echo "SUMMARY: AddressSanitizer: heap-buffer-overflow"
echo "artifact_prefix='"'"'x'"'"'; Test unit written to build/fuzz-corpus/set_file-crash-abc123"
exit 1'

run() {
  env PATH="$scratch/bin:$PATH" VARN_FUZZ_BUILD="$scratch/build" VARN_FUZZ_CORPUS="$scratch/corpus" \
    "$root/scripts/fuzz.sh" 1 >"$scratch/out" 2>&1
}

fuzzer catalogue "$clean"
fuzzer set_file "$clean"
fuzzer search_file "$clean"
run || fail "clean run failed: $(cat "$scratch/out")"

fuzzer set_file "$crash"
if run; then fail "a finding passed"; fi
out="$(cat "$scratch/out")"
for text in "FINDING: the set_file fuzzer stopped with status 1" \
  "Input: build/fuzz-corpus/set_file-crash-abc123" "==4242==ERROR: AddressSanitizer" "#30 0x1 in frame30" \
  "SUMMARY: AddressSanitizer"; do
  case "$out" in *"$text"*) ;; *) fail "no \"$text\" in the output" ;; esac
done
case "$out" in *"#50 NEW cov"*) fail "the progress lines before the report are shown" ;; esac
# The clean target is still run and reported.
case "$out" in *"fuzzing catalogue"*"Done 2 runs"*) ;; *) fail "the clean target is not reported" ;; esac

[ "$failures" -eq 0 ] && echo "fuzz.sh: all checks passed" || echo "$out"
exit "$((failures > 0))"
