// Picking the listing of a pass.
//
// Shows how many passes remain, draws listing numbers from 1 to
// highest_dir_number until one is not excluded, and announces the listing's
// path.  When no number can be accepted at all the run halts instead of
// drawing for ever.
#pragma once

#include "base/run_config.h"
#include "base/whole.h"

namespace quarveld {

struct RunState;

// False when the run halted instead, its lines shown.
[[nodiscard]] bool pick_listing(RunState& run);

// True when `number` is one of the five excluded listing numbers.
bool listing_excluded(const RunConfig& config, Whole number);

// True when some number from 1 to highest_dir_number is not excluded.
bool any_listing_acceptable(const RunConfig& config);

}  // namespace quarveld
