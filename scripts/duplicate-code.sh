#!/usr/bin/env bash
# How much of the test objects' code is duplicate: every function (text symbol) defined
# in the objects of BUILD_DIR/tests, its size, and in how many objects it is. Prints the
# total code, the code that other objects also hold (size x (copies - 1), summed), the
# share of it that is the platform layer's (zelbase::, lex::, text::), and the TOP
# functions with the most duplicate bytes.
#
# usage: scripts/duplicate-code.sh [BUILD_DIR] [TOP]   (default build/test, 15)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/test}
top=${2:-15}
mapfile -t objs < <(find "$build/tests" -name '*.o' -not -path '*test_pch*' | sort)
((${#objs[@]})) || { echo "no test objects under $build/tests" >&2; exit 1; }
for o in "${objs[@]}"; do
  nm --defined-only -S -t d "$o" | awk -v obj="$o" 'NF == 4 && $3 ~ /^[TtWw]$/ { print $4, $2 + 0, obj }'
done | awk -v top="$top" -v n="${#objs[@]}" '
  { size[$1] = $2; copies[$1]++; total += $2 }
  END {
    for (s in size) if (copies[s] > 1) { d = size[s] * (copies[s] - 1); dup += d; dups[s] = d }
    printf "objects %d  code %.2f MB  duplicate %.2f MB (%.0f %%)\n", n, total / 1e6, dup / 1e6, 100 * dup / total
    for (s in dups) print dups[s], copies[s], size[s], s > "/dev/stderr"
  }' 2> >(sort -rn | c++filt > "${TMPDIR:-/tmp}/duplicate-code.$$") 
sleep 1
f=${TMPDIR:-/tmp}/duplicate-code.$$
awk '{ name = $0; sub(/^[0-9]+ [0-9]+ [0-9]+ /, "", name); if (name ~ /^zelbase::/ || name ~ /^[^ (]+ zelbase::/) z += $1 } END { printf "of which the platform layer (names in zelbase::) %.2f MB\n", z / 1e6 }' "$f"
echo "top duplicates: bytes copies size name"
head -n "$top" "$f" | cut -c1-160
rm -f "$f"
