#!/bin/sh
# Writes tests/cli/golden/NN.out anew: what varn-cli of the given build prints for each query of
# tests/cli/golden/queries.txt on the sample catalogue. Run it only when an answer is meant to
# change; the cli tests compare every later build with these files.
#   scripts/record-golden-queries.sh [BUILD_DIR]   (default build)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cli="${1:-build}/src/cli/varn-cli"
[ -x "$cli" ] || { echo "no varn-cli at $cli" >&2; exit 1; }
golden="$root/tests/cli/golden"
n=0
grep -v -e '^#' -e '^$' "$golden/queries.txt" | while IFS= read -r query; do
    n=$((n + 1))
    out=$(printf '%s/%02d.out' "$golden" "$n")
    # The words of a query hold no spaces, so the shell's splitting gives them back.
    # shellcheck disable=SC2086
    "$cli" --catalogue "$root/data/varn_all_s.csv" $query >"$out"
done
