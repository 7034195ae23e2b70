#!/usr/bin/env bash
# Sets up the machine, builds the native, sanitizer and PowerPC builds side by
# side and runs every test of each, and beside them builds the fuzz targets
# (clang) and runs each for a bounded time. Fails naming the part that
# failed; prints each part's wall time.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh" || { echo "FAILED: setup"; exit 1; }

cores=$(nproc)
share=$(( cores / 3 )); [ "$share" -ge 1 ] || share=1
logdir="$root/build/logs"
mkdir -p "$logdir"

run_part() {
  local kind=$1 start end rc
  start=$(date +%s)
  if [ "$kind" = fuzz ]; then
    bash "$root/scripts/fuzz.sh" "${FUZZ_SECONDS:-20}" "$share" >"$logdir/$kind.log" 2>&1
  else
    {
      bash "$root/scripts/build.sh" "$kind" "$share" &&
      ctest --test-dir "$root/build/$kind" --output-on-failure -j "$share"
    } >"$logdir/$kind.log" 2>&1
  fi
  rc=$?
  end=$(date +%s)
  echo "$rc $((end - start))" >"$logdir/$kind.result"
}

for kind in native sanitize ppc fuzz; do
  run_part "$kind" &
done
wait

status=0
for kind in native sanitize ppc fuzz; do
  read -r rc secs <"$logdir/$kind.result"
  echo "===== $kind build and tests (${secs}s wall) ====="
  tail -n 40 "$logdir/$kind.log"
  if [ "$rc" -ne 0 ]; then
    echo "FAILED: $kind (full log: build/logs/$kind.log)"
    status=1
  fi
done
for kind in native sanitize ppc fuzz; do
  read -r rc secs <"$logdir/$kind.result"
  echo "time $kind: ${secs}s ($([ "$rc" -eq 0 ] && echo pass || echo FAIL))"
done
exit $status
