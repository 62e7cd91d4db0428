// Counting a listing's entries and loading one entry's description block.
//
// The listing is read twice from the top and never held in memory: the first
// reading counts the entry lines, then an entry is drawn (never the last of a
// listing of more than one entry, nor the second-to-last of one of more than
// two), and the second reading copies its entry line and at most 14
// continuation lines into the DescriptionBlock.  An empty listing halts the run.
#pragma once

#include <string_view>

#include "base/whole.h"
#include "listing/listing_format.h"
#include "services/text_files.h"

namespace quarveld {

struct RunState;

void load_description(RunState& run);

// The first reading: the number of entry lines of input file f from where it
// stands to its end, each line also handed to `each` (for a check that looks
// at more than the count).  Raises 6 past 32767 entries and 15 for a line
// over 1006 characters, as the reading does.
template <class Each>
Whole count_entry_lines(TextFiles& files, Whole f, Each&& each) {
  // A plain number, checked at every line: 6 is raised at the same line as
  // counting in a Whole would raise it, and the count needs no branch on
  // whether the line is an entry line.
  int count = 0;
  files.for_each_line(f, [&](std::string_view line) {
    count += is_entry_line(line) ? 1 : 0;
    if (count > Whole::kMax) [[unlikely]]
      throw RunError(err::kOverflow);
    each(line);
    return true;
  });
  return Whole(count);
}

// Whether drawn entry n of a listing of `count` entries may be copied.
// Numbers outside 1..count are never selectable.
inline bool entry_selectable(int n, int count) {
  if (count > 1 && n == count) return false;
  if (count > 2 && n == count - 1) return false;
  return n >= 1 && n <= count;
}

}  // namespace quarveld
