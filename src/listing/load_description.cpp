#include "listing/load_description.h"

#include "failure/error_trap.h"
#include "listing/listing_format.h"
#include "services/numbers.h"
#include "services/run_state.h"

namespace quarveld {

namespace {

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

bool load_description(RunState& run) {
  Services& s = run.services;

  run.current_path = run.listing_path;
  s.files.open_input_shared(run.current_path, kCountingFile);
  s.console.print_line({"Counting Files!"});
  Whole count = count_entries(s.files.reading(kCountingFile)).entries;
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
