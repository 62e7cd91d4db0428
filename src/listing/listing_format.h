// The PCBoard listing format as QUARVELD relies on it.
//
// An entry line has "-" in columns 26 and 29 (the dashes of its MM-DD-YY
// date in columns 24 to 31) and no "|" in column 32, where continuation lines
// carry their bar.  Every byte is one column; nothing is trimmed first.  A
// line of only "-" and blanks is never an entry line: it is a header's rule
// or the underline of dashed column titles, however long.
// Listings are named DIR001, DIR002, ..., DIR1000, ... DIR32767.
#pragma once

#include <string_view>

#include "base/text.h"
#include "base/whole.h"

namespace quarveld {

// The column test alone: "-" in columns 26 and 29, no "|" in column 32.
// Written without a branch on the line's bytes, as the readings make it for
// every line, and entry lines and continuation lines alternate at random.
inline bool has_entry_columns(std::string_view line) {
  if (line.size() < 29) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(line.data());
  // Column 32 when the line reaches it, else column 29, which must hold a
  // "-" and so never a "|".
  unsigned char column_32 = p[line.size() >= 32 ? 31 : 28];
  return static_cast<bool>((p[25] == '-') & (p[28] == '-') & (column_32 != '|'));
}

// A line of nothing but "-" and blanks: a rule or an underline.
inline bool is_rule_line(std::string_view line) {
  return line.find_first_not_of("- ") == std::string_view::npos;
}

namespace listing_detail {
// 1 for the bytes a rule line may start with, "-" and the blank.
inline constexpr unsigned char kRuleStart[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1,        // " " at 32, "-" at 45
};
}  // namespace listing_detail

inline bool is_entry_line(std::string_view line) {
  if (line.size() < 29) return false;
  unsigned columns = has_entry_columns(line) ? 1 : 0;
  // An entry line starts with its file name: only a line with the entry
  // columns that starts with a "-" or a blank can be a rule.  The two tests
  // are added up, so that the rare case costs one branch that is hardly
  // ever taken, and no branch follows the line's kind.
  unsigned rule_start = listing_detail::kRuleStart[static_cast<unsigned char>(line[0])];
  if (columns + rule_start == 2) [[unlikely]]
    return !is_rule_line(line);
  return columns != 0;
}

// What a line is to a count of entries: 1 for an entry line, 2 for a rule
// line that has the entry columns (which is never an entry), else 0.
inline unsigned entry_line_kind(std::string_view line) {
  if (line.size() < 29) return 0;
  unsigned columns = has_entry_columns(line) ? 1 : 0;
  unsigned rule_start = listing_detail::kRuleStart[static_cast<unsigned char>(line[0])];
  if (columns + rule_start == 2) [[unlikely]]
    return is_rule_line(line) ? 2 : 1;
  return columns;
}

// "DIR" and the number, filled with zeros to three digits.
Text listing_file_name(Whole number);

}  // namespace quarveld
