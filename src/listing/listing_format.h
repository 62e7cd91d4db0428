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

#include "services/text.h"
#include "services/whole.h"

namespace quarveld {

// The column test alone: "-" in columns 26 and 29, no "|" in column 32.
inline bool has_entry_columns(std::string_view line) {
  return Text::sub(line, 29, 1) == "-" && Text::sub(line, 26, 1) == "-" &&
         Text::sub(line, 32, 1) != "|";
}

// A line of nothing but "-" and blanks: a rule or an underline.
inline bool is_rule_line(std::string_view line) {
  return line.find_first_not_of("- ") == std::string_view::npos;
}

inline bool is_entry_line(std::string_view line) {
  return has_entry_columns(line) && !is_rule_line(line);
}

// "DIR" and the number, filled with zeros to three digits.
Text listing_file_name(Whole number);

}  // namespace quarveld
