#!/usr/bin/env bash
# compare.sh: times QUARVELD against the physical limit, against the script a
# sysop would write instead and, when given, against an older build, in one
# invocation, every comparison a ratio measured in interleaved rounds.
#
#   bench/compare.sh              the build in build/release
#   bench/compare.sh NEW          the build in folder NEW
#   bench/compare.sh OLD NEW      NEW beside OLD, an older build's folder (or
#                                 its quarveld binary alone)
#
# NEW is a build configured as the README says (QUARVELD_BENCH AUTO or ON,
# Google Benchmark installed); build/release is configured with the release
# preset when it does not exist yet.  quarveld, gen_listing, read_loop,
# interleave and quarveld_bench are brought up to date there.  OLD is only
# run, never built: its quarveld, and its bench/quarveld_bench when it has one
# (for the count pass's row).
#
# Every timed command is started by bench/interleave, without a shell in
# between, in rounds: each round runs each command of a block once, each
# round starting one command further on, so that all of them see the same
# load.  A row prints the median of its rounds and their 25th to 75th
# percentile; a ratio row takes the ratio within each round first.  Every
# peer reads the very files the program reads: wc -l and the read() loop are
# given the board's DIR001 itself, as many times as a run reads it.
#
# Blocks, each measured on its own (see "Adding rows" below):
#   whole runs      32,767 entries (mixes mixed, few and short), 100 passes:
#                   quarveld (and OLD), wc -l and read_loop over the same file
#   start-up        a one-pass run over 10 entries, --version, /bin/true
#   realistic board 200 listings of 50 to 2,000 entries, 50 passes: quarveld
#                   (and OLD) against the awk peer under mawk
#   count pass      quarveld_bench count_entries/32767/mixed (and OLD's)
#   peak memory     the peak resident set of 100 passes over 10 and over
#                   32,767 entries (and OLD's), and of 1 and 1,000 passes
#   awk peer        awk_peer.sh with awk, mawk, gawk on the 32,767-entry board
#   terminal        the run on a tmux pane of 80x25 against the same run into
#                   a file, in turns
#
# Environment: ROUNDS (rounds of the whole runs, memory and the realistic
# board; default 11), START_ROUNDS (start-up rounds, default 201),
# BENCH_ROUNDS (count pass rounds, default 7), AWK_ROUNDS (awk peer rounds
# on the large board, default 3; 0 leaves the block out).  To pin every
# command to one processor: taskset -c N bench/compare.sh ...
#
# Adding rows: a block puts its commands in a plan with `plan NAME FOLDER
# OUTPUT PROGRAM ARG...`, runs it with `run_plan ROUNDS WARMUP`, and then
# prints with `time_row LABEL NAME` (a command's own time), `ratio_row LABEL
# A B OP LIMIT [FIELD]` (A's over B's, round by round; FIELD wall, user or
# rss, faults), or `row LABEL MEDIAN P25 P75 OP LIMIT` for numbers it worked out
# itself.  Every ratio row also goes to the summary at the end.

set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
default_build=$repo/build/release
old=
case $# in
  0) build=$default_build ;;
  1) build=$1 ;;
  2)
    old=$1
    build=$2
    ;;
  *)
    echo "usage: compare.sh [[OLD] NEW]" >&2
    exit 2
    ;;
esac
rounds=${ROUNDS:-11}
start_rounds=${START_ROUNDS:-201}
bench_rounds=${BENCH_ROUNDS:-7}
awk_rounds=${AWK_ROUNDS:-3}
entries=32767
passes=100

say() { printf '%s\n' "$*"; }
die() {
  printf 'compare.sh: %s\n' "$*" >&2
  exit 1
}

# ---------------------------------------------------------------------------
# the builds

targets=(quarveld gen_listing read_loop interleave quarveld_bench)
if [[ ! -f $build/CMakeCache.txt ]]; then
  [[ $build == "$default_build" ]] ||
    die "$build is not a build folder; configure it as the README says first"
  say "Configuring the release preset in $build"
  (cd "$repo" && cmake --preset release >/dev/null) || die "configuring the release preset failed"
fi
grep -Eq '^QUARVELD_BENCH:(STRING|BOOL)=(AUTO|ON)$' "$build/CMakeCache.txt" ||
  die "$build is configured with the benchmarks off (QUARVELD_BENCH must be AUTO or ON)"
grep -q '^benchmark_DIR:PATH=/' "$build/CMakeCache.txt" ||
  die "Google Benchmark was not found for $build (Debian package libbenchmark-dev)"
cmake --build "$build" --target "${targets[@]}" >/dev/null ||
  die "building ${targets[*]} in $build failed"
build=$(cd "$build" && pwd)
quarveld=$build/quarveld
gen_listing=$build/bench/gen_listing
read_loop=$build/bench/read_loop
interleave=$build/bench/interleave
quarveld_bench=$build/bench/quarveld_bench
for tool in "$quarveld" "$gen_listing" "$read_loop" "$interleave" "$quarveld_bench"; do
  [[ -x $tool ]] || die "$tool is missing after the build"
done

old_quarveld=
old_bench=
if [[ -n $old ]]; then
  if [[ -d $old ]]; then
    old=$(cd "$old" && pwd)
    old_quarveld=$old/quarveld
    [[ -x $old/bench/quarveld_bench ]] && old_bench=$old/bench/quarveld_bench
  else
    old_quarveld=$(cd "$(dirname "$old")" && pwd)/$(basename "$old")
  fi
  [[ -x $old_quarveld ]] || die "$old_quarveld is not a program"
fi

# ---------------------------------------------------------------------------
# the boards

tmp=$(mktemp -d "${TMPDIR:-/tmp}/quarveld-compare.XXXXXX")
tmux_socket=quarveld-compare-$$
cleanup() {
  tmux -L "$tmux_socket" kill-server >/dev/null 2>&1 || true
  rm -rf "$tmp"
}
trap cleanup EXIT

board=$tmp/board
few_mix=$tmp/few_mix
short_mix=$tmp/short_mix
small=$tmp/small
one_pass=$tmp/one_pass
many_passes=$tmp/many_passes
realistic=$tmp/realistic
GEN_LISTING=$gen_listing sh "$repo/bench/make_board.sh" "$board" "$entries" "$passes"
GEN_LISTING=$gen_listing MIX=few sh "$repo/bench/make_board.sh" "$few_mix" "$entries" "$passes"
GEN_LISTING=$gen_listing MIX=short sh "$repo/bench/make_board.sh" "$short_mix" "$entries" "$passes"
GEN_LISTING=$gen_listing sh "$repo/bench/make_board.sh" "$small" 10 "$passes"
GEN_LISTING=$gen_listing sh "$repo/bench/make_board.sh" "$one_pass" 10 1
GEN_LISTING=$gen_listing sh "$repo/bench/make_board.sh" "$many_passes" 10 1000
GEN_LISTING=$gen_listing sh "$repo/bench/make_realistic_board.sh" "$realistic" 200 50
listing_bytes=$(wc -c <"$board/DIR001")
listing_bytes=$((listing_bytes))

# ---------------------------------------------------------------------------
# plans, rounds and statistics

results=$tmp/results # NAME ROUND WALL USER SYS RSS FAULTS, every run of every block
: >"$results"
plan_file=$tmp/plan

# plan NAME FOLDER OUTPUT PROGRAM ARG...: one command of the next run_plan.
plan() {
  local IFS=$'\t'
  printf '%s\n' "$*" >>"$plan_file"
}
# run_plan ROUNDS WARMUP: runs the planned commands in turns and empties the plan.
run_plan() {
  "$interleave" "$1" "$2" "$plan_file" >"$tmp/block" || die "a run of the block failed"
  cat "$tmp/block" >>"$results"
  : >"$plan_file"
}
: >"$plan_file"

field_number() {
  case $1 in
    wall) echo 3 ;;
    user) echo 4 ;;
    sys) echo 5 ;;
    rss) echo 6 ;;
    faults) echo 7 ;;
    *) die "no field $1" ;;
  esac
}
# quartiles: reads numbers, prints "MEDIAN P25 P75"
quartiles() {
  sort -g | awk '{ v[NR] = $1 }
    function q(p,  i, f) { i = 1 + p * (NR - 1); f = int(i); return v[f] + (i - f) * (v[f + 1] - v[f]) }
    END { if (NR == 0) exit 1; v[NR + 1] = v[NR]; printf "%.6g %.6g %.6g\n", q(0.5), q(0.25), q(0.75) }'
}
# stats NAME [FIELD]: the quartiles of a command's runs
stats() {
  local f
  f=$(field_number "${2:-wall}")
  awk -v n="$1" -v f="$f" '$1 == n { print $f }' "$results" | quartiles
}
# ratio_stats A B [FIELD]: the quartiles of A / B, round by round
ratio_stats() {
  local f
  f=$(field_number "${3:-wall}")
  awk -v a="$1" -v b="$2" -v f="$f" '
    $1 == a { x[$2] = $f } $1 == b { y[$2] = $f }
    END { for (r in x) if ((r in y) && y[r] > 0) print x[r] / y[r] }' "$results" | quartiles
}
has_runs() { awk -v n="$1" '$1 == n { found = 1 } END { exit !found }' "$results"; }

summary=$tmp/summary
: >"$summary"
seconds() { awk -v s="$1" 'BEGIN { if (s < 0.1) printf "%.2f ms", s * 1000; else printf "%.3f s", s }'; }
spread_of() { printf '[%s - %s]' "$1" "$2"; }
verdict() { awk -v v="$1" -v op="$2" -v l="$3" 'BEGIN { ok = op == ">=" ? v >= l : v <= l; print ok ? "met" : "MISSED" }'; }

# time_row LABEL NAME [FIELD]: a command's median and spread
time_row() {
  local m p25 p75
  read -r m p25 p75 < <(stats "$2" "${3:-wall}")
  printf '  %-52s %10s  [%s - %s]\n' "$1" "$(seconds "$m")" "$(seconds "$p25")" "$(seconds "$p75")"
}
# row LABEL MEDIAN P25 P75 OP LIMIT: a ratio row, printed and kept for the summary
row() {
  local v
  v=$(verdict "$2" "$5" "$6")
  printf '  %-52s %7.2f  [%.2f - %.2f]  %s %-5s %s\n' "$1" "$2" "$3" "$4" "$5" "$6" "$v" | tee -a "$summary"
}
# missing_row LABEL OP LIMIT WHY: a ratio row that could not be measured
missing_row() {
  printf '  %-52s %7s  %-14s  %s %-5s %s\n' "$1" "-" "" "$2" "$3" "not measured: $4" | tee -a "$summary"
}
# ratio_row LABEL A B OP LIMIT [FIELD]
ratio_row() {
  local m p25 p75
  if ! has_runs "$2" || ! has_runs "$3"; then
    missing_row "$1" "$4" "$5" "no runs of ${2} or ${3}"
    return
  fi
  read -r m p25 p75 < <(ratio_stats "$2" "$3" "${6:-wall}")
  row "$1" "$m" "$p25" "$p75" "$4" "$5"
}
# mean_ratio_row LABEL A B OP LIMIT FIELD: the ratio of the means, for user
# time, which the kernel splits from system time by its clock ticks, so that
# a run of a few milliseconds has all or none of it; the spread is still that
# of the rounds' ratios.
mean_ratio_row() {
  local m p25 p75 f
  if ! has_runs "$2" || ! has_runs "$3"; then
    missing_row "$1" "$4" "$5" "no runs of ${2} or ${3}"
    return
  fi
  f=$(field_number "$6")
  read -r _ p25 p75 < <(ratio_stats "$2" "$3" "$6" 2>/dev/null || echo "0 0 0")
  m=$(awk -v a="$2" -v b="$3" -v f="$f" '$1 == a { x += $f } $1 == b { y += $f } END { printf "%.6g", (y > 0 ? x / y : 0) }' "$results")
  row "$1" "$m" "$p25" "$p75" "$4" "$5"
}
# old_row LABEL A B OP LIMIT [FIELD]: a ratio row against OLD, when given
old_row() {
  if [[ -z $old_quarveld ]]; then
    missing_row "$1" "$4" "$5" "no OLD given"
  elif [[ ${6:-wall} == user ]]; then
    mean_ratio_row "$@"
  else
    ratio_row "$@"
  fi
}

say "QUARVELD benchmarks, $(date +%F), $(nproc) cores, $(grep -m 1 'model name' /proc/cpuinfo | sed 's/.*: *//'), load $(cut -d ' ' -f 1-3 /proc/loadavg)"
say "NEW: $quarveld"
[[ -n $old_quarveld ]] && say "OLD: $old_quarveld"
say "listing: $entries entries (mix mixed), $listing_bytes bytes; $passes passes; sweeps here: $("$quarveld_bench" --sweeps)"
say "rows: median [25th - 75th percentile] over interleaved rounds"

# ---------------------------------------------------------------------------
# whole runs, and the peers over the same file

# readings BOARD: how many times a run of $passes passes reads its listing,
# on average: once to the end, then to the chosen entry, on average the
# first half and half a read piece more, in a rounded number of whole readings.
readings() {
  local size
  size=$(wc -c <"$1/DIR001")
  awk -v s="$size" -v p="$passes" 'BEGIN { h = s / 2 + 32768; if (h > s) h = s; printf "%d", p * (s + h) / s + 0.5 }'
}
# bytes_read BOARD: what one run over BOARD read through read(), in
# listings' worth, from strace; empty without strace.
bytes_read() {
  command -v strace >/dev/null || return 0
  (cd "$1" && strace -f -qq -e trace=read -o "$tmp/strace.txt" "$quarveld" >/dev/null 2>&1) ||
    return 0
  awk -F'= ' -v s="$(wc -c <"$1/DIR001")" '/read\(/ && $NF ~ /^[0-9]+$/ { t += $NF } END { printf "%.1f", t / s }' "$tmp/strace.txt"
}

whole_run_block() {
  local name=$1 dir=$2 n i args=()
  n=$(readings "$dir")
  for ((i = 0; i < n; i++)); do args+=("$dir/DIR001"); done
  (cd "$dir" && "$quarveld" >"$tmp/console.txt") || die "quarveld failed on the $name board"
  grep -q "Directory contains $entries files!" "$tmp/console.txt" ||
    die "quarveld did not count $entries entries on the $name board"
  plan "new_$name" "$dir" /dev/null "$quarveld"
  [[ -n $old_quarveld ]] && plan "old_$name" "$dir" /dev/null "$old_quarveld"
  plan "wc_$name" "$dir" /dev/null /usr/bin/wc -l "${args[@]}"
  plan "loop_$name" "$dir" /dev/null "$read_loop" "${args[@]}"
  run_plan "$rounds" 1
  local got
  got=$(bytes_read "$dir")
  say ""
  say "Whole runs, $name mix ($(wc -c <"$dir/DIR001") bytes), $passes passes; the peers read DIR001 $n times${got:+ (one run read it $got times, strace)}"
  time_row "quarveld" "new_$name"
  [[ -n $old_quarveld ]] && time_row "quarveld, OLD" "old_$name"
  time_row "wc -l over the same file" "wc_$name"
  time_row "read() loop over the same file" "loop_$name"
}

whole_run_block mixed "$board"
ratio_row "whole run, mixed, / wc -l over the same file" new_mixed wc_mixed "<=" 1.20
ratio_row "whole run, mixed, / read() loop over it" new_mixed loop_mixed "<=" 1.8
old_row "whole run, mixed, new / old" new_mixed old_mixed "<=" 0.70
whole_run_block few "$few_mix"
ratio_row "whole run, 0-3 continuation lines, / wc -l" new_few wc_few "<=" 1.25
whole_run_block short "$short_mix"
ratio_row "whole run, short, / wc -l over the same file" new_short wc_short "<=" 1.50
ratio_row "whole run, short, / read() loop over it" new_short loop_short "<=" 3.0
old_row "whole run, short, new / old" new_short old_short "<=" 1.02

# ---------------------------------------------------------------------------
# start-up

plan true "$one_pass" /dev/null /bin/true
plan new_one_pass "$one_pass" /dev/null "$quarveld"
plan new_version "$one_pass" /dev/null "$quarveld" --version
if [[ -n $old_quarveld ]]; then
  plan old_one_pass "$one_pass" /dev/null "$old_quarveld"
  plan old_version "$one_pass" /dev/null "$old_quarveld" --version
fi
run_plan "$start_rounds" 5
say ""
say "Start-up: one pass over 10 entries, and --version, beside /bin/true ($start_rounds rounds)"
time_row "/bin/true" true
time_row "quarveld, one pass" new_one_pass
time_row "quarveld --version" new_version
if [[ -n $old_quarveld ]]; then
  time_row "quarveld, one pass, OLD" old_one_pass
  time_row "quarveld --version, OLD" old_version
fi
ratio_row "one-pass run / /bin/true" new_one_pass true "<=" 1.35
ratio_row "--version / /bin/true" new_version true "<=" 1.0
old_row "one-pass run, new / old" new_one_pass old_one_pass "<=" 0.8
old_row "--version, new / old" new_version old_version "<=" 0.8

# The system calls of a one-pass run, and of a pass (what five passes make
# beyond one, a fifth of it), from strace -c.
calls_of() {
  (cd "$1" && strace -f -c -o "$tmp/calls.txt" "$quarveld" >/dev/null 2>&1) || return 1
  awk '$NF == "total" { print ($4 ~ /^[0-9]+$/ ? $4 : $3) }' "$tmp/calls.txt"
}
if command -v strace >/dev/null; then
  GEN_LISTING=$gen_listing sh "$repo/bench/make_board.sh" "$tmp/five_passes" 10 5
  one_calls=$(calls_of "$one_pass")
  five_calls=$(calls_of "$tmp/five_passes")
  pass_calls=$(awk -v a="$one_calls" -v b="$five_calls" 'BEGIN { printf "%.1f", (b - a) / 4 }')
  say "  system calls: one pass $one_calls, five passes $five_calls (strace -c)"
  row "system calls of a one-pass run" "$one_calls" "$one_calls" "$one_calls" "<=" 60
  row "system calls of a pass" "$pass_calls" "$pass_calls" "$pass_calls" "<=" 15
else
  missing_row "system calls of a one-pass run" "<=" 60 "strace is not installed"
  missing_row "system calls of a pass" "<=" 15 "strace is not installed"
fi

# ---------------------------------------------------------------------------
# the realistic board: many listings of a few hundred entries, where a pass
# costs its opens and its console lines as much as its readings

real_awk=awk
command -v mawk >/dev/null && real_awk=mawk
# The peer must write the program's very target for the same draws first.
say ""
sh "$repo/bench/check_awk_peer.sh" "$quarveld" "$gen_listing" "$real_awk" >"$tmp/peer_check.txt" 2>&1 ||
  die "the awk peer does not write quarveld's target: $(cat "$tmp/peer_check.txt")"
say "$(tail -n 1 "$tmp/peer_check.txt")"
(cd "$realistic" && "$quarveld" >"$tmp/console.txt") || die "quarveld failed on the realistic board"
grep -q "Completed Successfully" "$tmp/console.txt" || die "quarveld did not complete on the realistic board"
plan new_realistic "$realistic" /dev/null "$quarveld"
[[ -n $old_quarveld ]] && plan old_realistic "$realistic" /dev/null "$old_quarveld"
plan awk_realistic "$realistic" /dev/null /usr/bin/env AWK="$real_awk" AWK_PEER_SEED=1 sh "$repo/bench/awk_peer.sh"
run_plan "$rounds" 1
say ""
say "The realistic board: 200 listings of 50 to 2,000 entries, 50 passes"
time_row "quarveld" new_realistic
mean_of() { awk -v n="$1" -v f="$(field_number "$2")" '$1 == n { s += $f; c++ } END { printf "%.6g", s / c }' "$results"; }
printf '  %-52s %10s\n' "quarveld, user time (mean)" "$(seconds "$(mean_of new_realistic user)")"
if [[ -n $old_quarveld ]]; then
  time_row "quarveld, OLD" old_realistic
  printf '  %-52s %10s\n' "quarveld, OLD, user time (mean)" "$(seconds "$(mean_of old_realistic user)")"
fi
time_row "awk peer with $real_awk" awk_realistic
ratio_row "realistic board, awk peer ($real_awk) / quarveld" awk_realistic new_realistic ">=" 15
old_row "realistic board, user time, new / old" new_realistic old_realistic "<=" 0.8 user

# ---------------------------------------------------------------------------
# the count pass: quarveld_bench's count_entries over the same bytes, the
# build's own and OLD's in turns; each round's time is the benchmark's
# real time per reading, so new / old is the ratio of throughputs inverted.

bench_block() {
  local r name bench
  mkdir -p "$tmp/listings-new" "$tmp/listings-old"
  plan bench_new "$tmp" "$tmp/bench_new.{round}.json" "$quarveld_bench" \
    --listings="$tmp/listings-new" --benchmark_filter='^count_entries/32767/mixed$' \
    --benchmark_min_time=0.3 --benchmark_format=json
  if [[ -n $old_bench ]]; then
    plan bench_old "$tmp" "$tmp/bench_old.{round}.json" "$old_bench" \
      --listings="$tmp/listings-old" --benchmark_filter='^count_entries/32767/mixed$' \
      --benchmark_min_time=0.3 --benchmark_format=json
  fi
  run_plan "$bench_rounds" 0
  cmp -s "$tmp/listings-new/32767-mixed" "$board/DIR001" ||
    die "the benchmark's listing differs from the board's"
  for name in bench_new bench_old; do
    for ((r = 0; r < bench_rounds; r++)); do
      [[ -f $tmp/$name.$r.json ]] || continue
      awk -v n="count_$name" -v r="$r" -F': *' '
        /"real_time"/ { t = $2; sub(/,$/, "", t) }
        /"time_unit"/ { u = $2; gsub(/[",]/, "", u) }
        END { s = u == "ns" ? 1e-9 : u == "us" ? 1e-6 : u == "ms" ? 1e-3 : 1; printf "%s %d %.9f 0 0 0 0\n", n, r, t * s }' \
        "$tmp/$name.$r.json" >>"$results"
    done
  done
}
bench_block
say ""
say "The count pass: count_entries/32767/mixed in quarveld_bench ($bench_rounds rounds, each one process)"
time_row "a reading, NEW" count_bench_new
if [[ -n $old_bench ]]; then
  time_row "a reading, OLD" count_bench_old
  # throughput new / old is time old / time new
  ratio_row "count pass throughput, new / old" count_bench_old count_bench_new ">=" 1.6
else
  missing_row "count pass throughput, new / old" ">=" 1.6 "no OLD quarveld_bench"
fi

# ---------------------------------------------------------------------------
# peak memory: wait4's peak resident set of each run

plan rss_small "$small" /dev/null "$quarveld"
plan rss_large "$board" /dev/null "$quarveld"
plan rss_one "$one_pass" /dev/null "$quarveld"
plan rss_many "$many_passes" /dev/null "$quarveld"
[[ -n $old_quarveld ]] && plan rss_old_large "$board" /dev/null "$old_quarveld"
run_plan "$rounds" 0
say ""
say "Peak memory (resident set, KiB)"
declare -A rss_label=([rss_small]="10 entries, $passes passes" [rss_large]="$entries entries, $passes passes"
  [rss_one]="10 entries, 1 pass" [rss_many]="10 entries, 1,000 passes" [rss_old_large]="$entries entries, $passes passes, OLD")
for n in rss_small rss_large rss_one rss_many rss_old_large; do
  has_runs "$n" || continue
  read -r m p25 p75 < <(stats "$n" rss)
  read -r f _ < <(stats "$n" faults)
  printf '  %-52s %10s  [%s - %s]  %s minor page faults\n' "${rss_label[$n]}" "$m" "$p25" "$p75" "$f"
done
ratio_row "peak memory, 32,767 entries / 10 entries" rss_large rss_small "<=" 1.05 rss
read -r m p25 p75 < <(stats rss_large rss)
row "peak memory, 32,767 entries, MiB" "$(awk -v k="$m" 'BEGIN { print k / 1024 }')" \
  "$(awk -v k="$p25" 'BEGIN { print k / 1024 }')" "$(awk -v k="$p75" 'BEGIN { print k / 1024 }')" "<=" 1.5
ratio_row "peak memory, 1,000 passes / 1 pass" rss_many rss_one "<=" 1.02 rss
old_row "peak memory, 32,767 entries, new / old" rss_large rss_old_large "<=" 1.10 rss

# ---------------------------------------------------------------------------
# the awk peer on the large board

if ((awk_rounds > 0)); then
  awk_names=(awk)
  awk_real=$(readlink -f "$(command -v awk)")
  for other in mawk gawk; do
    if command -v "$other" >/dev/null && [[ $(readlink -f "$(command -v "$other")") != "$awk_real" ]]; then
      awk_names+=("$other")
    fi
  done
  plan awk_quarveld "$board" /dev/null "$quarveld"
  for a in "${awk_names[@]}"; do
    plan "awk_peer_$a" "$board" /dev/null /usr/bin/env AWK="$a" AWK_PEER_SEED=1 sh "$repo/bench/awk_peer.sh"
  done
  run_plan "$awk_rounds" 0
  say ""
  say "The awk peer on the 32,767-entry board ($awk_rounds rounds)"
  time_row "quarveld" awk_quarveld
  for a in "${awk_names[@]}"; do
    time_row "awk peer with $a$([[ $a == awk ]] && echo " (here $(basename "$awk_real"))")" "awk_peer_$a"
    ratio_row "awk peer ($a) / quarveld, 32,767 entries" "awk_peer_$a" awk_quarveld ">=" 20
  done
fi

# ---------------------------------------------------------------------------
# the console on a terminal, beside the same run into a file

# side_by_side NAME BOARD: runs quarveld in BOARD in a detached tmux pane of
# 80x25, in turns with its console on the pane and sent to a file, $rounds
# times each after one of each to warm up, timed by the pane's own bash
# (EPOCHREALTIME, no process started for the clock); the runs go into the
# results as NAME_terminal and NAME_file, round by round.
side_by_side() {
  local name=$1 dir=$2
  {
    echo "cd $(printf '%q' "$dir")"
    echo "q=$(printf '%q' "$quarveld")"
    echo '"$q"; "$q" > console.txt'
    echo "for ((i = 0; i < $rounds; i++)); do"
    echo "  s=\$EPOCHREALTIME; \"\$q\"; e=\$EPOCHREALTIME; echo \"\$s \$e\" >> $(printf '%q' "$tmp/$name.terminal")"
    echo "  s=\$EPOCHREALTIME; \"\$q\" > console.txt; e=\$EPOCHREALTIME; echo \"\$s \$e\" >> $(printf '%q' "$tmp/$name.file")"
    echo "done"
    echo "echo 0 > $(printf '%q' "$tmp/$name.status")"
  } >"$tmp/$name.sh"
  tmux -L "$tmux_socket" -f /dev/null new-session -d -x 80 -y 25 "bash $(printf '%q' "$tmp/$name.sh")"
  while tmux -L "$tmux_socket" has-session 2>/dev/null; do sleep 0.2; done
  [[ $(cat "$tmp/$name.status" 2>/dev/null) == 0 ]] || die "quarveld on the terminal failed ($name)"
  local kind
  for kind in terminal file; do
    # start and end in seconds (a decimal comma where the locale has one)
    tr , . <"$tmp/$name.$kind" | awk -v n="${name}_$kind" '{ printf "%s %d %.6f 0 0 0 0\n", n, NR - 1, $2 - $1 }' >>"$results"
  done
}

say ""
say "The console on a terminal (tmux 80x25), beside the same run into a file, in turns"
if command -v tmux >/dev/null; then
  side_by_side large "$board"
  time_row "$entries entries, $passes passes, into a file" large_file
  time_row "the same on the terminal" large_terminal
  ratio_row "terminal / file, $entries entries, $passes passes" large_terminal large_file "<=" 1.01
  side_by_side many "$many_passes"
  time_row "10 entries, 1,000 passes, into a file" many_file
  time_row "the same on the terminal" many_terminal
  ratio_row "terminal / file, 10 entries, 1,000 passes" many_terminal many_file "<=" 1.18
else
  say "  skipped: tmux is not installed (Debian package tmux)"
fi

# ---------------------------------------------------------------------------
# the summary

say ""
printf '  %-52s %7s  %-14s  %-8s %s\n' "row" "median" "[25th - 75th]" "limit" "verdict"
cat "$summary"
