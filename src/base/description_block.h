// DescriptionBlock: one entry's lines on their way to the target listing.
#pragma once

#include <array>

#include "base/text.h"
#include "base/whole.h"

namespace quarveld {

struct DescriptionBlock {
  static constexpr int kSlots = 16;
  // The most lines of one entry that are copied: the entry line and 14
  // continuation lines.
  static constexpr int kMaxLines = 15;

  // Slot 0 holds the entry line, the slots after it its continuation lines.
  std::array<Text, kSlots> slots;
  // How many slots, from slot 0, make up the block.
  Whole line_count;
};

}  // namespace quarveld
