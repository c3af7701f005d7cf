#!/usr/bin/env bash
# The live chart ticks on an X server (an Xvfb of our own on display :64, or $BENCH_DISPLAY), beside
# the offscreen figures bench_viewer prints itself: the same program, the chart group alone.
# Usage: bench/viewer/run.sh [build dir]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${1:-build-bench}
BIN="$BUILD/bench/bench_viewer"
[ -x "$BIN" ] || { echo "build $BIN first (scripts/bench)"; exit 1; }
display=${BENCH_DISPLAY:-:64}
command -v Xvfb >/dev/null || { echo "Xvfb is not installed: no figures on an X server"; exit 1; }
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  [ -e "/tmp/.X11-unix/X${display#:}" ] && break
  kill -0 "$xvfb" 2>/dev/null || { echo "Xvfb $display did not start (display taken?)"; exit 1; }
  sleep 0.1
done
DISPLAY=$display QT_QPA_PLATFORM=xcb ORVEX_BENCH_VIEWER_ONLY=chart "$BIN" --benchmark_filter='^$'
