// Counting a listing's entries and loading one entry's description block.
//
// The listing is read twice from the top and never held in memory: the first
// reading counts the entry lines, then an entry is drawn (never the last of a
// listing of more than one entry, nor the second-to-last of one of more than
// two), and the second reading copies its entry line and at most 14
// continuation lines into the DescriptionBlock.  An empty listing halts the run.
#pragma once

#include <string_view>

#include "base/description_block.h"
#include "base/run_error.h"
#include "base/whole.h"
#include "listing/listing_format.h"
#include "listing/scan.h"
#include "services/text_files.h"

namespace quarveld {

struct RunState;

// False when the listing has no entry and the run halted, its lines shown.
[[nodiscard]] bool load_description(RunState& run);

// The second reading: walks `lines` to entry line `wanted` and copies it and
// its continuation lines, at most DescriptionBlock::kMaxLines, into `block`
// (its slots only).  The next entry line ends the block, and so does a rule
// line that has the entry columns: neither is copied, nor what follows a
// rule up to the next entry (a section's title between two rules).  Gives how many lines it copied,
// 0 when the listing ran out before that entry.  The dash sweep counts the entry lines before it;
// lines are walked one by one where the sweep halts, and from the entry on.
inline int load_block(LineReader& lines, int wanted, DescriptionBlock& block) {
  EntryTally seen;  // entry lines so far; never more than `wanted`
  int slot = -1;    // the last slot filled; -1 while walking to the entry
  for (bool more = true; more && slot < 0;) {
    more = lines.for_each_stretch([&](const LineReader::Stretch& stretch) {
      return count_entries_in(stretch, seen, wanted - 1);
    });
    if (!more) break;
    more = false;
    lines.for_each_line([&](std::string_view line) {
      more = true;
      unsigned kind = entry_line_kind(line);
      bool entry = kind == 1;
      if (slot < 0) {
        seen.entries += entry ? 1 : 0;
        // One line past where the sweep stopped, then the sweep again.
        if (!(entry & (seen.entries == wanted))) return false;
      } else if (kind != 0) {
        return false;  // the next entry line or a rule ends the block, not stored
      }
      block.slots[++slot] = Text(line);
      return slot < DescriptionBlock::kMaxLines - 1;
    });
  }
  return slot + 1;
}

// Whether drawn entry n of a listing of `count` entries may be copied.
// Numbers outside 1..count are never selectable.
inline bool entry_selectable(int n, int count) {
  if (count > 1 && n == count) return false;
  if (count > 2 && n == count - 1) return false;
  return n >= 1 && n <= count;
}

}  // namespace quarveld
