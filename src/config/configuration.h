// Loading QUARVELD.CFG: eleven positional lines into the RunConfig.
//
// Lines 6 and 11 are texts, kept exactly as read (blanks and case included);
// the other nine are numbers read with parse_number.  A UTF-8 byte-order
// mark as the file's first three bytes is skipped.  Nothing after line 11
// is read.  Prints "Loading CFG file records." after the open and
// "CFG file records loaded!" once the file is closed again.
#pragma once

#include <string_view>

#include "platform/file_system.h"

namespace quarveld {

struct RunState;

// The configuration file's name, in the current directory.
inline constexpr const char* kConfigFileName = "QUARVELD.CFG";
// The UTF-8 byte-order mark an editor may put in front of the first line.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Reads the file that run.config_path names, and locks the board and the
// target as `mode` says for the rest of the run (TextFiles::lock_board,
// lock_target).  A run's exclusive locks: a second run on the same board,
// or on the same target, gets 70 here, before it has touched anything.  A
// check's LockMode::kOpenOnly locks nothing, so that it never stops a run
// that starts meanwhile, but keeps what the locks keep open, so that it
// needs as many files as a run does and meets a shortage of them where a
// run would.
void load_configuration(RunState& run, LockMode mode = LockMode::kExclusive);

}  // namespace quarveld
