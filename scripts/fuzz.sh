#!/usr/bin/env bash
# fuzz.sh [SECONDS] [JOBS] [--build-only]: builds the libFuzzer targets in
# build/fuzz (clang, ASan + UBSan) with JOBS jobs and, unless --build-only,
# runs each for SECONDS (default 20), all at once. Fails
# when a target finds a crash, a leak, a time-out or undefined behaviour; the
# input that shows it is kept in build/fuzz/findings/.
set -uo pipefail
secs=${1:-20}
jobs=${2:-$(nproc)}
build_only=${3:-}
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build/fuzz"

CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja -DNANDPROG_FUZZ=ON -DNANDPROG_BENCH=OFF \
  -DNANDPROG_ORACLES=OFF >/dev/null || { echo "fuzz: configure failed"; exit 1; }
mkdir -p "$dir/findings" "$dir/logs"
cmake --build "$dir" -j "$jobs" --target fuzz_targets >"$dir/logs/build.log" 2>&1 ||
  { tail -n 30 "$dir/logs/build.log"; echo "fuzz: build failed (log: build/fuzz/logs/build.log)"; exit 1; }
targets=()
for exe in "$dir"/tests/fuzz/fuzz_*; do
  [ -x "$exe" ] && [ -f "$exe" ] && targets+=("$(basename "$exe")")
done
[ ${#targets[@]} -gt 0 ] || { echo "fuzz: no targets built"; exit 1; }
if [ "$build_only" = --build-only ]; then
  echo "fuzz: ${#targets[@]} targets built"
  exit 0
fi

# The targets' scratch files stay inside the build folder.
rm -rf "$dir/tmp"
mkdir -p "$dir/tmp"
pids=()
for t in "${targets[@]}"; do
  name=${t#fuzz_}
  corpus="$dir/corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  [ -d "$root/tests/fuzz/seeds/$name" ] && seeds=("$root/tests/fuzz/seeds/$name")
  # New inputs go to the build's corpus; the seeds in the tree stay as they are.
  TMPDIR="$dir/tmp" "$dir/tests/fuzz/$t" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 \
    -max_len=8192 -print_final_stats=1 -artifact_prefix="$dir/findings/$name-" \
    "$corpus" "${seeds[@]}" >"$dir/logs/$name.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  name=${t#fuzz_}
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$dir/logs/$name.log" | grep -o '[0-9]*$')
    echo "fuzz $name: clean, ${runs:-?} runs in ${secs}s"
  else
    echo "fuzz $name: FINDING (log: build/fuzz/logs/$name.log)"
    grep -E '^(==[0-9]+==ERROR|SUMMARY|artifact_prefix|Test unit written)' "$dir/logs/$name.log" | head -5
    status=1
  fi
done
exit $status
