#!/bin/sh
# check_awk_peer.sh: the awk peer writes the very target bytes QUARVELD
# writes, for the same draws.
#
#   bench/check_awk_peer.sh QUARVELD GEN_LISTING [AWK]
#
# For each board below, a copy is made, QUARVELD runs in the board with its
# console sent to a file, and the listing and entry each pass drew are read
# from its lines ("Directory ... DIRnnn selected!", "Selecting File # n
# of ..."); awk_peer.sh then runs in the copy with these draws
# (AWK_PEER_DRAWS), and the two targets must be the same bytes.  The boards:
# the sample board (real listings with headers and rules, an excluded
# number, paths written with "\"), a board of 20 generated listings, the
# short mix (nearly every line an entry), listings ending at a Ctrl-Z, and
# appending (always_append 1) to targets ending in a Ctrl-Z followed by old
# text, in a line without its line end, and in a lone CR.
#
# AWK defaults to mawk.  Exit status 0: all the same; 1: a target differs
# (both are kept and named); 77: mawk (or the AWK given) is not installed.

set -eu

[ "$#" -ge 2 ] && [ "$#" -le 3 ] || {
  echo "usage: check_awk_peer.sh QUARVELD GEN_LISTING [AWK]" >&2
  exit 2
}
absolute() { (cd "$(dirname "$1")" && printf '%s/%s\n' "$(pwd)" "$(basename "$1")"); }
quarveld=$(absolute "$1")
gen=$(absolute "$2")
awk_name=${3:-mawk}
here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
if ! command -v "$awk_name" >/dev/null; then
  echo "check_awk_peer.sh: $awk_name is not installed (Debian package mawk)" >&2
  exit 77
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/quarveld-awk-peer.XXXXXX")
failed=0
checked=0
trap 'rm -rf "$tmp"' EXIT

# set_line FILE N VALUE: line N of the CR LF file FILE becomes VALUE.
set_line() {
  awk -v n="$2" -v v="$3" 'BEGIN { RS = "\r\n"; ORS = "\r\n" } { print (NR == n ? v : $0) }' \
    "$1" >"$1.new"
  mv "$1.new" "$1"
}

# check NAME BOARD TARGET: runs both on copies of BOARD and compares
# BOARD/TARGET afterwards.
check() {
  name=$1
  board=$tmp/$name
  peer=$tmp/$name.peer
  rm -rf "$peer"
  cp -R "$board" "$peer"
  (cd "$board" && "$quarveld" >"$tmp/$name.console" 2>&1) || {
    echo "$name: quarveld failed:" >&2
    cat "$tmp/$name.console" >&2
    failed=1
    return
  }
  tr -d '\r' <"$tmp/$name.console" | awk '
    /^Directory .*DIR[0-9]+ selected!$/ { s = $0; sub(/ selected!$/, "", s); sub(/.*DIR/, "", s); d = s + 0 }
    /^Selecting File #/ { n = $3; if (n == "#") n = $4; print d, n + 0 }' >"$tmp/$name.draws"
  [ -s "$tmp/$name.draws" ] || {
    echo "$name: no draws in the console lines" >&2
    failed=1
    return
  }
  (cd "$peer" && AWK=$awk_name AWK_PEER_DRAWS="$tmp/$name.draws" sh "$here/awk_peer.sh") || {
    echo "$name: awk_peer.sh failed" >&2
    failed=1
    return
  }
  checked=$((checked + 1))
  if cmp -s "$board/$3" "$peer/$3"; then
    echo "$name: the same $(wc -c <"$board/$3" | tr -d ' ') bytes, $(wc -l <"$tmp/$name.draws" | tr -d ' ') passes"
  else
    echo "$name: the targets differ: $board/$3 (quarveld) and $peer/$3 (awk peer)" >&2
    trap - EXIT
    failed=1
  fi
}

sample=$repo/examples/board
cp -R "$sample" "$tmp/sample"
check sample "$tmp/sample" UPLOADS/NEWUPLDS

GEN_LISTING=$gen sh "$here/make_realistic_board.sh" "$tmp/realistic" 20 50
check realistic "$tmp/realistic" TARGET

GEN_LISTING=$gen MIX=short sh "$here/make_board.sh" "$tmp/short" 3000 40
check short "$tmp/short" TARGET

mkdir -p "$tmp/ctrl_z"
for n in 1 2 3; do
  "$gen" --entries $((n * 100)) --seed $((n + 40)) --ctrl-z >"$tmp/ctrl_z/DIR00$n"
done
printf '%s\r\n' 0 0 0 0 0 TARGET 0 3 30 0 . >"$tmp/ctrl_z/QUARVELD.CFG"
check ctrl_z "$tmp/ctrl_z" TARGET

# Appending to a target the run did not write.
for kind in ctrl_z_then_text unended lone_cr; do
  cp -R "$sample" "$tmp/$kind"
  set_line "$tmp/$kind/QUARVELD.CFG" 7 1
  old=$tmp/$kind/UPLOADS/NEWUPLDS
  case $kind in
    ctrl_z_then_text) printf 'KEPT.ZIP     1024  01-02-94  kept\r\n\032OLD.ZIP  old text\r\n' >>"$old" ;;
    unended) printf 'LAST.ZIP     2048  01-02-94  no line end' >>"$old" ;;
    lone_cr) printf 'CR.ZIP       4096  01-02-94  a lone CR\r' >>"$old" ;;
  esac
  set_line "$tmp/$kind/QUARVELD.CFG" 10 0
  check "$kind" "$tmp/$kind" UPLOADS/NEWUPLDS
done

if [ "$failed" -ne 0 ]; then
  echo "check_awk_peer.sh: the awk peer and quarveld disagree (the boards are kept in $tmp)" >&2
  exit 1
fi
echo "check_awk_peer.sh: the awk peer ($awk_name) wrote quarveld's target on all $checked boards"
