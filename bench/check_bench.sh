#!/usr/bin/env bash
# check_bench.sh: times `quarveld --check` on the largest board a run can
# draw from, against the shell loop a sysop would write instead.
#
#   bench/check_bench.sh [BUILD_DIR]
#
# The board, in a temporary folder removed at the end: highest_dir_number
# 32767, five listings of 1,000 entries (DIR001, DIR017, DIR500, DIR2000,
# DIR32767) made by gen_listing, and no others, so the check prints one line
# for each of 32,767 numbers and reads five listings.  Measured, output to
# a file each time:
#
#   1. quarveld --check
#   2. the shell peer: for every number, test whether its listing exists and
#      count the entry lines of those that do with grep -c (a line with "-"
#      in columns 26 and 29 and no "|" in column 32)
#
# and the ratio of the two.  The target is well under a second for the check.
# Times are medians of RUNS runs of the check (default 10) and PEER_RUNS of
# the peer (default 3; one takes half a minute), from hyperfine where it is
# installed, else timed here (TIMER=loop forces that).  The peer's grep
# pattern wants a column 32, so it misses entry lines of 29 to 31
# characters; gen_listing writes none.

set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build/release}
runs=${RUNS:-10}
peer_runs=${PEER_RUNS:-3}
[[ -x $build/quarveld && -x $build/bench/gen_listing ]] ||
  { echo "check_bench.sh: build quarveld and gen_listing in $build first (QUARVELD_BENCH on)" >&2; exit 1; }
build=$(cd "$build" && pwd)

tmp=$(mktemp -d "${TMPDIR:-/tmp}/quarveld-check-bench.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
board=$tmp/board
mkdir -p "$board/DIRS"
printf '0\r\n0\r\n0\r\n0\r\n0\r\nNEWUPLDS\r\n0\r\n32767\r\n5\r\n1\r\nDIRS\r\n' >"$board/QUARVELD.CFG"
for name in DIR001 DIR017 DIR500 DIR2000 DIR32767; do
  "$build/bench/gen_listing" --entries 1000 --seed 1 >"$board/DIRS/$name"
done

cat >"$tmp/peer.sh" <<'PEER'
# The shell peer: every number's listing looked for, the existing ones counted.
cd "$1"
n=1
while [ "$n" -le 32767 ]; do
  name=$(printf 'DIR%03d' "$n")
  if [ -f "DIRS/$name" ]; then
    echo "$n DIRS/$name $(grep -c '^.\{25\}-..-..[^|]' "DIRS/$name") entries"
  else
    echo "$n DIRS/$name missing"
  fi
  n=$((n + 1))
done
PEER

median() { # nanosecond times on stdin: their median in seconds
  sort -n | awk '{ t[NR] = $1 } END { m = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2; printf "%.4f", m / 1e9 }'
}
time_it() { # NAME RUNS COMMAND...: sets median_s
  local name=$1 runs=$2
  shift 2
  if [[ ${TIMER:-} != loop ]] && command -v hyperfine >/dev/null; then
    hyperfine --style none --runs "$runs" --warmup 1 -i --export-json "$tmp/$name.json" \
      "$(printf '%q ' "$@") >$tmp/$name.out" >/dev/null 2>&1
    median_s=$(grep -o '"median": *[0-9.e+-]*' "$tmp/$name.json" | head -1 | sed 's/.*: *//')
  else
    for ((i = 0; i < runs; i++)); do
      local start=$(date +%s%N)
      "$@" >"$tmp/$name.out" || true
      echo $(($(date +%s%N) - start))
    done >"$tmp/$name.times"
    median_s=$(median <"$tmp/$name.times")
  fi
}

(cd "$board" && "$build/quarveld" --check >"$tmp/check.out") || true
check_lines=$(wc -l <"$tmp/check.out")
cd "$board"
time_it check "$runs" "$build/quarveld" --check
check_s=$median_s
time_it peer "$peer_runs" bash "$tmp/peer.sh" "$board"
peer_s=$median_s

printf 'board: 32767 listing numbers, 5 listings of 1000 entries; check prints %s lines\n' "$check_lines"
printf 'quarveld --check     %8.4f s\n' "$check_s"
printf 'shell peer           %8.4f s   (%s x the check'"'"'s time)\n' "$peer_s" \
  "$(awk -v a="$peer_s" -v b="$check_s" 'BEGIN { printf "%.0f", a / b }')"
awk -v s="$check_s" 'BEGIN { exit !(s < 1.0) }' && echo "target: under a second: met" ||
  echo "target: under a second: MISSED"
