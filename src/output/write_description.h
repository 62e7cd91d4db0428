// Writing the description block to the target listing.
//
// The first pass of a run rewrites the target from empty unless
// always_append is 1; every other pass appends.  Each line goes out as the
// block holds it, followed by CR LF; afterwards all sixteen slots are empty.
// When a write fails part of the way (a full disk), the target is cut back to
// where this block began, so it never ends in half a block.
#pragma once

#include "services/run_state.h"

namespace quarveld {

void write_description(RunState& run);

}  // namespace quarveld
