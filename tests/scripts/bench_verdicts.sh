#!/usr/bin/env bash
# scripts/bench on a made-up benchmark build: it finds every bench_* program wherever it lies (and
# nothing inside CMakeFiles), runs every <source>/*/run.sh with the build folder, tables the AIM
# lines, and exits 1 exactly when an aim is missed, an AIM line is malformed or a benchmark fails.
# Usage: bench_verdicts.sh <source dir>
# The programs written below carry their own $-expressions.
# shellcheck disable=SC2016
set -uo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

program() { # path body
  mkdir -p "$(dirname "$1")"
  printf '#!/usr/bin/env bash\n%s\n' "$2" >"$1"
  chmod +x "$1"
}

# case: expected exit status, then what the table must show
run_case() {
  local case=$1 expected=$2
  shift 2
  local out rc
  out=$(BENCH_SKIP_BUILD=1 BUILD_DIR="$work/build" BENCH_SOURCE="$work/source" "$source_dir/scripts/bench" 2>&1)
  rc=$?
  [ "$rc" -eq "$expected" ] || fail "$case: exit $rc, expected $expected"
  local want
  for want in "$@"; do
    grep -qE -- "$want" <<<"$out" || fail "$case: no line matching '$want'"
  done
  if [ "$failures" -gt 0 ]; then
    echo "--- $case"
    echo "$out"
  fi
}

mkdir -p "$work/build/bench/CMakeFiles/bench_tick.dir" "$work/source/alpha"
program "$work/build/bench/CMakeFiles/bench_never" 'exit 1'
program "$work/build/bench/bench_first" 'echo "AIM first-aim: 0.50x reference vs aim <= 1.00x MET"'
program "$work/build/tools/deep/bench_nested" 'echo "noise"; echo "AIM nested-aim: max stall 9.1 ms vs aim < 16 ms MET"'
program "$work/build/bench/bench_quiet" 'echo "no verdicts here"'
program "$work/source/alpha/run.sh" '[ -d "$1/bench" ] || { echo "no build folder given"; exit 1; }
echo "AIM script-aim: 0.90x cp -r vs aim <= 1.0x MET"'

run_case "all met" 0 \
  '^bench_first +first-aim +0\.50x reference +<= 1\.00x +MET$' \
  '^bench_nested +nested-aim +max stall 9\.1 ms +< 16 ms +MET$' \
  '^alpha/run\.sh +script-aim +0\.90x cp -r +<= 1\.0x +MET$' \
  '^bench_quiet .*NO AIM$' \
  '^3 MET, 1 NO AIM$'

program "$work/build/bench/bench_missed" 'echo "AIM slow-aim: 1.40x reference vs aim <= 1.00x MISSED"'
run_case "a missed aim" 1 '^bench_missed +slow-aim +1\.40x reference +<= 1\.00x +MISSED$' '^bench_first .*MET$'
rm "$work/build/bench/bench_missed"

program "$work/build/bench/bench_crash" 'echo "AIM early-aim: 0.1x vs aim <= 1x MET"; kill -SEGV $$'
run_case "a crashed benchmark" 1 '^bench_crash +- +killed by signal 11 +FAILED$' '^bench_crash +early-aim .*MET$'
rm "$work/build/bench/bench_crash"

program "$work/source/alpha/run.sh" 'echo "AIM broken-aim 0.5x"; exit 0'
run_case "a malformed AIM line" 1 'MALFORMED$'

exit $((failures > 0))
