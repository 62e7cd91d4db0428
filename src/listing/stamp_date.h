// Giving a copied entry today's date.
//
// The entry line keeps columns 1 to 23 and 32 to 78; columns 24 to 31 get
// today's date as MM-DD-YY, and text beyond column 78 is dropped.
#pragma once

#include <string_view>

#include "base/text.h"

namespace quarveld {

struct RunState;

void stamp_date(RunState& run);

// The entry line with `new_date` (eight characters) in its date columns.
Text stamped_entry_line(const Text& line, std::string_view new_date);

}  // namespace quarveld
