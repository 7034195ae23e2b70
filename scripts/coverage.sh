#!/usr/bin/env bash
# coverage.sh [JOBS]: builds everything with gcov counters in build/coverage,
# runs the whole suite there and lists the functions of core/ that no test
# reached (build/coverage/core-unreached.txt, also printed).
set -euo pipefail
jobs=${1:-2}
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build/coverage"
cmake -S "$root" -B "$dir" -G Ninja -DNANDPROG_COVERAGE=ON -DNANDPROG_BENCH=OFF >/dev/null
cmake --build "$dir" -j "$jobs"
# Counts from an earlier run would add up.
find "$dir" -name '*.gcda' -delete
ctest --test-dir "$dir" -j "$jobs" --timeout 1200 >"$dir/ctest.log" 2>&1 || {
  tail -20 "$dir/ctest.log"
  echo "coverage.sh: tests failed (see $dir/ctest.log)" >&2
}

objdir=$(find "$dir" -type d -path '*module.dir/core' | head -1)
if [ -z "$objdir" ]; then
  echo "coverage.sh: no object folder of core/ in $dir" >&2
  exit 1
fi
out="$dir/core-unreached.txt"
report="$dir/core-gcov.txt"
: >"$report"
(
  cd "$dir"
  for gcda in "$objdir"/*.gcda; do
    # -f: one summary per function; -n: no .gcov files.
    gcov -f -n -o "$objdir" "$gcda" 2>/dev/null >>"$report" || true
  done
)
# "Function 'X'" is followed by "Lines executed:0.00% of N" when never run.
awk '/^Function /{f=$0; sub(/^Function /,"",f); next}
     /^Lines executed:0.00%/{ if (f != "") print f }
     {f=""}' "$report" | c++filt | sort -u >"$out"
n=$(grep -c . "$out" || true)
echo "core/ functions never reached: $n (list in $out)"
cat "$out"
