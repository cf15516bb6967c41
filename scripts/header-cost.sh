#!/usr/bin/env bash
# Compile cost of the public headers, as a user of the suite pays it in every file that
# includes one: for each header, the CPU time (user + system, median of the runs) of
#   g++ -std=c++20 -O2 -c   on a program that includes the header and does nothing else,
# beside the same for a baseline program that includes <map>, <string> and <iostream>,
# timed in the same runs; and the size of the preprocessed program.
#
# usage: scripts/header-cost.sh [-r RUNS] [-j JOBS] [-I DIR]... [-x CXX] [HEADER...]
#   HEADER   an include path (vorel/Data/Set.hpp); default: every public header of zelbase
#            and the libraries (every .hpp outside Internal/ and detail/ directories and
#            not named Internal*).
#   -I DIR   where the headers are; default: the source tree and build/test/generated
#            (the generated PoolConfig.hpp); for an install, -I <prefix>/include.
#   -r RUNS  runs per program (default 3); -j JOBS compilations at once (default 1; more is
#            quicker but the times are less steady on a busy machine).
#   -x CXX   the compiler (default g++).
#
# Columns: seconds, ratio to the baseline, preprocessed lines (all of them, as `wc -l`
# counts; non-blank ones, line markers left out), and of the non-blank ones how many come
# from the C++ standard library and how many from the suite's own headers.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
runs=3 jobs=1 cxx=g++ incs=()
while getopts 'r:j:I:x:h' opt; do
  case $opt in
    r) runs=$OPTARG ;;
    j) jobs=$OPTARG ;;
    I) incs+=("$(cd "$OPTARG" && pwd)") ;;
    x) cxx=$OPTARG ;;
    *) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
((${#incs[@]})) || incs=("$here" "$here/build/test/generated")
headers=("$@")
if ((${#headers[@]} == 0)); then
  cd "$here"
  mapfile -t headers < <(find zelbase vorel pellow tessaly modrun kov zel-platform zel-compact zel-experimental \
    -name '*.hpp' -not -path '*/Internal/*' -not -path '*/detail/*' -not -name 'Internal*' 2>/dev/null | LC_ALL=C sort)
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
iflags=()
for d in "${incs[@]}"; do iflags+=("-I$d"); done
printf '#include <map>\n#include <string>\n#include <iostream>\nint main() {}\n' >"$work/p0.cpp"
names=("(baseline: <map> <string> <iostream>)")
for i in "${!headers[@]}"; do
  printf '#include <%s>\nint main() {}\n' "${headers[$i]}" >"$work/p$((i + 1)).cpp"
  names+=("${headers[$i]}")
done
count=${#names[@]}

# One compilation: its CPU seconds appended to p<N>.times.
compile_one() {
  local n=$1
  /usr/bin/time -f '%U %S' -o "$work/p$n.t" "$cxx" -std=c++20 -O2 "${iflags[@]}" -c "$work/p$n.cpp" -o "$work/p$n.o" ||
    { echo "does not compile: ${names[$n]}" >&2; return 1; }
  awk '{ printf "%.2f\n", $1 + $2 }' "$work/p$n.t" >>"$work/p$n.times"
}
export -f compile_one
export work cxx
export names_file="$work/names"
# the runs: every program once per run, the baseline first and last in each run
for ((r = 0; r < runs; r++)); do
  { echo 0; seq 1 $((count - 1)); echo 0; } |
    if ((jobs > 1)); then
      xargs -P "$jobs" -I{} bash -c "$(declare -p iflags names); compile_one {}"
    else
      while read -r n; do compile_one "$n"; done
    fi
done

median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Preprocessed size: all lines; non-blank ones without line markers, split by origin.
lines_of() {
  local n=$1 sep
  sep=$(printf '%s|' "${incs[@]}")
  "$cxx" -std=c++20 -O2 "${iflags[@]}" -E "$work/p$n.cpp" >"$work/p$n.i"
  awk -v suite="^(${sep%|})/" '
    /^# [0-9]+ "/ { f = $3; gsub(/"/, "", f); next }
    { all++ }
    /^[[:space:]]*$/ { next }
    { nb++; if (f ~ suite) own++; else if (f ~ /\/c\+\+\//) std++ }
    END { printf "%d %d %d %d\n", all, nb, std, own }' "$work/p$n.i"
}

base=$(median "$work/p0.times")
printf '%-58s %6s %6s %8s %8s %8s %7s\n' header seconds ratio lines nonblank std suite
for ((n = 0; n < count; n++)); do
  t=$(median "$work/p$n.times")
  read -r all nb std own < <(lines_of "$n")
  printf '%-58s %6.2f %6.2f %8d %8d %8d %7d\n' "${names[$n]}" "$t" "$(awk -v t="$t" -v b="$base" 'BEGIN { print t / b }')" "$all" "$nb" "$std" "$own"
done
