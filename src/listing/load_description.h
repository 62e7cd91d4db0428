// Counting a listing's entries and loading one entry's description block.
//
// The listing is read twice from the top and never held in memory: the first
// reading counts the entry lines, then an entry is drawn (never the last of a
// listing of more than one entry, nor the second-to-last of one of more than
// two), and the second reading copies its entry line and at most 14
// continuation lines into the DescriptionBlock.  An empty listing halts the run.
#pragma once

#include "services/run_state.h"

namespace quarveld {

void load_description(RunState& run);

// Whether drawn entry n of a listing of `count` entries may be copied.
// Numbers outside 1..count are never selectable.
inline bool entry_selectable(int n, int count) {
  if (count > 1 && n == count) return false;
  if (count > 2 && n == count - 1) return false;
  return n >= 1 && n <= count;
}

}  // namespace quarveld
