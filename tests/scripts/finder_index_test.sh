#!/usr/bin/env bash
# An indexer sees the finder's functions: ctags tags the entry of every step of the pipeline that
# finder/finder.h maps, and a good share of functions besides. A namespace an indexer cannot read
# (an inline one opened in a nested definition) hides every function after it.
set -uo pipefail
root="$1"
ctags="$2"
tags="$("$ctags" -R -f - --kinds-c++=f --fields=+K "$root/src/finder" 2>/dev/null)"
failures=0
for entry in buildSearchSpace countSets countOverSums countsAtEveryDefence next place \
  findClosestSets findExtraSkills maxReachablePoints describe; do
  if ! grep -q "^$entry	" <<<"$tags"; then
    echo "FAIL: ctags does not see $entry"
    failures=$((failures + 1))
  fi
done
named=$(grep -vc "^__anon" <<<"$tags")
if [ "$named" -lt 200 ]; then
  echo "FAIL: ctags sees only $named of the finder's functions"
  failures=$((failures + 1))
fi
exit "$failures"
