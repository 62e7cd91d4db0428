#!/bin/sh
# awk_peer.sh: pads the upload listing with random entries of the board's
# PCBoard listings, the way a sysop would script it in awk.  It is the
# yardstick that the benchmarks hold QUARVELD against, so it follows the same
# rules: the same configuration file, the same entry-line test, the same choice
# of entry, two readings of the listing per pass, the same date stamp and the
# same way of writing the target listing.  The whole run is one awk process:
# the shell only starts it (exec), and awk reads the files with getline and
# takes the date from its own clock (strftime), so that no process is started
# per pass.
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
#   AWK             the awk to run (default: awk); it needs strftime (mawk
#                   1.3.4 and gawk have it)
#   AWK_PEER_SEED   a number 1..2147483646 to repeat a run's draws; without it
#                   the seed comes from the clock and the process id
#   AWK_PEER_DRAWS  a file of the draws to make instead, one line a pass: the
#                   listing number and the entry number (check_awk_peer.sh
#                   gives it the draws a run of QUARVELD made, to compare the
#                   targets)
#
# Differences from QUARVELD, none of which shows in the target listing of a
# run that completes: no progress lines are printed; a failure is reported on
# standard error with its error number and the script exits with status 1
# (an empty listing ends the run with status 0, as a completed run does); a
# drive letter in a path is passed on unchanged; listing names are not looked
# up without regard to case; the files are not locked.

LC_ALL=C
export LC_ALL
AWK=${AWK:-awk}

program='
# Lines of MS-DOS text: a line ends at CR, and an LF right after the CR
# belongs to that line end (a lone LF is part of the line).  A Ctrl-Z ends
# the data: the line it stands in ends in front of it and nothing after it
# is read.  A line longer than 1006 characters is error 15.
BEGIN { RS = "\r\n?"; M = 2147483647 }

function fail(message) {
  printf "\n%s\nProgram Aborted!\n", message > "/dev/stderr"
  exit 1
}
function runtime_error(number, where) { fail("Runtime error # " number " (" where ")") }

# Reads the next line of file f into LINE: 1, or 0 at the end of its text,
# -1 when it cannot be read.  AT_END[f] is set by a Ctrl-Z.
function next_line(f,   r, z) {
  if (f in AT_END) return 0
  r = (getline LINE < f)
  if (r <= 0) return r
  if ((z = index(LINE, "\032")) > 0) {
    AT_END[f] = 1
    if (z == 1) return 0
    LINE = substr(LINE, 1, z - 1)
  }
  if (length(LINE) > 1006) runtime_error(15, f)
  return 1
}
function done_reading(f) { close(f); delete AT_END[f] }

# The entry-line rule: "-" at columns 26 and 29, no "|" at column 32, and
# not a line of only "-" and blanks (a rule or an underline).
function is_entry(s) {
  return substr(s, 29, 1) == "-" && substr(s, 26, 1) == "-" && substr(s, 32, 1) != "|" &&
    s !~ /^[- ]*$/
}

# Number lines are read as the program reads its number lines (leading
# blanks, decimal with an optional exponent E or D, or &H, &O, &B whole
# numbers) and rounded half to even.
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
  if (fl < -32768 || fl > 32767) runtime_error(6, "configuration")
  return fl
}
function path_of(s) { gsub(/\\/, "/", s); return s }

# Random numbers: the minimal standard generator, x = x * 48271 mod
# (2^31 - 1), exact in the doubles awk computes with; a draw scaled to 1..k
# is (x - 1) * k / (2^31 - 1) + 1, the floor of a uniform unit value times
# k, plus one.
function draw(k) { RNG = RNG * 48271 % M; return int((RNG - 1) * k / M) + 1 }

# The first reading: the number of entry lines.
function count_entries(f,   n, r) {
  n = 0
  while ((r = next_line(f)) > 0) {
    if (is_entry(LINE) && ++n > 32767) runtime_error(6, f)
  }
  done_reading(f)
  if (r < 0) fail("File " f " not found!")
  return n
}

# The second reading: walks to entry number n and keeps its entry line and
# up to 14 continuation lines in BLOCK[0..]; gives how many.
function load_block(f, n,   seen, slots, r) {
  seen = 0; slots = 0
  while ((r = next_line(f)) > 0) {
    if (slots == 0) {
      if (is_entry(LINE) && ++seen == n) { BLOCK[slots++] = LINE; if (slots == 15) break }
    } else {
      if (is_entry(LINE)) break
      BLOCK[slots++] = LINE
      if (slots == 15) break
    }
  }
  done_reading(f)
  if (r < 0) fail("File " f " not found!")
  return slots
}

# How the target ends, looked at once, before the first pass that appends to
# a target this run did not write: TARGET_SIZE is its length, TARGET_KEEP the
# length to keep (at the first Ctrl-Z among its last 256 bytes, which is cut
# away, else all of it), TARGET_BYTES those bytes when some are cut, and
# TARGET_LAST the last byte kept ("" for none).  awk reads bytes through
# records only, and a record does not say whether its separator ended the
# file, so the length is read twice, with Ctrl-Z and with DEL as the
# separator: a file cannot end in both, so the longer count is the length.
function examine_target(t,   saved, r, piece, at, n, zs, k, bytes, length_z) {
  saved = RS
  RS = "\032"; at = 0; n = 0; bytes = ""
  while ((r = (getline piece < t)) > 0) {
    if (n > 0) zs[n] = at++
    at += length(piece); n++
    bytes = bytes (n > 1 ? "\032" : "") piece
  }
  close(t)
  length_z = at
  RS = "\177"; at = 0; k = 0
  while ((getline piece < t) > 0) { if (k++ > 0) at++; at += length(piece) }
  close(t)
  RS = saved
  TARGET_SIZE = at > length_z ? at : length_z
  if (TARGET_SIZE > length_z) { zs[n++] = length_z; bytes = bytes "\032" }
  TARGET_KEEP = TARGET_SIZE
  for (k = 1; k < n; k++) {
    if (zs[k] >= TARGET_SIZE - 256) { TARGET_KEEP = zs[k]; break }
  }
  TARGET_BYTES = TARGET_KEEP < TARGET_SIZE ? substr(bytes, 1, TARGET_KEEP) : ""
  TARGET_LAST = TARGET_KEEP > 0 ? substr(bytes, TARGET_KEEP, 1) : ""
}

BEGIN {
  # configuration
  config = "QUARVELD.CFG"
  lines = 0
  while (lines < 11 && (r = next_line(config)) > 0) line[++lines] = LINE
  done_reading(config)
  if (r < 0) fail("File " ENVIRON["PWD"] "/" config " not found!")
  if (lines < 11) runtime_error(62, "configuration")
  for (k = 1; k <= 11; k++) if (k != 6 && k != 11) val[k] = parse_number(line[k])
  target = path_of(line[6])
  always_append = val[7]; highest = val[8]; passes = val[9]; stamp_today = val[10]
  folder = line[11]
  if (substr(folder, length(folder), 1) != "\\") folder = folder "\\"
  folder = path_of(folder)

  if (draws_file == "") {
    if (seed != "") RNG = seed % (M - 1) + 1
    else RNG = (systime() * 1000003 + pid) % (M - 1) + 1
  } else {
    RS = "\n"
    while ((getline drawn < draws_file) > 0) draws[++draws_given] = drawn
    close(draws_file)
    RS = "\r\n?"
  }

  # the numbers that can be picked: 1..highest minus the excluded ones
  acceptable = 0
  if (highest >= 1) {
    acceptable = highest
    for (k = 1; k <= 5; k++) {
      e = val[k]
      if (e >= 1 && e <= highest && !(e in excluded)) acceptable--
      excluded[e] = 1
    }
  }

  # The target as this run leaves it: unknown until the first pass that
  # appends to a target the run did not write.
  known = 0

  for (pass = 1; pass <= passes; pass++) {
    if (draws_file != "") {
      if (pass > draws_given) fail("No draws left in " draws_file)
      split(draws[pass], pick, " ")
    }
    # picking a listing
    if (acceptable < 1)
      fail("No listing can be picked: every number from 1 to " highest " is excluded")
    if (draws_file != "") d = pick[1] + 0
    else do d = draw(highest); while (d in excluded)
    listing = folder sprintf("DIR%03d", d)

    count = count_entries(listing)
    if (count == 0) {
      print "File directory selected was empty--Program Halted!"
      exit 0
    }

    # the entry: never the last of a listing of two or more entries, never
    # the second-to-last of one of three or more
    if (draws_file != "") n = pick[2] + 0
    else
      do n = draw(count)
      while ((n == count && count > 1) || (n == count - 1 && count > 2))

    today = stamp_today == 1 ? strftime("%m-%d-%y") : ""
    slots = load_block(listing, n)
    if (slots == 0) {
      print "Did not locate desired file -- inserting blank description!" > "/dev/stderr"
      slots = 1; BLOCK[0] = ""
    }
    if (stamp_today == 1) BLOCK[0] = substr(BLOCK[0], 1, 23) today substr(BLOCK[0], 32, 47)

    # writing: the first pass rewrites the target unless always_append is 1;
    # appending goes at its end, or at a Ctrl-Z in its last 256 bytes, which
    # is cut away, and a last line without its line end is ended first.
    out = ""
    for (i = 0; i < slots; i++) out = out BLOCK[i] "\r\n"
    if (pass == 1 && always_append != 1) {
      printf "%s", out > target
    } else if (!known) {
      examine_target(target)
      if (TARGET_LAST != "" && TARGET_LAST != "\n") out = (TARGET_LAST == "\r" ? "\n" : "\r\n") out
      if (TARGET_KEEP < TARGET_SIZE) printf "%s%s", TARGET_BYTES, out > target
      else printf "%s", out >> target
    } else {
      printf "%s", out >> target
    }
    known = 1
    if (close(target) != 0) runtime_error(61, listing " -> " target)
  }
}
'

[ -f QUARVELD.CFG ] || {
  printf '\n%s\n%s\n' "File $(pwd)/QUARVELD.CFG not found!" "Program Aborted!" >&2
  exit 1
}
exec $AWK -v seed="${AWK_PEER_SEED:-}" -v draws_file="${AWK_PEER_DRAWS:-}" -v pid=$$ "$program"
