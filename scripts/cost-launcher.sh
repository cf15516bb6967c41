#!/bin/sh
# Compiler and linker launcher that records the cost of each call: user and system CPU
# seconds, peak resident memory (KB) and the file it produced, one line per call in
# $ZEL_COST_LOG (default: cost.log in the current directory). Use it as
#   CMAKE_CXX_COMPILER_LAUNCHER=scripts/cost-launcher.sh (and CMAKE_CXX_LINKER_LAUNCHER)
# on a fresh build directory without a compiler cache, then sum the log, e.g. with
#   awk '{u+=$1; s+=$2} END {print (u+s)/60, "CPU-min"}' cost.log
log=${ZEL_COST_LOG:-$PWD/cost.log}
out=""
prev=""
for arg in "$@"; do
  if [ "$prev" = "-o" ]; then out=$arg; fi
  prev=$arg
done
stats=$(mktemp)
/usr/bin/time -f "%U %S %M" -o "$stats" "$@"
status=$?
printf '%s %s\n' "$(tail -n 1 "$stats")" "$out" >>"$log"
rm -f "$stats"
exit $status
