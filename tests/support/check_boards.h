// Test support: the boards of the check tests, each with the trouble it
// holds and what the check says of it: for the check tests, and for the test
// that the check and a run agree on each.
#pragma once

#include <string>
#include <vector>

#include "support/test_board.h"

namespace quarveld::test {

// What is wrong with the board, the line that says so, the last line and
// the status.
struct BoardCase {
  const char* name;
  void (*spoil)(const TestBoard&);
  const char* line;
  const char* last_line;
  int status;
  // The listing that holds the trouble, when the others are fine: a run
  // meets it only in a pass that draws that listing.  -1: troubles in more
  // than one listing, which a run meets as the draw falls.
  int only_in_listing = 0;
};

// Lines that several of the boards are checked for.
const char* const kAllFine =
    "Listings: 3 fine, 0 empty, 0 failing, 0 excluded; target fine: a run would complete.";
const char* const kOneListingFails =
    "Listings: 2 fine, 0 empty, 1 failing, 0 excluded; target fine: a run could abort.";
const char* const kEveryListingFails =
    "Listings: 0 fine, 0 empty, 3 failing, 0 excluded; target fine: a run could abort.";
const char* const kTargetFails =
    "Listings: 3 fine, 0 empty, 0 failing, 0 excluded; target failing: a run could abort.";
const char* const kDir003NotPlain =
    "    3  DIRS/DIR003  not a plain file (a folder, a pipe, a device), or reading it is refused: "
    "a run that picks it aborts (error 75)";
const char* const kTargetNotAFile =
    "Target NEWUPLDS: a pipe, a socket, a terminal or a device: a run aborts (error 75) at its "
    "first write";

// The check tests' boards, each made from write_fine_board by its spoil.
std::vector<BoardCase> check_boards();

// What a run would do otherwise than the sysop meant: each trouble alone on
// the fine board gives its one warning line, with the remedy, and changes
// nothing else of the report: the status stays what a run would end with.
struct WarningCase {
  const char* name;
  void (*spoil)(const TestBoard&);
  std::string warning;
  int status;
  // A warning that follows from the first, said after it; empty: none.
  std::string also = "";
  // The words after the standard-error line of a check ending with 62; "@"
  // stands for the board's folder.
  std::string error_words = "fewer than 11 lines, or LF-only line ends";
};

// The fine board's configuration with line `line` (from 1) replaced.
void config_with(const TestBoard& b, int line, const std::string& text);
// The lines of `lines`, each ended by `line_end`.
std::string ended(const std::vector<std::string>& lines, const std::string& line_end);
extern const char* const kDoubledLineEnds;
// A listing whose header has a rule of dashes and dashed column underlines.
extern const std::string kRuledListing;
// The check tests' boards with one trouble to warn of, each made from
// write_fine_board by its spoil, and the warning.
std::vector<WarningCase> warning_cases();

}  // namespace quarveld::test
