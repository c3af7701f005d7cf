#!/usr/bin/env bash
# Project synchronisation against the usual tools and the machine's limits: see fair.py.
# Usage: bench/synchro/run.sh [build dir]; BENCH_SCALE, ROUNDS, ORVEX_BENCH_CACHE as fair.py says.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec python3 bench/synchro/fair.py "${1:-build-bench}"
