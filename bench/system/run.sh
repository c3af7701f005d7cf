#!/usr/bin/env bash
# CPU of every process of the complex in preinit, pause and run with the DD partner at 100 Hz.
# Usage: bench/system/run.sh [build dir] (see idle.py)
set -euo pipefail
cd "$(dirname "$0")/../.."
exec python3 bench/system/idle.py "${1:-build-bench}"
