// The error trap: where every failure of a run ends up, and the halts.
//
// Error numbers 53 and 76 (a missing file or folder) name the path that was
// about to be opened; every other number is reported as a run-time error
// with its number.  The trap sets no colour, so its lines appear in the
// colour of the moment, below the messages already shown.  It gives the
// status the run ends with (1); closing the files and giving the console back
// is for its caller, as at every end of a run.
//
// Both ways of ending early also tell standard error in one line, unless it
// is the terminal that shows the console (see Display::report_end): the console's message,
// the path, and after " -- " what went wrong in a few words, with a pointer
// to the check.  For a file whose lines end in LF alone, which a run reads
// as one line (error 15, 62, an empty listing), the words name that and the
// remedy.
//   quarveld: File DIRS/DIR007 not found! -- error 53, the file is missing;
//     see quarveld --check
//   quarveld: Zorvatex Runtime error # 75 on UPLOADS/NEWUPLDS -- read-only, ...
//   quarveld: File directory selected was empty--Program Halted! --
//     DIRS/DIR003 has no entry line; see quarveld --check
// (each on one line).
#pragma once

#include <string_view>

namespace quarveld {

struct RunState;

// Reports the failure `error_number`; gives exit_status::kAborted.
int error_trap(RunState& run, int error_number);

// The halts: each prints `message`, after which the run ends with
// exit_status::kHalted; standard error gets `why` after it.
void halt_run(RunState& run, std::string_view message, std::string_view why);

// The same for the listing picked, which has no entry line: standard error
// names it, and its line ends when they are LF only (`lf_line_ends`).
void halt_on_empty_listing(RunState& run, std::string_view message, bool lf_line_ends);

}  // namespace quarveld
