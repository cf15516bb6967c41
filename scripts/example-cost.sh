#!/usr/bin/env bash
# Compile cost of the example programs against the cost of their includes: for each
# example, the CPU time (user + system, median of the runs) of
#   g++ -std=c++20 -O2 -DNDEBUG -c   on the example itself,
# beside the same for the example's own #include lines followed by an empty main, timed in
# the same runs, and the ratio of the two: what the program makes the compiler instantiate
# and optimise beyond the declarations it includes.
#
# usage: scripts/example-cost.sh [-r RUNS] [-j JOBS] [-I DIR]... [-x CXX] [-f FLAGS] [EXAMPLE...]
#   EXAMPLE  an example's file (examples/vorel_map.cpp) or stem (vorel_map); default: every
#            examples/*.cpp.
#   -I DIR   where the headers are; default: the source tree and build/test/generated
#            (the generated PoolConfig.hpp).
#   -r RUNS  runs per program (default 3); -j JOBS compilations at once (default 1; more is
#            quicker but the times are less steady on a busy machine).
#   -x CXX   the compiler (default g++); -f FLAGS the optimisation flags (default
#            "-O2 -DNDEBUG").
#
# Columns: the example, CPU seconds of the program and of its includes alone (medians), their
# ratio, and the ratio of the two smallest times (the steadier figure on a busy machine,
# where other work only ever adds to a run's time).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
runs=3 jobs=1 cxx=g++ opt="-O2 -DNDEBUG" incs=()
while getopts 'r:j:I:x:f:h' o; do
  case $o in
    r) runs=$OPTARG ;;
    j) jobs=$OPTARG ;;
    I) incs+=("$(cd "$OPTARG" && pwd)") ;;
    x) cxx=$OPTARG ;;
    f) opt=$OPTARG ;;
    *) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
((${#incs[@]})) || incs=("$here" "$here/build/test/generated")
examples=()
for e in "$@"; do
  case $e in
    */*) examples+=("$(cd "$(dirname "$e")" && pwd)/$(basename "$e")") ;;
    *) examples+=("$here/examples/${e%.cpp}.cpp") ;;
  esac
done
((${#examples[@]})) || mapfile -t examples < <(LC_ALL=C ls "$here"/examples/*.cpp)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
flags=(-std=c++20 $opt "-DZEL_EXAMPLE_DATA=\"$here/examples/data\"")
for d in "${incs[@]}"; do flags+=("-I$d"); done
# Program 2i is example i as it is; program 2i+1 its #include lines and an empty main.
names=()
for i in "${!examples[@]}"; do
  cp "${examples[$i]}" "$work/p$((2 * i)).cpp"
  { grep -E '^[[:space:]]*#[[:space:]]*include' "${examples[$i]}"; echo 'int main() {}'; } >"$work/p$((2 * i + 1)).cpp"
  names+=("$(basename "${examples[$i]}" .cpp)")
done
count=$((2 * ${#examples[@]}))

# One compilation: its CPU seconds appended to p<N>.times.
compile_one() {
  local n=$1
  /usr/bin/time -f '%U %S' -o "$work/p$n.t" "$cxx" "${flags[@]}" -c "$work/p$n.cpp" -o "$work/p$n.o" ||
    { echo "does not compile: program $n" >&2; return 1; }
  awk '{ printf "%.2f\n", $1 + $2 }' "$work/p$n.t" >>"$work/p$n.times"
}
export -f compile_one
export work cxx
for ((r = 0; r < runs; r++)); do
  seq 0 $((count - 1)) |
    if ((jobs > 1)); then
      xargs -P "$jobs" -I{} bash -c "$(declare -p flags); compile_one {}"
    else
      while read -r n; do compile_one "$n"; done
    fi
done

median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
least() { sort -n "$1" | head -1; }
printf '%-28s %8s %9s %6s %9s\n' example program includes ratio min-ratio
for i in "${!names[@]}"; do
  p=$(median "$work/p$((2 * i)).times")
  h=$(median "$work/p$((2 * i + 1)).times")
  pm=$(least "$work/p$((2 * i)).times")
  hm=$(least "$work/p$((2 * i + 1)).times")
  printf '%-28s %8.2f %9.2f %6.2f %9.2f\n' "${names[$i]}" "$p" "$h" "$(awk -v p="$p" -v h="$h" 'BEGIN { print p / h }')" \
    "$(awk -v p="$pm" -v h="$hm" 'BEGIN { print p / h }')"
done
