#!/usr/bin/env bash
# run.sh tells a missing folder and a missing display at once, before it installs or builds
# anything: cmake and the package tools are replaced by stubs that leave a mark when called.
set -uo pipefail
root="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/bin"
for tool in cmake apt-get sudo dpkg-query; do
  printf '#!/bin/sh\ntouch "%s/called-%s"\n' "$scratch" "$tool" >"$scratch/bin/$tool"
  chmod +x "$scratch/bin/$tool"
done
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# expect NAME STATUS TEXT -- COMMAND...: runs the command, checks its status and that its standard
# error holds TEXT, and that no tool was called.
expect() {
  local name="$1" want="$2" text="$3"
  shift 4
  local err status
  err="$("$@" 2>&1 >/dev/null)"
  status=$?
  [ "$status" -eq "$want" ] || fail "$name: status $status, not $want"
  case "$err" in *"$text"*) ;; *) fail "$name: no \"$text\" in: $err" ;; esac
  if ls "$scratch"/called-* >/dev/null 2>&1; then
    fail "$name: called $(ls "$scratch" | grep called- | tr '\n' ' ')"
    rm -f "$scratch"/called-*
  fi
}

cd "$scratch"
expect "missing folder" 1 'there is no folder "no-such-folder"' -- \
  env PATH="$scratch/bin:$PATH" DISPLAY=:0 "$root/run.sh" no-such-folder
expect "a file given as folder" 1 'there is no folder' -- \
  env PATH="$scratch/bin:$PATH" DISPLAY=:0 "$root/run.sh" "$root/run.sh"
expect "no display" 1 'xvfb-run -a ./run.sh' -- \
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PATH="$scratch/bin:$PATH" "$root/run.sh"
mkdir -p "$scratch/work"
expect "no display with a folder" 1 'xvfb-run -a ./run.sh work' -- \
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PATH="$scratch/bin:$PATH" "$root/run.sh" work

[ "$failures" -eq 0 ] && echo "run.sh: all checks passed"
exit "$((failures > 0))"
