#!/usr/bin/env bash
# Sets up the machine, builds the native build and runs the demo job.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" native >/dev/null
exec "$root/build/native/nandhost" demo "$@"
