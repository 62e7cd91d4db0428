// What each error number means, in the words of every report that names it:
// the line a run writes to standard error after " -- ", and the check's
// lines for a listing a run cannot read and for a target it cannot write.
// The manual page's ERROR NUMBERS names each number as the table does (a
// test compares them).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace quarveld {

// Words that differ from system to system stand in the table as a mark:
// "{names}" for the characters a file name may not hold there.
struct ErrorWords {
  int number;
  // The run-time library's name of the error, which ERROR NUMBERS starts
  // its paragraph with ("Disk full").
  std::string_view name;
  // Raised only by a fault in the program itself, never by a board's files.
  bool program_fault;
  // What the standard-error line of a run says after " -- ".
  std::string_view run;
  // The check's words for a listing whose reading raises it; empty where
  // the check says only that the listing "cannot be read".
  std::string_view listing;
  // The check's words for a target whose first write raises it; empty
  // where it says only that the target "cannot be written".
  std::string_view target;
};

// Every error number the program raises, in order.
std::span<const ErrorWords> error_words();

// The row of `number`; for a number outside the table, a row of general
// words ("a failure of the system").
const ErrorWords& words_for(int number);

// What the standard-error line of a run says for `number`, after " -- ".
std::string run_words(int number);

// The check's words for a listing that raises `number`.
std::string listing_words(int number);

// The check's words for a target whose first write raises `number`, by
// what the path names: 75 and 76 tell a folder, a link, a device and the
// rest apart.
std::string target_words(int number, const PathFacts& facts);

}  // namespace quarveld
