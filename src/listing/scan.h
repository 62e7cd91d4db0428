// Counting a listing's entry lines, and the dash sweep that does it: the
// sweep finds, 128 bytes at a time, the places where a "-" has another "-"
// three bytes before it, the only places where a line can hold "-" in both
// its columns 26 and 29, so that the count never walks the other lines.
// Each piece of 128 bytes is compared with itself three bytes further back,
// and tested once, as a whole, for CR and Ctrl-Z; only the few places found
// are looked at more closely.
//
// As the line-end sweep (services/line_ends.h), it comes for every
// processor, for every x86-64 (SSE2) and for x86-64 processors with AVX2,
// and every one gives the same result; a reading uses the one of the kind
// its line reader sweeps with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/run_error.h"
#include "base/whole.h"
#include "listing/listing_format.h"
#include "services/line_ends.h"
#include "services/line_reader.h"

namespace quarveld {

// A place the dash sweep found: the "-" at offset start + 28 has another
// one at start + 25.  `stops` has bit j set when text[start + j] is a CR or
// a Ctrl-Z, j < 32: where a line that starts at `start` ends, if it ends
// before its column 33.
struct DashPair {
  std::uint32_t start;
  std::uint32_t stops;
};

// Where a dash sweep stands between calls.  The sweep goes in pieces of
// kDashPiece bytes from the stretch's start.
struct DashScan {
  std::uint32_t next;      // the next piece to sweep starts here
  std::uint32_t cr_piece;  // the start of the last piece before `next` with a
                           // CR; the stretch's start while none had one
  // The piece at `next` holds a Ctrl-Z, or lies so far past the last CR that
  // a line through it might be longer than a line may be: the sweep stops
  // before it, and the reading's exact line loop goes on.
  bool halted;

  // A dash scan of a stretch that starts at `from`.
  static DashScan at(std::uint32_t from) { return {from, from, false}; }
};

// One past the last CR in text[from, scan.next), or `from` when there is
// none: where the line that runs into the piece at scan.next starts.
std::uint32_t after_last_cr(const char* text, std::uint32_t from, const DashScan& scan);

inline constexpr std::uint32_t kDashPiece = 128;

// The longest stretch one call sweeps, and the room its pairs need.
inline constexpr std::uint32_t kDashStretch = 2048;
inline constexpr std::size_t kDashPairRoom = kDashStretch + 64;

// The dash sweep halts at a piece that starts this far past the start of
// the last piece with a CR: a line of more than 1006 characters always
// makes such a distance before the piece that holds its end (its CR is
// less than a piece past its start, and the piece before its line end
// starts less than a piece before that end), so every line it sweeps past
// is short enough.
inline constexpr std::uint32_t kDashHaltDistance = 7 * kDashPiece;

// Sweeps text[scan.next, to), at most kDashStretch bytes of it, and writes
// the pairs found there in order to `pairs`; gives how many.  `from` is
// where the stretch starts: the first call takes DashScan::at(from), and no
// pair starts before `from`.  The stretch
// must hold only whole lines, and `text` be readable from its start up to
// kSweepOverrun bytes past `to`.  Stops early, with scan.halted set, before
// a piece that halts it.
using DashSweepFunction = std::size_t (*)(const char* text, std::uint32_t from, std::uint32_t to,
                                          DashScan& scan, DashPair* pairs);

// The dash sweep of `kind`, which this processor must run (see
// runnable_sweeps).
DashSweepFunction dash_sweep(SweepKind kind);

// The lines a count has taken: entry lines, and rule lines that have the
// entry columns, which are never entries.
struct EntryTally {
  int entries = 0;
  long long rules = 0;
};

// Counts the entry lines and the rule lines of a stretch of whole lines into
// `tally`, using the dash sweep of the stretch's kind.  Gives the start of
// the first entry line that would take tally.entries past `most`, else the
// start of the line where the sweep halted, else stretch.to.
std::size_t count_entries_in(const LineReader::Stretch& stretch, EntryTally& tally, int most);

// What a count of a listing found.
struct EntryCount {
  Whole entries;
  long long rules = 0;  // rule lines with the entry columns, not counted
  bool ctrl_z = false;  // a Ctrl-Z ended the text (perhaps as the file's last byte)
  // Found only by a count that walks the lines (CountWalk::kLoneLfs), else
  // 0: the LFs without a CR before them, which a run reads as bytes of a
  // line; those of them in the lines a run copies with an entry (the entry
  // line and the continuation lines of its block, as load_block takes
  // them); and the lines, as a run parts them at CR.
  long long lone_lfs = 0;
  long long lone_lfs_in_blocks = 0;
  long long lines = 0;
};

// How a count goes: by the dash sweep (what a run needs), or line by line,
// also finding the LFs without a CR before them (what the check needs).
enum class CountWalk { kSweep, kLoneLfs };

// count_entries line by line, with the lone LFs (CountWalk::kLoneLfs).
EntryCount count_entries_with_lone_lfs(LineReader& lines);

// The count of a listing's entries that the run makes before it draws one
// and the check makes for its report: the entry lines of `lines` from where
// it stands to its end (the text's end: a Ctrl-Z or the file's end), and the
// rule lines among them.  Raises 6 at the entry line past 32767 and 15 for
// a line over 1006 characters, as the line loop does.  It looks only at the
// lines where a "-" has another "-" three bytes before it (the dash sweep)
// and walks lines one by one only where the sweep halts (a Ctrl-Z, a long
// run without a CR, the last line) and at the entry line that raises 6.  CountWalk::kLoneLfs walks
// every line instead, and finds the lone LFs too.
inline EntryCount count_entries(LineReader& lines, CountWalk walk = CountWalk::kSweep) {
  if (walk == CountWalk::kLoneLfs) return count_entries_with_lone_lfs(lines);
  EntryTally tally;
  for (;;) {
    bool more = lines.for_each_stretch([&](const LineReader::Stretch& stretch) {
      return count_entries_in(stretch, tally, Whole::kMax);
    });
    if (!more) break;
    // One line where the sweep stopped, with the errors of the line loop;
    // past 32767 entries the count raises 6 at that line.
    more = false;
    lines.for_each_line([&](std::string_view line) {
      more = true;
      unsigned kind = entry_line_kind(line);
      tally.entries += static_cast<int>(kind & 1);
      tally.rules += kind >> 1;
      if (tally.entries > Whole::kMax) throw RunError(err::kOverflow);
      return false;
    });
    if (!more) break;
  }
  return {Whole(tally.entries), tally.rules, lines.met_ctrl_z()};
}

}  // namespace quarveld
