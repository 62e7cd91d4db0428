// The error trap: where every failure of a run ends up.
//
// Error numbers 53 and 76 (a missing file or folder) name the path that was
// about to be opened; every other number is reported as a run-time error
// with its number.  The trap sets no colour, so its lines appear in the
// colour of the moment, below the messages already shown.  It never returns.
#pragma once

#include "services/run_state.h"

namespace quarveld {

[[noreturn]] void error_trap(RunState& run, int error_number);

}  // namespace quarveld
