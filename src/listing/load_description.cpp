#include "listing/load_description.h"

#include <algorithm>

#include "failure/error_trap.h"
#include "listing/listing_format.h"
#include "services/numbers.h"
#include "services/run_state.h"

namespace quarveld {

namespace {

// Whether a line starts at `s` of a stretch that starts at `from`: right
// after a CR that no LF follows, or after a CR LF.
[[gnu::always_inline]] inline bool line_starts_at(const char* t, std::size_t from, std::size_t s) {
  if (s == from) return true;
  char before = t[s - 1];
  if (before == '\r') return t[s] != '\n';
  return (before == '\n') & (s >= from + 2) && t[s - 2] == '\r';
}

// The entry-line test for the line at a pair's start (see is_entry_line):
// it reaches column 29, and holds no "|" in column 32 where it reaches it.
[[gnu::always_inline]] inline bool entry_at(const char* t, DashPair pair) {
  constexpr std::uint32_t kBeforeColumn30 = (std::uint32_t{1} << 29) - 1;
  if ((pair.stops & kBeforeColumn30) != 0) return false;
  const char* line = t + pair.start;
  // A line of 29 to 31 characters has the "-" of column 29 where column 32
  // is looked at.
  if ((pair.stops >> 29 == 0) & (line[31] == '|')) return false;
  if (listing_detail::kRuleStart[static_cast<unsigned char>(line[0])] != 0) [[unlikely]] {
    // A rule holds nothing but "-" and blanks up to its end.
    std::size_t i = 1;
    while (line[i] == '-' || line[i] == ' ') ++i;
    return line[i] != '\r' && line[i] != kCtrlZ;
  }
  return true;
}

// The same tests without a branch on the line's bytes, for a pair that
// starts two bytes or more into the stretch; 1 for an entry line.  A line
// that starts with "-" or a blank may be a rule: entry_at decides those.
[[gnu::always_inline]] inline unsigned quick_entry(const char* t, DashPair pair) {
  constexpr std::uint32_t kBeforeColumn30 = (std::uint32_t{1} << 29) - 1;
  const char* line = t + pair.start;
  unsigned starts = static_cast<unsigned>(((line[-1] == '\r') & (line[0] != '\n')) |
                                          ((line[-1] == '\n') & (line[-2] == '\r')));
  unsigned columns = static_cast<unsigned>(((pair.stops & kBeforeColumn30) == 0) &
                                           ((pair.stops >> 29 != 0) | (line[31] != '|')));
  unsigned entry = starts & columns;
  if ((entry & listing_detail::kRuleStart[static_cast<unsigned char>(line[0])]) != 0) [[unlikely]]
    return entry_at(t, pair) ? 1 : 0;
  return entry;
}

constexpr int kCountingFile = 1;
constexpr int kLoadingFile = 2;

Whole draw_entry(RunState& run, Whole count) {
  for (;;) {
    Whole n = run.services.random_whole(count);
    if (entry_selectable(n.value(), count.value())) return n;
  }
}

// Second reading: walks to entry `selected` and copies its block.  Gives
// false when the listing ran out before that entry (it changed meanwhile).
bool collect_block(RunState& run, Whole selected) {
  int lines = load_block(run.services.files.reading(kLoadingFile), selected.value(), run.block);
  if (lines == 0) return false;
  run.block.line_count = Whole(lines);
  return true;
}

}  // namespace

namespace {

// count_entries_in for the rest of a stretch from `begin`, a line start, the
// other way: its line ends found by the line-end sweep and every line
// tested, which costs less where nearly every line is an entry line.  Gives
// the start of the entry line that would take `count` past `most`, or of a
// line too long or cut by a Ctrl-Z (left to the line loop), else
// stretch.to.
std::size_t count_lines_in(const LineReader::Stretch& stretch, std::size_t begin, int& count,
                           int most) {
  constexpr std::size_t kPiece = 2048;  // swept at a time
  const char* t = stretch.text;
  std::uint32_t ends[kPiece + kSweepSlack];
  int n = count;
  while (begin < stretch.to) {
    auto from = static_cast<std::uint32_t>(begin);
    auto to = static_cast<std::uint32_t>(std::min(stretch.to, begin + kPiece));
    std::uint32_t ctrl_z = to;
    std::size_t found = stretch.lines(t, from, to, ends, ctrl_z);
    for (std::size_t i = 0; i < found; ++i) {
      std::string_view line(t + begin, ends[i] - begin);
      int entry = is_entry_line(line) ? 1 : 0;
      if ((line.size() > Text::kMaxLength) | ((entry != 0) & (n == most))) [[unlikely]] {
        count = n;
        return begin;
      }
      n += entry;
      begin = ends[i] + 1 + (t[ends[i] + 1] == '\n' ? 1 : 0);
    }
    // A line cut by a Ctrl-Z, or one without an end in a whole piece (too
    // long), is left to the line loop.
    if (ctrl_z < to || found == 0) break;
  }
  count = n;
  return begin;
}

}  // namespace

std::size_t count_entries_in(const LineReader::Stretch& stretch, int& count, int most) {
  const char* t = stretch.text;
  const auto from = static_cast<std::uint32_t>(stretch.from);
  const auto to = static_cast<std::uint32_t>(stretch.to);
  DashScan scan = DashScan::at(from);
  DashPair pairs[kDashPairRoom];
  int n = count;
  // Where the last entry line counted starts, while any was.
  bool counted = false;
  std::uint32_t last_entry = 0;
  bool first = true;
  while (scan.next < to) {
    std::size_t found = stretch.dashes(t, from, to, scan, pairs);
    std::size_t i = 0;
    // Where the count cannot reach `most` and no pair starts right at the
    // stretch's start, the pairs are counted without a branch on each.
    if (found > 0 && pairs[0].start >= from + 2 && n + static_cast<int>(found) <= most) {
      for (; i < found; ++i) {
        DashPair pair = pairs[i];
        unsigned entry = quick_entry(t, pair);
        n += static_cast<int>(entry);
        last_entry = entry != 0 ? pair.start : last_entry;
        counted |= entry != 0;
      }
    }
    for (; i < found; ++i) {
      DashPair pair = pairs[i];
      if (!line_starts_at(t, from, pair.start) || !entry_at(t, pair)) continue;
      if (n == most) {
        count = n;
        return pair.start;
      }
      ++n;
      counted = true;
      last_entry = pair.start;
    }
    // Where pairs stand in more than half the blocks, nearly every line is
    // an entry line, and testing every line costs less: the first piece of
    // a stretch decides.
    bool dense = first && found * 128 > scan.next - from;
    first = false;
    if (scan.halted || dense) {
      // The line that runs into the block where the sweep stopped, which
      // starts after the last CR before it, is left to the line loop (or the
      // other way), and uncounted if it was counted (by this call or an
      // earlier one).
      std::uint32_t restart = scan.after_cr();
      if (restart > from && t[restart] == '\n') ++restart;
      if (counted && last_entry >= restart) --n;
      count = n;
      return scan.halted ? restart : count_lines_in(stretch, restart, count, most);
    }
  }
  count = n;
  return to;
}

bool load_description(RunState& run) {
  Services& s = run.services;

  run.current_path = run.listing_path;
  s.files.open_input_shared(run.current_path, kCountingFile);
  s.console.print_line({"Counting Files!"});
  Whole count = count_entries(s.files.reading(kCountingFile));
  // A listing saved with LF-only line ends is one long line to a run; the
  // report of an empty listing says so.
  bool lf_line_ends = count == Whole(0) && s.files.lf_line_ends(kCountingFile);
  s.files.close_file(kCountingFile);
  s.console.print_line({"Directory contains", number_text(count), " files!"});
  if (count == Whole(0)) {
    halt_on_empty_listing(run, "File directory selected was empty--Program Halted!", lf_line_ends);
    return false;
  }

  Whole selected = draw_entry(run, count);
  run.current_path = run.listing_path;
  s.files.open_input_shared(run.current_path, kLoadingFile);
  s.console.print_line({"Selecting File #", number_text(selected), " of ", run.listing_path, "."});
  if (!collect_block(run, selected)) {
    s.console.print_line({"Did not locate desired file -- inserting blank description!"});
    run.block.slots[0] = Text();
    run.block.line_count = Whole(1);
  }
  s.console.print_line(
      {"File description loaded --", number_text(run.block.line_count), " lines."});
  s.files.close_file(kLoadingFile);
  return true;
}

}  // namespace quarveld
