#include "listing/load_description.h"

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
    std::size_t length = 0;
    while (line[length] != '\r' && line[length] != kCtrlZ) ++length;
    return !is_rule_line({line, length});
  }
  return true;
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

std::size_t count_entries_in(const LineReader::Stretch& stretch, int& count, int most) {
  const char* t = stretch.text;
  const auto from = static_cast<std::uint32_t>(stretch.from);
  const auto to = static_cast<std::uint32_t>(stretch.to);
  DashScan scan{from, from, 0, false};
  DashPair pairs[kDashPairRoom];
  int n = count;
  // Where the last entry line counted starts, while any was.
  bool counted = false;
  std::uint32_t last_entry = 0;
  while (scan.next < to) {
    std::size_t found = stretch.dashes(t, from, to, scan, pairs);
    for (std::size_t i = 0; i < found; ++i) {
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
    if (scan.halted) {
      // The line that runs into the halting block, which starts after the
      // last CR before it, is left to the line loop, and uncounted if it
      // was counted (by this call or an earlier one).
      std::uint32_t restart = scan.after_cr;
      if (restart > from && t[restart] == '\n') ++restart;
      if (counted && last_entry >= restart) --n;
      count = n;
      return restart;
    }
  }
  count = n;
  return to;
}

void load_description(RunState& run) {
  Services& s = run.services;

  run.current_path = run.listing_path;
  s.files.open_input_shared(run.current_path, kCountingFile);
  s.console.print_line({"Counting Files!"});
  Whole count = count_entries(s.files.reading(kCountingFile));
  s.files.close_file(kCountingFile);
  s.console.print_line({"Directory contains", number_text(count), " files!"});
  if (count == Whole(0)) {
    halt_run(run, "File directory selected was empty--Program Halted!");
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
}

}  // namespace quarveld
