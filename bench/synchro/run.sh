#!/usr/bin/env bash
# Project synchronisation against the usual tools, on the same data in one run:
#   a project of 1 MiB files (DB) and 4 KiB files (Resources) in nested folders, synchronised from
#   empty to two share folders at once (vs. two parallel `cp -r`, two parallel `rsync -a`), the
#   no-change scan of one computer (vs. `rsync -an`), the checksum step of both sides of one computer
#   (vs. `openssl dgst -sha256` of the same files).
# Usage: bench/synchro/run.sh [build dir]
#   The full data set is 2000 x 1 MiB + 20 000 x 4 KiB; by default a quarter of it (500 + 5000, the
#   same proportions) keeps the run near a minute. SYNCHRO_BENCH_FULL=1 takes the full set;
#   SYNCHRO_BENCH_BIG / SYNCHRO_BENCH_SMALL set the counts; ROUNDS (default 3) the tries, best counts.
#   The work folder is made in $SYNCHRO_BENCH_DIR or /tmp.
# Prints one "AIM ..." line per aim and exits 1 when one is MISSED.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${1:-build-bench}
if [ "${SYNCHRO_BENCH_FULL:-0}" = 1 ]; then BIG=2000; SMALL=20000; else BIG=500; SMALL=5000; fi
BIG=${SYNCHRO_BENCH_BIG:-$BIG}
SMALL=${SYNCHRO_BENCH_SMALL:-$SMALL}
BIN="$BUILD/bench-tools/synchro_bench"
[ -x "$BIN" ] || { echo "build $BIN first (scripts/bench or cmake --build $BUILD --target synchro_bench)"; exit 1; }

WORK=$(mktemp -d "${SYNCHRO_BENCH_DIR:-/tmp}/synchro-bench-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
# The selection looks for "DB", "IC" or "Resources" anywhere in a path; keep them out of the work path.
case "$WORK" in *DB*|*IC*|*Resources*) echo "work folder name holds DB/IC/Resources; run again"; exit 1;; esac
PROJECT="$WORK/Projects/Alpha"
mkdir -p "$PROJECT/DB" "$PROJECT/Resources"
python3 - "$PROJECT" "$BIG" "$SMALL" <<'PY'
import os, sys
root, big, small = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
mib = os.urandom(1 << 20)
for n in range(big):
    d = os.path.join(root, "DB", "t%02d" % (n % 20))
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "big%05d.bin" % n), "wb") as f:
        k = (n * 4099) % len(mib)
        f.write(mib[k:] + mib[:k])
block = os.urandom(4096)
for n in range(small):
    d = os.path.join(root, "Resources", "d%02d" % (n % 20), "e%02d" % ((n // 20) % 20))
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "f%05d.dat" % n), "wb") as f:
        f.write(block[n % 64:] + block[:n % 64])
PY
sync
SIZE=$(du -sb "$PROJECT" | cut -f1)
echo "project: $(numfmt --to=iec "$SIZE"), $BIG x 1 MiB + $SMALL x 4 KiB$([ "$BIG" = 2000 ] && [ "$SMALL" = 20000 ] || echo ' (reduced set; SYNCHRO_BENCH_FULL=1 for 2000 + 20 000)')"

now() { date +%s.%N; }
elapsed() { python3 -c "print(f'{$2 - $1:.3f}')"; }
ratio() { python3 -c "print(f'{$1 / $2:.2f}')"; }
best() { python3 -c "import sys; print(min(float(x) for x in sys.argv[1:]))" "$@"; }
# The share root of each computer (its network folder) exists, as a mounted share would.
fresh() {
  rm -rf "$WORK/shares" "$WORK/cp" "$WORK/rsync"; sync
  mkdir -p "$WORK/shares/10.0.0.1/Projects" "$WORK/shares/10.0.0.2/Projects"
}

# From empty to two computers at once, against two parallel cp -r and two parallel rsync -a. Each
# is run ROUNDS times, in turn, after the previous one's data went to disk; the best time counts.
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
echo "first copy rounds (s): ours ${SYNC_TIMES[*]}; cp -r x2 ${CP_TIMES[*]}; rsync -a x2 ${RSYNC_TIMES[*]}"
T_SYNC=$(best "${SYNC_TIMES[@]}"); T_CP=$(best "${CP_TIMES[@]}"); T_RSYNC=$(best "${RSYNC_TIMES[@]}")

# No-change scan of one computer over a finished copy, against rsync -an over a finished copy.
fresh
"$BIN" run "$PROJECT" "$WORK/shares" 10.0.0.1 >/dev/null
mkdir -p "$WORK/rsync/1"; rsync -a "$PROJECT" "$WORK/rsync/1/"
CHECK_TIMES=(); RSYNCN_TIMES=()
for round in $(seq 1 "${ROUNDS:-3}"); do
  read -r t _ < <("$BIN" check "$PROJECT" "$WORK/shares" 10.0.0.1)
  CHECK_TIMES+=("$t")
  t0=$(now); rsync -an "$PROJECT" "$WORK/rsync/1/" >/dev/null; t1=$(now)
  RSYNCN_TIMES+=("$(elapsed "$t0" "$t1")")
done
echo "no-change scan rounds (s): ours ${CHECK_TIMES[*]}; rsync -an ${RSYNCN_TIMES[*]}"
T_CHECK=$(best "${CHECK_TIMES[@]}"); T_RSYNCN=$(best "${RSYNCN_TIMES[@]}")

# Checksum step of both sides of one computer (no ".hash" file yet: every digest is computed and
# written) against openssl dgst -sha256 of the same files.
HASH_TIMES=(); SSL_TIMES=()
for round in $(seq 1 "${ROUNDS:-3}"); do
  find "$PROJECT" "$WORK/shares/10.0.0.1" -name '*.hash' -delete
  t0=$(now)
  find "$PROJECT" "$WORK/shares/10.0.0.1/Projects/Alpha" -type f -print0 | xargs -0 openssl dgst -sha256 >/dev/null
  t1=$(now)
  SSL_TIMES+=("$(elapsed "$t0" "$t1")")
  read -r t _ < <("$BIN" hash "$PROJECT" "$WORK/shares" 10.0.0.1)
  HASH_TIMES+=("$t")
done
echo "checksum step rounds (s): ours ${HASH_TIMES[*]}; openssl dgst -sha256 ${SSL_TIMES[*]}"
T_HASH=$(best "${HASH_TIMES[@]}"); T_SSL=$(best "${SSL_TIMES[@]}")

MISSED=0
aim() { # name figure comparison aim unit-text
  local verdict
  verdict=$(python3 -c "print('MET' if $2 $3 $4 else 'MISSED')")
  [ "$verdict" = MET ] || MISSED=1
  echo "AIM $1: $2$5 vs aim $3 $4$5 $verdict"
}
echo "first copy to 2 computers: ours ${T_SYNC}s, cp -r x2 ${T_CP}s, rsync -a x2 ${T_RSYNC}s"
aim synchro-first-copy-vs-cp "$(ratio "$T_SYNC" "$T_CP")" "<=" 1.0 x
aim synchro-first-copy-vs-rsync "$(ratio "$T_SYNC" "$T_RSYNC")" "<=" 0.3 x
echo "no-change scan of 1 computer: ours ${T_CHECK}s, rsync -an ${T_RSYNCN}s"
aim synchro-no-change-scan-vs-rsync-n "$(ratio "$T_CHECK" "$T_RSYNCN")" "<=" 0.8 x
echo "checksum step, both sides: ours ${T_HASH}s, openssl dgst -sha256 ${T_SSL}s (figure: how many times faster)"
aim synchro-checksum-speedup-vs-openssl "$(ratio "$T_SSL" "$T_HASH")" ">=" 1.5 x
aim synchro-peak-memory "$((RSS_SYNC / 1024))" "<" 64 " MiB"
exit "$MISSED"
