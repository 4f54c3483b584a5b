#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the window need; skips what is there.
set -euo pipefail

packages=(
  g++ cmake make pkg-config            # compiler and build
  qt6-base-dev                          # Qt 6 Widgets and Qt Test for the window
  qt6-translations-l10n                 # Qt's own dialogs and buttons in Japanese
  libgl-dev                             # OpenGL headers that Qt's CMake files look for
  googletest libgtest-dev libgmock-dev  # unit tests
  libbenchmark-dev                      # benchmarks
  clang libclang-rt-14-dev              # fuzzing (libFuzzer) and sanitizer runtimes
  fonts-ipafont-gothic                  # a Japanese font for the window
  xvfb xauth                            # a virtual display for screenshots
  universal-ctags                       # the test that an indexer sees the finder's functions
  git ca-certificates
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
