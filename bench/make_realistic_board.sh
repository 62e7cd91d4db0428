#!/bin/sh
# make_realistic_board.sh: sets up a board the size of a busy BBS's.
#
#   make_realistic_board.sh DIR [LISTINGS] [PASSES]
#
# Creates DIR (if needed) holding
#   DIR001 ..     LISTINGS generated listings (default 200, mix "mixed"),
#                 of 50 to 2,000 entries each, the sizes drawn by a fixed
#                 generator so every board made so is the same; listing N
#                 has generator seed N
#   QUARVELD.CFG  no exclusions, target listing TARGET in DIR, always_append 0,
#                 highest listing number LISTINGS, PASSES entries per run
#                 (default 50), stamp_today 1, listings in "."
#
# Environment:
#   GEN_LISTING   the generator to use (default ./gen_listing)

set -e

usage() {
  echo "usage: make_realistic_board.sh DIR [LISTINGS] [PASSES]" >&2
  exit 2
}

[ "$#" -ge 1 ] && [ "$#" -le 3 ] || usage
dir=$1
listings=${2:-200}
passes=${3:-50}
case $listings in '' | *[!0-9]*) usage ;; esac
case $passes in '' | *[!0-9]*) usage ;; esac
gen=${GEN_LISTING:-./gen_listing}

mkdir -p "$dir"
rm -f "$dir/TARGET"
state=12345
n=1
while [ "$n" -le "$listings" ]; do
  state=$(((state * 1103515245 + 12345) % 2147483648))
  entries=$((50 + (state / 65536) % 1951))
  name=$(printf 'DIR%03d' "$n")
  "$gen" --entries "$entries" --seed "$n" --mix mixed > "$dir/$name"
  n=$((n + 1))
done

printf '%s\r\n' 0 0 0 0 0 TARGET 0 "$listings" "$passes" 1 . > "$dir/QUARVELD.CFG"
