// Loading QUARVELD.CFG: eleven positional lines into the RunConfig.
//
// Lines 6 and 11 are texts, kept exactly as read (blanks and case included);
// the other nine are numbers read with parse_number.  A UTF-8 byte-order
// mark as the file's first three bytes is skipped.  Nothing after line 11
// is read.  Prints "Loading CFG file records." after the open and
// "CFG file records loaded!" once the file is closed again.
#pragma once

#include <string_view>

namespace quarveld {

struct RunState;

// The configuration file's name, in the current directory.
inline constexpr const char* kConfigFileName = "QUARVELD.CFG";
// The UTF-8 byte-order mark an editor may put in front of the first line.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Whether loading the configuration locks the board for the rest of the run.
enum class BoardLock {
  kHoldForTheRun,  // a run: a second run on the same board gets 70
  // A check, which must never stop a run that starts meanwhile: it locks
  // nothing, but keeps what the lock keeps, so that it needs as many files
  // as a run does and meets a shortage of them where a run would.
  kNone,
};

// Reads the file that run.config_path names.  With kHoldForTheRun it locks
// the board and the target for the rest of the run (TextFiles::lock_board,
// lock_target): a second run on the same board, or on the same target, gets
// 70 here, before it has touched anything.
void load_configuration(RunState& run, BoardLock lock = BoardLock::kHoldForTheRun);

}  // namespace quarveld
