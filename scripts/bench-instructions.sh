#!/usr/bin/env bash
# Instructions executed by benchmarks, counted by callgrind: steady figures where timings on
# a loaded machine are not. Each benchmark of BINARY whose name matches FILTER runs alone,
# for one pass of its loop (--benchmark_min_time=0: one iteration, unless the benchmark fixes
# its own), under `valgrind --tool=callgrind`, counting only inside the benchmark function
# (--toggle-collect), so start-up, registration and the report are left out. Prints
# "<benchmark> <instructions>".
#
# usage: scripts/bench-instructions.sh BINARY [FILTER]   (FILTER: a benchmark regex, default all)
set -euo pipefail
bin=$1
filter=${2:-.}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mapfile -t names < <("$bin" --benchmark_list_tests=true --benchmark_filter="$filter")
for n in "${names[@]}"; do
  fn=${n%%/*}
  if [[ $fn == *'<'* ]]; then fn="${fn%%<*}<"; else fn="$fn("; fi  # a function template or not
  re=$(printf '%s' "$n" | sed 's/[][\.*^$+?(){}|]/\\&/g')
  valgrind --tool=callgrind --callgrind-out-file="$work/out" --toggle-collect="*$fn*" \
    "$bin" --benchmark_filter="^$re\$" --benchmark_min_time=0 >/dev/null 2>"$work/err" || {
    echo "$n failed" >&2
    continue
  }
  printf '%s %s\n' "$n" "$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/err")"
done
