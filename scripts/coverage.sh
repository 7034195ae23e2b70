#!/usr/bin/env bash
# coverage.sh [JOBS | --report]: builds everything with gcov counters in
# build/coverage, runs the whole suite there and lists the functions of core/
# that no test reached (build/coverage/core-unreached.txt, also printed).
# --report only lists them again from the counts of the last run.
set -euo pipefail
jobs=${1:-2}
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build/coverage"
if [ "$jobs" != "--report" ]; then
cmake -S "$root" -B "$dir" -G Ninja -DNANDPROG_COVERAGE=ON -DNANDPROG_BENCH=OFF >/dev/null
cmake --build "$dir" -j "$jobs"
# Counts from an earlier run would add up.
find "$dir" -name '*.gcda' -delete
ctest --test-dir "$dir" -j "$jobs" --timeout 1200 >"$dir/ctest.log" 2>&1 || {
  tail -20 "$dir/ctest.log"
  echo "coverage.sh: tests failed (see $dir/ctest.log)" >&2
}
fi

out="$dir/core-unreached.txt"
json="$dir/gcov-json"
rm -rf "$json"
mkdir -p "$json"
# Every object's counts (an inline function of a core/ header may run only in
# a test's copy), as gcov's JSON, which names each function's source file.
n=0
find "$dir" -name '*.gcda' -not -path "$json/*" -print0 | while IFS= read -r -d '' gcda; do
  n=$((n + 1))
  mkdir -p "$json/$n"
  ( cd "$json/$n" && gcov -j -o "$(dirname "$gcda")" "$gcda" >/dev/null 2>&1 ) || true
done
python3 - "$json" "$root" >"$out" <<'PY'
import glob, gzip, json, os, sys
folder, root = sys.argv[1], sys.argv[2]
seen, hit = {}, set()
for path in glob.glob(os.path.join(folder, "*", "*.json.gz")):
    with gzip.open(path, "rt") as f:
        data = json.load(f)
    for entry in data.get("files", []):
        src = os.path.normpath(os.path.join(data.get("current_working_directory", ""), entry["file"]))
        rel = os.path.relpath(src, root)
        if not rel.startswith("core" + os.sep):
            continue
        for fn in entry.get("functions", []):
            key = (rel, fn.get("demangled_name", fn["name"]))
            seen[key] = fn.get("start_line", 0)
            if fn.get("execution_count", 0) > 0:
                hit.add(key)
for (rel, name), line in sorted(seen.items()):
    if (rel, name) not in hit:
        print(f"{rel}:{line}: {name}")
PY
n=$(grep -c . "$out" || true)
echo "core/ functions never reached: $n (list in $out)"
cat "$out"
