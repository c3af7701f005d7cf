#!/usr/bin/env bash
# Project synchronisation against the usual tools, on the same data in one run:
#   a project of ten large files and many 4 KiB files in nested folders, synchronised from empty to
#   two share folders at once (vs. two parallel `cp -r`, two parallel `rsync -a`), the no-change
#   scan of one computer (vs. `rsync -an`), the checksum step (vs. `sha256sum` of the same files).
# Usage: bench/synchro/run.sh [build dir] [big file MiB] [small file count]
#   defaults: build-bench 150 20000 (about 2 GB); the work folder is $SYNCHRO_BENCH_DIR or /tmp.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${1:-build-bench}
BIG_MB=${2:-150}
SMALL=${3:-20000}
BIN="$BUILD/bench-tools/synchro_bench"
[ -x "$BIN" ] || { echo "build $BIN first (scripts/bench or cmake --build $BUILD --target synchro_bench)"; exit 1; }

WORK=$(mktemp -d "${SYNCHRO_BENCH_DIR:-/tmp}/synchro-bench-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
# The selection looks for "DB", "IC" or "Resources" anywhere in a path; keep them out of the work path.
case "$WORK" in *DB*|*IC*|*Resources*) echo "work folder name holds DB/IC/Resources; run again"; exit 1;; esac
PROJECT="$WORK/Projects/Alpha"
mkdir -p "$PROJECT/DB" "$PROJECT/Resources"
for i in $(seq -w 0 9); do head -c "${BIG_MB}M" /dev/urandom >"$PROJECT/DB/big$i.bin"; done
python3 - "$PROJECT/Resources" "$SMALL" <<'PY'
import os, sys
root, count = sys.argv[1], int(sys.argv[2])
block = os.urandom(4096)
for n in range(count):
    d = os.path.join(root, "d%02d" % (n % 20), "e%02d" % ((n // 20) % 20))
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "f%05d.dat" % n), "wb") as f:
        f.write(block[n % 64:] + block[:n % 64])
PY
sync
SIZE=$(du -sb "$PROJECT" | cut -f1)
echo "project: $(numfmt --to=iec "$SIZE"), $((SMALL + 10)) files"

now() { date +%s.%N; }
elapsed() { python3 -c "print(f'{$2 - $1:.3f}')"; }
ratio() { python3 -c "print(f'{$1 / $2:.2f}')"; }
fresh() { rm -rf "$WORK/shares" "$WORK/cp" "$WORK/rsync"; sync; }

# From empty to two computers at once, against two parallel cp -r and two parallel rsync -a. The
# first writes after the data was made pay for its write-back; each is run ROUNDS times, in turn,
# and the best time counts.
best() { python3 -c "import sys; print(min(float(x) for x in sys.argv[1:]))" "$@"; }
SYNC_TIMES=(); CP_TIMES=(); RSYNC_TIMES=(); RSS_SYNC=0
for round in $(seq 1 "${ROUNDS:-3}"); do
  fresh
  read -r t rss < <("$BIN" run "$PROJECT" "$WORK/shares" 10.0.0.1 10.0.0.2)
  SYNC_TIMES+=("$t"); [ "$rss" -gt "$RSS_SYNC" ] && RSS_SYNC=$rss
  fresh
  mkdir -p "$WORK/cp/1" "$WORK/cp/2"
  t0=$(now); cp -r "$PROJECT" "$WORK/cp/1/" & cp -r "$PROJECT" "$WORK/cp/2/" & wait; t1=$(now)
  CP_TIMES+=("$(elapsed "$t0" "$t1")")
  fresh
  mkdir -p "$WORK/rsync/1" "$WORK/rsync/2"
  t0=$(now); rsync -a "$PROJECT" "$WORK/rsync/1/" & rsync -a "$PROJECT" "$WORK/rsync/2/" & wait; t1=$(now)
  RSYNC_TIMES+=("$(elapsed "$t0" "$t1")")
done
echo "rounds: ours ${SYNC_TIMES[*]}; cp ${CP_TIMES[*]}; rsync ${RSYNC_TIMES[*]}"
T_SYNC=$(best "${SYNC_TIMES[@]}"); T_CP=$(best "${CP_TIMES[@]}"); T_RSYNC=$(best "${RSYNC_TIMES[@]}")
# No-change scan of one computer: our change check vs rsync -an over a finished copy each.
fresh
"$BIN" run "$PROJECT" "$WORK/shares" 10.0.0.1 >/dev/null
read -r T_CHECK _ < <("$BIN" check "$PROJECT" "$WORK/shares" 10.0.0.1)
mkdir -p "$WORK/rsync/1"; rsync -a "$PROJECT" "$WORK/rsync/1/"
t0=$(now); rsync -an "$PROJECT" "$WORK/rsync/1/" >/dev/null; t1=$(now)
T_RSYNCN=$(elapsed "$t0" "$t1")
# Checksum step (both sides of one computer) vs sha256sum of the same files.
find "$PROJECT" "$WORK/shares/10.0.0.1" -name '*.hash' -delete
t0=$(now); find "$PROJECT" "$WORK/shares/10.0.0.1/Projects/Alpha" -type f -print0 | xargs -0 sha256sum >/dev/null; t1=$(now)
T_SHA=$(elapsed "$t0" "$t1")
read -r T_HASH _ < <("$BIN" hash "$PROJECT" "$WORK/shares" 10.0.0.1)

echo "synchronise 2 computers from empty: ${T_SYNC}s; cp -r x2 ${T_CP}s (ratio $(ratio "$T_SYNC" "$T_CP"), aim <= 1.2); rsync -a x2 ${T_RSYNC}s (ratio $(ratio "$T_SYNC" "$T_RSYNC"), aim <= 0.7)"
echo "no-change scan of 1 computer: ${T_CHECK}s; rsync -an ${T_RSYNCN}s (ratio $(ratio "$T_CHECK" "$T_RSYNCN"), aim <= 1.0)"
echo "checksum step: ${T_HASH}s; sha256sum ${T_SHA}s (throughput ratio $(ratio "$T_SHA" "$T_HASH"), aim >= 2)"
echo "peak memory of the synchronisation run: $((RSS_SYNC / 1024)) MiB (aim < 64)"
