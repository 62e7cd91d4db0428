#!/bin/sh
# make_board.sh: sets up a one-listing board for a benchmark run.
#
#   make_board.sh DIR ENTRIES PASSES
#
# Creates DIR (if needed) holding
#   DIR001        a generated listing of ENTRIES entries (mix MIX)
#   QUARVELD.CFG  no exclusions, target listing TARGET in DIR, always_append 0,
#                 highest listing number 1, PASSES entries per run,
#                 stamp_today 1, listings in "." (the board folder itself)
# A run is then started from inside DIR, where QUARVELD.CFG is looked for.
#
# Environment:
#   GEN_LISTING   the generator to use (default ./gen_listing)
#   SEED          the generator's seed (default 1), for boards that differ
#   MIX           the generator's mix of line lengths (default mixed)

set -e

usage() {
  echo "usage: make_board.sh DIR ENTRIES PASSES" >&2
  exit 2
}

[ "$#" -eq 3 ] || usage
dir=$1
entries=$2
passes=$3
case $entries in '' | *[!0-9]*) usage ;; esac
case $passes in '' | *[!0-9]*) usage ;; esac

gen=${GEN_LISTING:-./gen_listing}
seed=${SEED:-1}
mix=${MIX:-mixed}

mkdir -p "$dir"
rm -f "$dir/TARGET"
"$gen" --entries "$entries" --seed "$seed" --mix "$mix" > "$dir/DIR001"

# Eleven positional lines with CR LF line ends: excluded 1..5, target,
# always_append, highest listing number, entries per run, stamp_today, folder.
printf '%s\r\n' 0 0 0 0 0 TARGET 0 1 "$passes" 1 . > "$dir/QUARVELD.CFG"
