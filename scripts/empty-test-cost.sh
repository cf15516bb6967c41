#!/usr/bin/env bash
# What every test file pays before its own code: an empty file compiled exactly as the
# `test` preset compiles a test file (its flags and the tests' precompiled header), RUNS
# times. Prints the CPU seconds (user + system) of each run and their median, and g++'s
# -ftime-report line "phase lang. deferred" (what the headers' inline functions make the
# compiler instantiate and compile at the end of the unit) of the last run.
#
# usage: scripts/empty-test-cost.sh [BUILD_DIR] [RUNS]   (default build/test, 3)
#   BUILD_DIR must have built the precompiled header (target test_pch).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build/test}" && pwd)
runs=${2:-3}
cmd=$(python3 - "$build" <<'PY'
import json, sys
for c in json.load(open(sys.argv[1] + '/compile_commands.json')):
    if '/test_zelbase.dir/' in c['file'] or 'test_zelbase.dir' in c['command']:
        print(c['command'])
        break
PY
)
[[ -n $cmd ]] || { echo "no test_zelbase compile command in $build" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
: >"$work/empty.cpp"
# the same command, on the empty file, into a scratch object
read -r -a args <<<"$cmd"
out=()
for ((i = 0; i < ${#args[@]}; i++)); do
  case ${args[$i]} in
    -o) out+=(-o "$work/empty.o"); ((i++)) ;;
    -c) out+=(-c "$work/empty.cpp"); ((i++)) ;;
    *) out+=("${args[$i]}") ;;
  esac
done
cd "$build"
for ((r = 0; r < runs; r++)); do
  /usr/bin/time -f '%U %S' -o "$work/t" "${out[@]}" -ftime-report 2>"$work/report"
  tail -1 "$work/t" | awk '{ printf "%.2f\n", $1 + $2 }' | tee -a "$work/times"
done
echo "median: $(sort -n "$work/times" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')"
grep -E "phase lang. deferred|phase opt and generate|^ TOTAL" "$work/report"
