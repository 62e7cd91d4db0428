#!/bin/sh
# awk_peer.sh: pads the upload listing with random entries of the board's
# PCBoard listings, the way a sysop would script it with sh and awk. It is the
# yardstick that the benchmarks hold QUARVELD against, so it follows the same
# rules: the same configuration file, the same entry-line test, the same choice
# of entry, two readings of the listing per pass, the same date stamp and the
# same way of writing the target listing.
#
#   cd BOARD && sh awk_peer.sh
#
# Reads QUARVELD.CFG in the current directory, eleven lines by position:
#   1..5  excluded listing numbers     6  target listing
#   7     always_append (1 = on)       8  highest listing number
#   9     entries per run (passes)    10  stamp_today (1 = on)
#   11    folder of the listings
# Paths may be written with "\"; every "\" becomes "/".
#
# Environment:
#   AWK             the awk to run (default: awk); mawk and gawk both work
#   AWK_PEER_SEED   a number 1..2147483646 to repeat a run's draws; without it
#                   the seed comes from the clock and the process id
#
# Differences from QUARVELD, none of which shows in the target listing: no
# progress lines are printed; a failure is reported on standard error with
# its error number and the script exits with status 1 (an empty listing ends
# the run with status 0, as a completed run does); a drive letter in a path is
# passed on unchanged.

LC_ALL=C
export LC_ALL
AWK=${AWK:-awk}

fail() {
  printf '%s\n' "$@" >&2
  exit 1
}

# ---------------------------------------------------------------------------
# awk programs

# Lines of MS-DOS text: a line ends at CR, and an LF right after the CR
# belongs to that line end (a lone LF is part of the line). A Ctrl-Z ends the
# data: the line it stands in ends in front of it and nothing after it is
# read. Every program below starts its main rule with this.
read_rule='
BEGIN { RS = "\r\n?" }
{
  z = index($0, "\032")
  if (z == 1) exit
  if (z > 1) { $0 = substr($0, 1, z - 1); last = 1 } else last = 0
  if (length($0) > 1006) { err = 15; exit }
}'

# The entry-line rule: "-" at columns 26 and 29, no "|" at column 32.
entry_fn='
function is_entry(s) {
  return substr(s, 29, 1) == "-" && substr(s, 26, 1) == "-" && substr(s, 32, 1) != "|"
}'

# Configuration: prints the eleven values as shell assignments. Number lines
# are read as the program reads its number lines (leading blanks, decimal with an optional
# exponent E or D, or &H, &O, &B whole numbers) and rounded half to even.
config_prog=$read_rule'
{
  line[NR] = $0
  if (NR == 11 || last) exit
}
function parse_number(t,   c, base, i, ch, d, v, ndig, mant, rest, ex, fl, diff) {
  sub(/^[ \t\n]+/, "", t)
  if (substr(t, 1, 1) == "&") {
    c = substr(t, 2, 1); i = 3
    if (c == "H" || c == "h") base = 16
    else if (c == "O" || c == "o" || c == "Q" || c == "q") base = 8
    else if (c == "B" || c == "b") base = 2
    else { base = 8; i = 2 }
    v = 0; ndig = 0
    for (;; i++) {
      ch = toupper(substr(t, i, 1))
      if (ch == "") break
      d = index("0123456789ABCDEF", ch) - 1
      if (d < 0 || d >= base) break
      v = v * base + d; ndig++
      if (v > 65535) return 0
    }
    if (ndig == 0) return 0
    return v >= 32768 ? v - 65536 : v
  }
  if (!match(t, /^[+-]?([0-9]+\.?[0-9]*|\.[0-9]*)/)) return 0
  mant = substr(t, 1, RLENGTH)
  if (mant !~ /[0-9]/) return 0
  rest = substr(t, RLENGTH + 1)
  ex = "0"
  if (match(rest, /^[EeDd][+-]?[0-9]+/)) ex = substr(rest, 2, RLENGTH - 1)
  v = (mant "e" ex) + 0
  fl = int(v); if (fl > v) fl--
  diff = v - fl
  if (diff > 0.5 || (diff == 0.5 && fl % 2 != 0)) fl++
  if (fl < -32768 || fl > 32767) { err = 6; return 0 }
  return fl
}
function shq(s,   out, i, c) {
  out = "\047"
  for (i = 1; i <= length(s); i++) {
    c = substr(s, i, 1)
    out = out (c == "\047" ? "\047\"\047\"\047" : c)
  }
  return out "\047"
}
function path_of(s) { gsub(/\\/, "/", s); return s }
END {
  if (err) exit err
  for (k = 1; k <= 11; k++) if (!(k in line)) exit 62
  split("ex1 ex2 ex3 ex4 ex5 target always_append highest passes stamp_today dir_folder", names, " ")
  for (k = 1; k <= 11; k++) {
    if (k == 6 || k == 11) continue
    val[k] = parse_number(line[k])
    if (err) exit err
  }
  folder = line[11]
  if (substr(folder, length(folder), 1) != "\\") folder = folder "\\"
  for (k = 1; k <= 11; k++) {
    if (k == 6) v = shq(path_of(line[6]))
    else if (k == 11) v = shq(path_of(folder))
    else v = val[k]
    printf "%s=%s\n", names[k], v
  }
}'

# First reading: the number of entry lines.
count_prog=$read_rule$entry_fn'
is_entry($0) { if (++count > 32767) { err = 6; exit } }
last { exit }
END { if (err) exit err; print count + 0 }'

# Second reading: walks to entry number n, keeps its entry line and up to 14
# continuation lines, stamps the date when asked, and writes the lines with
# CR LF to target: mode "rewrite" empties it first, "append" adds at its end,
# and an empty target writes to standard output.
load_prog=$read_rule$entry_fn'
!collecting {
  if (is_entry($0) && ++seen == n) { collecting = 1; slots = 0; block[slots++] = $0; if (slots == 15) exit }
  if (last) exit
  next
}
{
  if (is_entry($0)) exit
  block[slots++] = $0
  if (slots == 15 || last) exit
}
END {
  if (err) exit err
  if (!collecting) {
    print "Did not locate desired file -- inserting blank description!" > "/dev/stderr"
    slots = 1; block[0] = ""
  }
  if (stamp == 1) {
    s = block[0]
    block[0] = substr(s, 1, 23) today substr(s, 32, 47)
  }
  for (i = 0; i < slots; i++) {
    if (target == "") printf "%s\r\n", block[i]
    else if (mode == "rewrite") printf "%s\r\n", block[i] > target
    else printf "%s\r\n", block[i] >> target
  }
  if (target != "" && close(target) != 0) exit 61
}'

# ---------------------------------------------------------------------------
# configuration

[ -f QUARVELD.CFG ] || fail "" "File $(pwd)/QUARVELD.CFG not found!" "Program Aborted!"
cfg=$($AWK "$config_prog" QUARVELD.CFG)
rc=$?
[ "$rc" -eq 0 ] || fail "" "Runtime error # $rc (configuration)" "Program Aborted!"
eval "$cfg"

# ---------------------------------------------------------------------------
# random numbers: the minimal standard generator, x = x * 48271 mod (2^31 - 1);
# a draw scaled to 1..k is (x - 1) * k / (2^31 - 1) + 1, the floor of a
# uniform unit value times k, plus one.

M=2147483647
if [ -n "${AWK_PEER_SEED:-}" ]; then
  rng=$((AWK_PEER_SEED % (M - 1) + 1))
else
  rng=$(( ($(date +%s) * 1000003 + $$) % (M - 1) + 1 ))
fi
rng_next() { rng=$((rng * 48271 % M)); }

# draw K: sets drawn to a whole number in 1..K
draw() {
  rng_next
  drawn=$(( (rng - 1) * $1 / M + 1 ))
}

# ---------------------------------------------------------------------------
# the numbers that can be picked: 1..highest minus the excluded ones

acceptable=0
if [ "$highest" -ge 1 ]; then
  acceptable=$highest
  seen_ex=" "
  for e in "$ex1" "$ex2" "$ex3" "$ex4" "$ex5"; do
    if [ "$e" -ge 1 ] && [ "$e" -le "$highest" ]; then
      case $seen_ex in
        *" $e "*) ;;
        *) seen_ex="$seen_ex$e "; acceptable=$((acceptable - 1)) ;;
      esac
    fi
  done
fi

# A target that holds a Ctrl-Z in its last 256 bytes gets appended lines from
# that Ctrl-Z on, written over it. Only a target that existed before the run
# can hold one: the lines this script writes never contain a Ctrl-Z.
check_ctrl_z=0
[ "$always_append" -eq 1 ] && check_ctrl_z=1

# prints the offset of the first Ctrl-Z in the last 256 bytes of $1, or nothing
ctrl_z_offset() {
  [ -f "$1" ] || return 0
  size=$(($(wc -c < "$1")))
  start=0
  [ "$size" -gt 256 ] && start=$((size - 256))
  od -An -v -tu1 -j "$start" "$1" |
    $AWK -v start="$start" '{ for (i = 1; i <= NF; i++) { if ($i == 26) { print start + k; exit } k++ } }'
}

# ---------------------------------------------------------------------------
# passes

pass=1
while [ "$pass" -le "$passes" ]; do
  # picking a listing
  [ "$acceptable" -ge 1 ] || fail "" "No listing can be picked: every number from 1 to $highest is excluded" "Program Aborted!"
  while :; do
    draw "$highest"
    d=$drawn
    [ "$d" -eq "$ex1" ] || [ "$d" -eq "$ex2" ] || [ "$d" -eq "$ex3" ] ||
      [ "$d" -eq "$ex4" ] || [ "$d" -eq "$ex5" ] || break
  done
  case $d in
    ?) name=DIR00$d ;;
    ??) name=DIR0$d ;;
    *) name=DIR$d ;;
  esac
  listing=$dir_folder$name

  # first reading: count the entries
  [ -f "$listing" ] || fail "" "File $listing not found!" "Program Aborted!"
  count=$($AWK "$count_prog" "$listing")
  rc=$?
  [ "$rc" -eq 0 ] || fail "" "Runtime error # $rc ($listing)" "Program Aborted!"
  if [ "$count" -eq 0 ]; then
    echo "File directory selected was empty--Program Halted!"
    exit 0
  fi

  # choose the entry: never the last of a listing of two or more entries, never
  # the second-to-last of one of three or more
  while :; do
    draw "$count"
    n=$drawn
    if [ "$n" -eq "$count" ] && [ "$count" -gt 1 ]; then continue; fi
    if [ "$n" -eq $((count - 1)) ] && [ "$count" -gt 2 ]; then continue; fi
    break
  done

  today=
  [ "$stamp_today" -eq 1 ] && today=$(date +%m-%d-%y)

  # second reading: load the entry and write it to the target
  [ -f "$listing" ] || fail "" "File $listing not found!" "Program Aborted!"
  case $target in
    */*) target_dir=${target%/*}; [ -n "$target_dir" ] || target_dir=/ ;;
    *) target_dir=. ;;
  esac
  [ -d "$target_dir" ] || fail "" "File $target not found!" "Program Aborted!"
  if [ "$pass" -eq 1 ] && [ "$always_append" -ne 1 ]; then
    $AWK -v n="$n" -v stamp="$stamp_today" -v today="$today" -v mode=rewrite \
      -v target="$target" "$load_prog" "$listing"
    rc=$?
  else
    at=
    [ "$check_ctrl_z" -eq 1 ] && at=$(ctrl_z_offset "$target")
    if [ -n "$at" ]; then
      $AWK -v n="$n" -v stamp="$stamp_today" -v today="$today" -v target= \
        "$load_prog" "$listing" > "$target.awk_peer.$$" &&
        dd if="$target.awk_peer.$$" of="$target" bs=1 seek="$at" conv=notrunc 2>/dev/null
      rc=$?
      rm -f "$target.awk_peer.$$"
    else
      $AWK -v n="$n" -v stamp="$stamp_today" -v today="$today" -v mode=append \
        -v target="$target" "$load_prog" "$listing"
      rc=$?
      check_ctrl_z=0
    fi
  fi
  [ "$rc" -eq 0 ] || fail "" "Runtime error # $rc ($listing -> $target)" "Program Aborted!"
  pass=$((pass + 1))
done
