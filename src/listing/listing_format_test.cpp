// Which lines are entry lines, and how listings are named.
#include "listing/listing_format.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_board.h"

namespace quarveld {
namespace {

using test::entry_line;

// `length` characters of `fill` with `c` put at the given columns (1-based).
std::string line_of(std::size_t length, char fill, std::initializer_list<std::pair<int, char>> at) {
  std::string s(length, fill);
  for (auto [column, c] : at) s[static_cast<std::size_t>(column - 1)] = c;
  return s;
}

struct EntryCase {
  const char* name;
  std::string line;
  bool entry;
};

TEST(IsEntryLine, Table) {
  const std::string entry = entry_line("A.ZIP", 1234, "01-02-93", "A file");
  // The same line with a TAB in place of the blank before the date, and with
  // a TAB put in front of the date.
  std::string tab_instead = entry;
  tab_instead[22] = '\t';
  std::string tab_inserted = entry;
  tab_inserted.insert(tab_inserted.begin() + 23, '\t');

  const EntryCase cases[] = {
      {"empty", "", false},
      {"28 characters, dash at 26", line_of(28, 'x', {{26, '-'}}), false},
      {"28 dashes", std::string(28, '-'), false},
      {"29 with dashes at 26 and 29", line_of(29, 'x', {{26, '-'}, {29, '-'}}), true},
      {"29 with a dash at 26 only", line_of(29, 'x', {{26, '-'}}), false},
      {"29 with a dash at 29 only", line_of(29, 'x', {{29, '-'}}), false},
      {"30 with dashes at 26 and 29", line_of(30, 'x', {{26, '-'}, {29, '-'}}), true},
      {"31 with dashes at 26 and 29", line_of(31, 'x', {{26, '-'}, {29, '-'}}), true},
      {"31 with a bar at 31", line_of(31, 'x', {{26, '-'}, {29, '-'}, {31, '|'}}), true},
      {"bar at 32", line_of(40, ' ', {{26, '-'}, {29, '-'}, {32, '|'}}), false},
      {"bar at 32, line ends there", line_of(32, ' ', {{26, '-'}, {29, '-'}, {32, '|'}}), false},
      {"bar at 33, blank at 32", line_of(40, ' ', {{26, '-'}, {29, '-'}, {33, '|'}}), true},
      // Header rules and the dashed underlines of column headers hold only
      // "-" and blanks: never an entry line, however long.
      {"29 dashes", std::string(29, '-'), false},
      {"80 dashes", std::string(80, '-'), false},
      {"dashes with blanks at both ends", "  " + std::string(40, '-') + "   ", false},
      {"underlines of dashed columns", "------------ --------- -------- " + std::string(46, '-'),
       false},
      {"dashes and a TAB", std::string(30, '-') + "\t", true},
      {"dashes and one letter at the end", std::string(40, '-') + "x", true},
      {"dashes with a bar at 32", line_of(40, '-', {{32, '|'}}), false},
      {"a PCBoard entry line", entry, true},
      {"the continuation line of a PCBoard listing", test::continuation_line("more text"), false},
      {"a continuation line with a date before its bar", std::string(23, ' ') + "01-02-93| dated",
       false},
      {"entry line moved right by one column", " " + entry, false},
      {"TAB in place of the blank before the date", tab_instead, true},
      {"TAB put in front of the date", tab_inserted, false},
      {"high-ASCII name area", std::string(23, '\xC9') + "01-02-93" + "\xB3 desc", true},
      {"high-ASCII box dashes at 26 and 29", line_of(40, ' ', {{26, '\xC4'}, {29, '\xC4'}}), false},
      {"high-ASCII bar at 32", line_of(40, ' ', {{26, '-'}, {29, '-'}, {32, '\xB3'}}), true},
      {"NUL bytes around the dashes", line_of(35, '\0', {{26, '-'}, {29, '-'}}), true},
      {"digits are not looked at", line_of(31, '?', {{26, '-'}, {29, '-'}}), true},
  };
  for (const EntryCase& c : cases) {
    EXPECT_EQ(is_entry_line(c.line), c.entry) << c.name;
  }
}

TEST(ListingFileName, DigitBorders) {
  const struct {
    int number;
    const char* name;
  } cases[] = {
      {1, "DIR001"},   {9, "DIR009"},   {10, "DIR010"},    {42, "DIR042"},      {99, "DIR099"},
      {100, "DIR100"}, {999, "DIR999"}, {1000, "DIR1000"}, {32767, "DIR32767"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(listing_file_name(Whole(c.number)).str(), c.name) << c.number;
  }
}

}  // namespace
}  // namespace quarveld
