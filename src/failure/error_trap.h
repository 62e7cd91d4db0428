// The error trap: where every failure of a run ends up, and the halts.
//
// Error numbers 53 and 76 (a missing file or folder) name the path that was
// about to be opened; every other number is reported as a run-time error
// with its number.  The trap sets no colour, so its lines appear in the
// colour of the moment, below the messages already shown.  It never returns.
//
// Both ways of ending early also tell standard error in one line, when the
// console may not be seen (see Display::report_end):
//   quarveld: File DIRS/DIR007 not found!
//   quarveld: Zorvatex Runtime error # 75 on UPLOADS/NEWUPLDS
//   quarveld: File directory selected was empty--Program Halted!
#pragma once

#include <string_view>

namespace quarveld {

struct RunState;

[[noreturn]] void error_trap(RunState& run, int error_number);

// Prints `message` and ends the run as halted.
[[noreturn]] void halt_run(RunState& run, std::string_view message);

}  // namespace quarveld
