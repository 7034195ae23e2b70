#!/usr/bin/env bash
# build.sh KIND JOBS: configures and builds one of the three builds
# (native, sanitize, ppc) in build/KIND.
set -euo pipefail
kind=$1
jobs=${2:-$(nproc)}
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build/$kind"
case "$kind" in
  native)   args=() ;;
  sanitize) args=(-DNANDPROG_SANITIZE=ON -DNANDPROG_BENCH=OFF) ;;
  ppc)      args=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/powerpc-linux-gnu.cmake") ;;
  *) echo "build.sh: unknown build '$kind' (native, sanitize, ppc)" >&2; exit 2 ;;
esac
cmake -S "$root" -B "$dir" -G Ninja "${args[@]}" >/dev/null
cmake --build "$dir" -j "$jobs"
