#!/usr/bin/env bash
# The compile cost of one-line programs (`#include <HEADER>` and an empty main) against two
# source trees, measured side by side in the same runs so that the machine's load falls on
# both alike: g++ -std=c++20 -O2 -c, RUNS times each (the two trees alternating). Prints per
# header and tree the median CPU seconds (user + system) and three figures that do not
# depend on the load, from one more compilation: the memory g++'s collector handed out
# ("TOTAL" of -ftime-report, in kB, to g++'s 1 MB rounding; it follows the work of the front
# end closely), the bytes of code the object holds (.text and its sections) and the number
# of functions emitted.
#
# usage: scripts/compare-header-cost.sh [-r RUNS] OLD_TREE OLD_GENERATED NEW_TREE NEW_GENERATED HEADER...
#   *_GENERATED: the tree's build directory's generated/ (zelbase/PoolConfig.hpp).
set -euo pipefail
runs=3
if [[ ${1:-} == -r ]]; then runs=$2; shift 2; fi
(($# >= 5)) || { sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 2; }
old=$1 oldgen=$2 new=$3 newgen=$4
shift 4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
compile() {  # tree generated header tag
  printf '#include <%s>\nint main() {}\n' "$3" >"$work/$4.cpp"
  /usr/bin/time -f '%U %S' -o "$work/$4.t" g++ -std=c++20 -O2 -I"$1" -I"$2" -c "$work/$4.cpp" -o "$work/$4.o"
  awk '{ printf "%.2f\n", $1 + $2 }' "$work/$4.t" >>"$work/$4.times"
}
report() {  # tree generated tag: the collector's figures (-ftime-report slows the compiler down)
  g++ -std=c++20 -O2 -I"$1" -I"$2" -ftime-report -c "$work/$3.cpp" -o "$work/$3.o" 2>"$work/$3.report"
}
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
printf '%-34s %-4s %7s %10s %9s %6s\n' header tree cpu_s ggc_kB text_B funcs
for h in "$@"; do
  tag=$(echo "$h" | tr '/.' '__')
  for ((r = 0; r < runs; r++)); do
    compile "$old" "$oldgen" "$h" "old_$tag"
    compile "$new" "$newgen" "$h" "new_$tag"
  done
  report "$old" "$oldgen" "old_$tag"
  report "$new" "$newgen" "new_$tag"
  for t in old new; do
    f=$work/${t}_$tag
    ggc=$(awk '/^ TOTAL/ { v = $NF; sub(/k$/, "", v); if (v ~ /M$/) { sub(/M$/, "", v); v *= 1024 } print v }' "$f.report")
    text=$(size -A "$f.o" | awk '$1 ~ /^\.text/ { s += $2 } END { print s + 0 }')
    funcs=$(nm --defined-only "$f.o" | awk '$2 ~ /^[TtWw]$/' | wc -l)
    printf '%-34s %-4s %7s %10s %9s %6s\n' "$h" "$t" "$(median "$f.times")" "$ggc" "$text" "$funcs"
  done
done
