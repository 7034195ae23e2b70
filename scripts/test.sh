#!/usr/bin/env bash
# Sets up the machine, builds the native, sanitizer and PowerPC builds and the
# fuzz targets (clang) one after the other, each with every core, then runs
# the three test suites and the fuzz targets (each for a bounded time) side by
# side. Fails naming the part that failed; prints each part's wall time.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh" || { echo "FAILED: setup"; exit 1; }

cores=$(nproc)
# The suites share the cores: the emulated PowerPC suite is the longest and
# may use them all; the other two take half each, so cores a finished suite
# leaves go to the ones still running.
half=$(( cores / 2 )); [ "$half" -ge 1 ] || half=1
logdir="$root/build/logs"
mkdir -p "$logdir"
rm -f "$logdir"/*.result

# run_part NAME COMMAND...: runs the command with its output in NAME.log and
# records its status and wall time in NAME.result.
run_part() {
  local name=$1 start rc
  shift
  start=$(date +%s)
  "$@" >"$logdir/$name.log" 2>&1
  rc=$?
  echo "$rc $(( $(date +%s) - start ))" >"$logdir/$name.result"
  return $rc
}

suite() {
  local kind=$1 jobs=$2
  ctest --test-dir "$root/build/$kind" --output-on-failure -j "$jobs"
}

# Builds in turn, each with every core.
built=()
for kind in native sanitize ppc; do
  run_part "$kind-build" bash "$root/scripts/build.sh" "$kind" "$cores" && built+=("$kind")
done
run_part fuzz-build bash "$root/scripts/fuzz.sh" 0 "$cores" --build-only

# Then the suites and the fuzz targets side by side.
for kind in "${built[@]}"; do
  jobs=$half
  [ "$kind" = ppc ] && jobs=$cores
  run_part "$kind-tests" suite "$kind" "$jobs" &
done
if [ "$(cut -d' ' -f1 "$logdir/fuzz-build.result")" = 0 ]; then
  run_part fuzz-run bash "$root/scripts/fuzz.sh" "${FUZZ_SECONDS:-20}" "$cores" &
fi
wait

parts=(native-build sanitize-build ppc-build fuzz-build native-tests sanitize-tests ppc-tests fuzz-run)
status=0
for part in "${parts[@]}"; do
  if [ ! -f "$logdir/$part.result" ]; then
    echo "===== $part: not run (its build failed) ====="
    status=1
    continue
  fi
  read -r rc secs <"$logdir/$part.result"
  echo "===== $part (${secs}s wall) ====="
  tail -n 40 "$logdir/$part.log"
  if [ "$rc" -ne 0 ]; then
    echo "FAILED: $part (full log: build/logs/$part.log)"
    status=1
  fi
done
for part in "${parts[@]}"; do
  if [ -f "$logdir/$part.result" ]; then
    read -r rc secs <"$logdir/$part.result"
    echo "time $part: ${secs}s ($([ "$rc" -eq 0 ] && echo pass || echo FAIL))"
  else
    echo "time $part: not run"
  fi
done
exit $status
