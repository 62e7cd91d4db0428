#!/usr/bin/env bash
# compare.sh: times QUARVELD against the physical limit and against the script
# a sysop would write instead, in one invocation.
#
#   bench/compare.sh [BUILD_DIR]
#
# BUILD_DIR is a build with the benchmarks on (QUARVELD_BENCH=ON); the
# default is build/release, which is configured with the release preset when
# it does not exist yet. The build is brought up to date for quarveld,
# gen_listing, read_loop and quarveld_bench, which builds nothing when they
# are current.
#
# In a temporary folder, removed at the end, it sets up boards of one listing
# of 32,767 entries (mix "mixed", and mix "short") and a run of 100 passes,
# boards of 10 entries and 100, 1 and 1,000 passes, and a realistic board
# (bench/make_realistic_board.sh: 200 listings of 50 to 2,000 entries, 50
# passes), then measures:
#
#   1. quarveld, 100 passes, console output to a file, on both mixes
#   2. on the same bytes that such a run reads (every listing once to the
#      end, and once to the chosen entry: on average the first half of the
#      listing and half a read piece more), in one process each: wc -l, the
#      proxy for the physical limit, and read_loop, a bare read() loop in
#      64 KiB pieces, the floor of any reading through read(); where strace
#      is installed, the bytes one run really read are shown beside them
#   3. the awk peer (bench/awk_peer.sh) on the 32,767-entry board, with awk
#      and, where installed and different, with mawk and gawk; and quarveld
#      against the awk peer under mawk on the realistic board
#   4. quarveld with its console on a real terminal (tmux, 80x25) beside the
#      same run into a file: the large board, and a board of 10 entries and
#      1,000 passes, where the console's share is largest
#   5. the reading's throughput in quarveld_bench over the very same bytes
#      (count_entries/32767/mixed: the first reading; load_description/32767/
#      mixed: both readings as the program does them) beside wc -l's
#   6. peak memory (/usr/bin/time -v) of runs over the 10-entry and the
#      32,767-entry listing, and of 1 and 1,000 passes over 10 entries
#
# and prints each result with the ratio that the targets are set on:
#   whole run <= 1.0 x wc -l and <= 1.6 x read_loop over the bytes it reads,
#   on both mixes;  realistic board >= 40x faster than the awk peer under
#   mawk;  counting throughput >= 0.5 x wc -l's;  whole run >= 20x faster
#   than the awk peer;  terminal <= 1.05 x file for the large board and
#   <= 1.3 x for 10 entries and 1,000 passes;  peak memory 32,767 vs 10
#   entries <= 1.10, 1,000 vs 1 pass <= 1.02.
#
# Times are medians, from hyperfine when it is installed (Debian package
# hyperfine), else from repeated runs timed here. Environment: RUNS (quarveld
# and wc -l runs, default 10), AWK_RUNS (awk peer runs, default 3), TIMER=loop
# (time the runs here even where hyperfine is installed).

set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
default_build=$repo/build/release
build=${1:-$default_build}
runs=${RUNS:-10}
awk_runs=${AWK_RUNS:-3}
entries=32767
passes=100

say() { printf '%s\n' "$*"; }
die() {
  printf 'compare.sh: %s\n' "$*" >&2
  exit 1
}

# ---------------------------------------------------------------------------
# the build

targets=(quarveld gen_listing read_loop quarveld_bench)
if [[ -f $build/CMakeCache.txt ]]; then
  grep -q '^QUARVELD_BENCH:BOOL=ON' "$build/CMakeCache.txt" ||
    die "$build is configured without QUARVELD_BENCH=ON"
  cmake --build "$build" --target "${targets[@]}" >/dev/null ||
    die "building ${targets[*]} in $build failed"
elif [[ $build == "$default_build" ]]; then
  say "Configuring and building the release preset in $build"
  (cd "$repo" && cmake --preset release >/dev/null &&
    cmake --build --preset release --target "${targets[@]}" >/dev/null) ||
    die "building the release preset failed"
else
  die "$build is not a build folder; configure it with -DQUARVELD_BENCH=ON first"
fi
build=$(cd "$build" && pwd)
quarveld=$build/quarveld
gen_listing=$build/bench/gen_listing
read_loop=$build/bench/read_loop
quarveld_bench=$build/bench/quarveld_bench
for tool in "$quarveld" "$gen_listing" "$read_loop" "$quarveld_bench"; do
  [[ -x $tool ]] || die "$tool is missing after the build"
done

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
short_mix=$tmp/short_mix
small=$tmp/small
one_pass=$tmp/one_pass
many_passes=$tmp/many_passes
realistic=$tmp/realistic
GEN_LISTING=$gen_listing sh "$repo/bench/make_board.sh" "$board" "$entries" "$passes"
GEN_LISTING=$gen_listing MIX=short sh "$repo/bench/make_board.sh" "$short_mix" "$entries" "$passes"
GEN_LISTING=$gen_listing sh "$repo/bench/make_board.sh" "$small" 10 "$passes"
GEN_LISTING=$gen_listing sh "$repo/bench/make_board.sh" "$one_pass" 10 1
GEN_LISTING=$gen_listing sh "$repo/bench/make_board.sh" "$many_passes" 10 1000
GEN_LISTING=$gen_listing sh "$repo/bench/make_realistic_board.sh" "$realistic" 200 50
listing_bytes=$(wc -c <"$board/DIR001")
listing_bytes=$((listing_bytes))

q() { printf '%q' "$1"; }

# ---------------------------------------------------------------------------
# timing: "measure NAME RUNS WARMUP COMMAND" runs COMMAND with bash and sets
# median_s to the median of its wall-clock times in seconds; the command must
# exit 0.

if [[ ${TIMER:-} != loop ]] && command -v hyperfine >/dev/null; then
  timer=hyperfine
else
  timer=loop
fi

median_of() { # FILE of nanosecond times: their median in seconds
  sort -n "$1" | awk '{ t[NR] = $1 } END { m = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2; printf "%.6f", m / 1e9 }'
}
seconds() { awk -v s="$1" 'BEGIN { printf "%.3f s", s }'; }

json_number() { # FIELD FILE: the first value of FIELD in a JSON file
  grep -o "\"$1\": *[-0-9.eE+]*" "$2" | head -n 1 | sed 's/.*: *//'
}

measure() {
  local name=$1 count=$2 warmup=$3 cmd=$4
  if [[ $timer == hyperfine ]]; then
    hyperfine --style none --shell bash --runs "$count" --warmup "$warmup" \
      --export-json "$tmp/$name.json" -n "$name" "$cmd" >"$tmp/$name.log" 2>&1 ||
      { cat "$tmp/$name.log" >&2; die "$name failed"; }
    median_s=$(json_number median "$tmp/$name.json")
    spread="$count runs, min $(seconds "$(json_number min "$tmp/$name.json")"), max $(seconds "$(json_number max "$tmp/$name.json")")"
  else
    local i start end
    for ((i = 0; i < warmup; i++)); do bash -c "$cmd" >/dev/null 2>&1 || die "$name failed"; done
    : >"$tmp/$name.times"
    for ((i = 0; i < count; i++)); do
      start=$(date +%s%N)
      bash -c "$cmd" || die "$name failed"
      end=$(date +%s%N)
      echo $((end - start)) >>"$tmp/$name.times"
    done
    median_s=$(median_of "$tmp/$name.times")
    spread="$count runs, min $(seconds "$(sort -n "$tmp/$name.times" | head -n 1 | awk '{ print $1 / 1e9 }')"), max $(seconds "$(sort -n "$tmp/$name.times" | tail -n 1 | awk '{ print $1 / 1e9 }')")"
  fi
}

# quarveld_in NAME RUNS WARMUP BOARD: measure's numbers for quarveld run in
# BOARD with its console going to a file (console.txt in $tmp, kept for the
# checks), started without a shell in between where hyperfine is used.
quarveld_in() {
  local name=$1 count=$2 warmup=$3 dir=$4
  (cd "$dir" && "$quarveld" >"$tmp/console.txt") || die "$name failed"
  if [[ $timer == hyperfine ]]; then
    (cd "$dir" && hyperfine --style none -N --runs "$count" --warmup "$warmup" \
      --export-json "$tmp/$name.json" -n "$name" "$quarveld" >"$tmp/$name.log" 2>&1) ||
      { cat "$tmp/$name.log" >&2; die "$name failed"; }
    median_s=$(json_number median "$tmp/$name.json")
    spread="$count runs, min $(seconds "$(json_number min "$tmp/$name.json")"), max $(seconds "$(json_number max "$tmp/$name.json")")"
  else
    measure "$name" "$count" "$warmup" "cd $(q "$dir") && $(q "$quarveld") > /dev/null"
  fi
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# verdict VALUE OP LIMIT: "met" or "MISSED"
verdict() { awk -v v="$1" -v op="$2" -v l="$3" 'BEGIN { ok = op == ">=" ? v >= l : v <= l; print ok ? "met" : "MISSED" }'; }
rate() { awk -v b="$1" 'BEGIN { printf "%.2f GB/s", b / 1e9 }'; }
# show LABEL VALUE [NOTE]: one result line
show() { printf '  %-44s %11s   %s\n' "$1" "$2" "${3:-}"; }

say "QUARVELD benchmarks, $(date +%F), $(nproc) cores, $(grep -m 1 'model name' /proc/cpuinfo | sed 's/.*: *//')"
say "listing: $entries entries (mix mixed), $listing_bytes bytes; $passes passes; times are medians ($timer)"
say "sweeps this processor runs: $("$quarveld_bench" --sweeps)"

# ---------------------------------------------------------------------------
# 1. quarveld, console to a file, and 2. its peers over the bytes it reads

# bytes_read BOARD: what one run over BOARD read through read(), from
# strace; empty when strace is not installed or not allowed here.
bytes_read() {
  command -v strace >/dev/null || return 0
  (cd "$1" && strace -f -qq -e trace=read -o "$tmp/strace.txt" "$quarveld" >/dev/null 2>&1) ||
    return 0
  awk -F'= ' '/read\(/ && $NF ~ /^[0-9]+$/ { s += $NF } END { printf "%.0f", s }' "$tmp/strace.txt"
}

# whole_run NAME BOARD: times quarveld over BOARD's one listing, and wc -l
# and read_loop over the bytes such a run reads: the listing to its end and
# its first half and half a read piece more, once each per pass.  Sets
# run_s, wc_s and loop_s.
whole_run() {
  local name=$1 dir=$2 size half i args=()
  size=$(wc -c <"$dir/DIR001")
  half=$((size / 2 + 32768))
  ((half > size)) && half=$size
  head -c "$half" "$dir/DIR001" >"$tmp/$name.half"
  for ((i = 0; i < passes; i++)); do args+=("$(q "$dir/DIR001")" "$(q "$tmp/$name.half")"); done
  quarveld_in "quarveld_$name" "$runs" 1 "$dir"
  run_s=$median_s
  grep -q "Directory contains $entries files!" "$tmp/console.txt" ||
    die "quarveld did not count $entries entries on the $name board"
  show "quarveld, console not a terminal" "$(seconds "$run_s")" "$spread"
  measure "wc_$name" "$runs" 1 "wc -l ${args[*]} > /dev/null"
  wc_s=$median_s
  show "wc -l over the same bytes" "$(seconds "$wc_s")" \
    "$spread; quarveld takes $(ratio "$run_s" "$wc_s") x as long"
  measure "loop_$name" "$runs" 1 "$(q "$read_loop") ${args[*]} > /dev/null"
  loop_s=$median_s
  show "read() loop over the same bytes" "$(seconds "$loop_s")" \
    "$spread; quarveld takes $(ratio "$run_s" "$loop_s") x as long"
  local run_bytes
  peer_bytes=$("$read_loop" "$dir/DIR001" "$tmp/$name.half")
  peer_bytes=$((peer_bytes * passes))
  run_bytes=$(bytes_read "$dir")
  if [[ -n $run_bytes ]]; then
    show "bytes read" "$(ratio "$run_bytes" "$size") x" \
      "listings' worth by one run (strace), $(ratio "$peer_bytes" "$size") x by the peers"
  else
    show "bytes read by the peers" "$(ratio "$peer_bytes" "$size") x" \
      "listings' worth (strace is not installed to count a run's)"
  fi
}

say ""
say "Whole runs over the 32,767-entry board (mix mixed)"
whole_run mixed "$board"
mixed_run_s=$run_s
mixed_wc=$(ratio "$run_s" "$wc_s")
mixed_loop=$(ratio "$run_s" "$loop_s")
mixed_peer_bytes=$peer_bytes
mixed_wc_s=$wc_s

short_bytes=$(wc -c <"$short_mix/DIR001")
say ""
say "Whole runs over the 32,767-entry board (mix short, $((short_bytes)) bytes)"
whole_run short "$short_mix"
short_wc=$(ratio "$run_s" "$wc_s")
short_loop=$(ratio "$run_s" "$loop_s")

# ---------------------------------------------------------------------------
# 3. the awk peer

say ""
say "The awk peer on the 32,767-entry board (mix mixed)"

awk_names=(awk)
awk_real=$(readlink -f "$(command -v awk)")
for other in mawk gawk; do
  if command -v "$other" >/dev/null && [[ $(readlink -f "$(command -v "$other")") != "$awk_real" ]]; then
    awk_names+=("$other")
  fi
done
declare -A awk_s
for a in "${awk_names[@]}"; do
  measure "awk_peer_$a" "$awk_runs" 0 \
    "cd $(q "$board") && AWK=$a AWK_PEER_SEED=1 sh $(q "$repo/bench/awk_peer.sh")"
  awk_s[$a]=$median_s
  if [[ $a == awk ]]; then label="awk (here $(basename "$awk_real"))"; else label=$a; fi
  show "awk peer with $label" "$(seconds "$median_s")" \
    "$spread; $(ratio "$median_s" "$mixed_run_s") x quarveld's time"
done

# ---------------------------------------------------------------------------
# 4. quarveld on a real terminal, beside the same run into a file

# side_by_side NAME BOARD: runs quarveld in BOARD in a detached tmux pane of
# 80x25, in turns with its console on the pane and sent to a file, RUNS
# times each after one of each to warm up, timed by the pane's own bash
# (EPOCHREALTIME, no process started for the clock); sets term_s and file_s
# to the medians, and term_size
side_by_side() {
  local name=$1 dir=$2
  {
    echo "cd $(q "$dir")"
    echo "stty size > $(q "$tmp/$name.size")"
    echo "q=$(q "$quarveld")"
    echo '"$q"; "$q" > console.txt'
    echo "for ((i = 0; i < $runs; i++)); do"
    echo "  s=\$EPOCHREALTIME; \"\$q\"; e=\$EPOCHREALTIME; echo \"\$s \$e\" >> $(q "$tmp/$name.terminal")"
    echo "  s=\$EPOCHREALTIME; \"\$q\" > console.txt; e=\$EPOCHREALTIME; echo \"\$s \$e\" >> $(q "$tmp/$name.file")"
    echo "done"
    echo "echo 0 > $(q "$tmp/$name.status")"
  } >"$tmp/$name.sh"
  tmux -L "$tmux_socket" -f /dev/null new-session -d -x 80 -y 25 "bash $(q "$tmp/$name.sh")"
  while tmux -L "$tmux_socket" has-session 2>/dev/null; do sleep 0.2; done
  [[ $(cat "$tmp/$name.status" 2>/dev/null) == 0 ]] || die "quarveld on the terminal failed ($name)"
  local kind
  for kind in terminal file; do
    # start and end in seconds (a decimal comma where the locale has one)
    tr , . <"$tmp/$name.$kind" | awk '{ printf "%.0f\n", ($2 - $1) * 1e9 }' >"$tmp/$name.$kind.ns"
  done
  term_s=$(median_of "$tmp/$name.terminal.ns")
  file_s=$(median_of "$tmp/$name.file.ns")
  local rows columns
  read -r rows columns <"$tmp/$name.size"
  term_size=${columns}x$rows
}

# terminal_beside_file: the block of the terminal's ratios.  The terminal's
# cost is per console line, so it shows most in a run of many passes over a
# small listing: the board of 10 entries and 1,000 passes.  The run paints
# in its own thread, at most once a frame (16 ms) and whenever a reader
# needs the screen, so the terminal may cost it at most 1.05 x the file
# run's time on the large board and 1.3 x on the small one.  Sets
# term_large_s, file_large_s, term_short_s and file_short_s (empty without
# tmux).
terminal_beside_file() {
  term_large_s=
  term_short_s=
  say ""
  say "The console on a terminal, beside the same run into a file (in turns, $runs runs each)"
  if ! command -v tmux >/dev/null; then
    show "quarveld, console on a terminal" "skipped" "tmux is not installed (Debian package tmux)"
    return 0
  fi
  side_by_side large "$board"
  term_large_s=$term_s
  file_large_s=$file_s
  show "$entries entries, $passes passes, into a file" "$(seconds "$file_large_s")"
  show "the same on tmux $term_size" "$(seconds "$term_large_s")" \
    "$(ratio "$term_large_s" "$file_large_s") x the file run"
  side_by_side many_passes "$many_passes"
  term_short_s=$term_s
  file_short_s=$file_s
  show "10 entries, 1000 passes, into a file" "$(seconds "$file_short_s")"
  show "the same on tmux $term_size" "$(seconds "$term_short_s")" \
    "$(ratio "$term_short_s" "$file_short_s") x the file run"
  local large short
  large=$(ratio "$term_large_s" "$file_large_s")
  short=$(ratio "$term_short_s" "$file_short_s")
  show "terminal / file, $entries entries, $passes passes" "$large x" \
    "limit 1.05: $(verdict "$large" "<=" 1.05)"
  show "terminal / file, 10 entries, 1000 passes" "$short x" \
    "limit 1.3: $(verdict "$short" "<=" 1.3)"
}
terminal_beside_file

# ---------------------------------------------------------------------------
# 5. reading throughput beside wc -l's, on the same bytes

"$quarveld_bench" --listings="$tmp/listings" \
  --benchmark_filter='^(read_only|newline_count|line_reader|count_entries|load_description)/32767/mixed$' \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_format=json >"$tmp/micro.json" 2>"$tmp/micro.log" ||
  { cat "$tmp/micro.log" >&2; die "quarveld_bench failed"; }
cmp -s "$tmp/listings/32767-mixed" "$board/DIR001" ||
  die "the benchmark's listing differs from the board's"
micro_rate() { # the median bytes per second of one benchmark
  awk -v want="\"$1_median\"" '
    /"name":/ { name = $2; sub(/,$/, "", name) }
    /"bytes_per_second":/ && name == want { v = $2; sub(/,$/, "", v); print v; exit }' "$tmp/micro.json"
}
read_rate=$(micro_rate read_only/32767/mixed)
newline_rate=$(micro_rate newline_count/32767/mixed)
reader_rate=$(micro_rate line_reader/32767/mixed)
count_rate=$(micro_rate count_entries/32767/mixed)
load_rate=$(micro_rate load_description/32767/mixed)
wc_rate=$(awk -v b="$mixed_peer_bytes" -v s="$mixed_wc_s" 'BEGIN { printf "%.0f", b / s }')
say ""
say "Throughput over the same $listing_bytes bytes (quarveld_bench, median of 5)"
show "wc -l (its run above)" "$(rate "$wc_rate")"
show "read() alone, 64 KiB pieces" "$(rate "$read_rate")" "$(ratio "$read_rate" "$wc_rate") x wc -l"
show "LF count with memchr, in process" "$(rate "$newline_rate")" "$(ratio "$newline_rate" "$wc_rate") x wc -l"
show "LineReader, every line" "$(rate "$reader_rate")" "$(ratio "$reader_rate" "$wc_rate") x wc -l"
show "entry count, first reading" "$(rate "$count_rate")" "$(ratio "$count_rate" "$wc_rate") x wc -l"
show "load_description, both readings" "$(rate "$load_rate")" "$(ratio "$load_rate" "$wc_rate") x wc -l"

# ---------------------------------------------------------------------------
# 3b. The realistic board: many listings of a few hundred entries, where a pass
# costs its opens and its console lines as much as its readings.
real_awk=awk
command -v mawk >/dev/null && real_awk=mawk
say ""
say "The realistic board: 200 listings of 50 to 2,000 entries, 50 passes"
quarveld_in quarveld_realistic "$((runs * 3))" 3 "$realistic"
realistic_s=$median_s
grep -q "Completed Successfully" "$tmp/console.txt" || die "quarveld did not complete on the realistic board"
show "quarveld, console not a terminal" "$(seconds "$realistic_s")" "$spread"
measure awk_realistic "$awk_runs" 1 \
  "cd $(q "$realistic") && AWK=$real_awk AWK_PEER_SEED=1 sh $(q "$repo/bench/awk_peer.sh")"
realistic_awk_s=$median_s
show "awk peer with $real_awk" "$(seconds "$realistic_awk_s")" \
  "$spread; $(ratio "$realistic_awk_s" "$realistic_s") x quarveld's time"

# ---------------------------------------------------------------------------
# 6. peak memory

# peak BOARD: sets peak_kb and faults to the medians of nine runs' peak
# resident set (KiB) and minor page faults.  The resident set of the same run
# wanders by some 100 KiB (how many pages of the shared C library come in
# with each fault), the page faults hardly at all.
peak() {
  local i
  : >"$tmp/peak.kb"
  : >"$tmp/peak.faults"
  for i in 1 2 3 4 5 6 7 8 9; do
    (cd "$1" && /usr/bin/time -v "$quarveld" >/dev/null 2>"$tmp/time.txt") ||
      die "quarveld failed under /usr/bin/time"
    awk -F': *' '/Maximum resident set size/ { print $2 }' "$tmp/time.txt" >>"$tmp/peak.kb"
    awk -F': *' '/Minor .* page faults/ { print $2 }' "$tmp/time.txt" >>"$tmp/peak.faults"
  done
  peak_kb=$(sort -n "$tmp/peak.kb" | sed -n 5p)
  faults=$(sort -n "$tmp/peak.faults" | sed -n 5p)
}
mem_small=
mem_big=
say ""
say "Peak memory (/usr/bin/time -v, median of 9)"
if /usr/bin/time -v true >/dev/null 2>&1; then
  peak "$small"
  mem_small=$peak_kb
  faults_small=$faults
  peak "$board"
  mem_big=$peak_kb
  faults_big=$faults
  show "10 entries, $passes passes" "$mem_small KiB" "$faults_small minor page faults"
  show "$entries entries, $passes passes" "$mem_big KiB" \
    "$faults_big minor page faults; $(ratio "$mem_big" "$mem_small") x the 10-entry run"
  peak "$one_pass"
  mem_one=$peak_kb
  show "10 entries, 1 pass" "$mem_one KiB" "$faults minor page faults"
  peak "$many_passes"
  mem_many=$peak_kb
  show "10 entries, 1,000 passes" "$mem_many KiB" \
    "$faults minor page faults; $(ratio "$mem_many" "$mem_one") x the 1-pass run"
else
  show "peak memory" "skipped" "/usr/bin/time is not installed (Debian package time)"
fi

# ---------------------------------------------------------------------------
# the targets

say ""
printf '  %-44s %8s   %-7s %s\n' "target" "ratio" "limit" "verdict"
row() { printf '  %-44s %8s   %-7s %s\n' "$1" "$2" "$3 $4" "$(verdict "$2" "$3" "$4")"; }
row "whole run / wc -l, same bytes (mixed)" "$mixed_wc" "<=" 1.0
row "whole run / read() loop, same bytes (mixed)" "$mixed_loop" "<=" 1.6
row "whole run / wc -l, same bytes (short)" "$short_wc" "<=" 1.0
row "whole run / read() loop, same bytes (short)" "$short_loop" "<=" 1.6
row "realistic board: awk peer ($real_awk) / quarveld" "$(ratio "$realistic_awk_s" "$realistic_s")" ">=" 40
row "entry count throughput / wc -l's" "$(ratio "$count_rate" "$wc_rate")" ">=" 0.5
row "load_description throughput / wc -l's" "$(ratio "$load_rate" "$wc_rate")" ">=" 0.5
for a in "${awk_names[@]}"; do
  row "awk peer ($a) time / quarveld's" "$(ratio "${awk_s[$a]}" "$mixed_run_s")" ">=" 20
done
if [[ -n $term_large_s ]]; then
  row "terminal / file, $entries entries, $passes passes" "$(ratio "$term_large_s" "$file_large_s")" "<=" 1.05
  row "terminal / file, 10 entries, 1000 passes" "$(ratio "$term_short_s" "$file_short_s")" "<=" 1.3
fi
if [[ -n $mem_small ]]; then
  row "peak memory, $entries / 10 entries" "$(ratio "$mem_big" "$mem_small")" "<=" 1.1
  row "peak memory, 1,000 passes / 1 pass" "$(ratio "$mem_many" "$mem_one")" "<=" 1.02
fi
