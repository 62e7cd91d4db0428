// Text: a byte string of at most 1006 bytes, as the program's texts are.
//
// Bytes pass through unchanged (no character set, case or line-end
// conversion).  Columns are counted from 1; taking characters beyond the end
// gives nothing and never fails, while making a longer text raises error
// number 15.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/run_error.h"

namespace quarveld {

class Text {
 public:
  static constexpr std::size_t kMaxLength = 1006;

  Text() = default;
  // Raises 15 when s is longer than the longest text.
  Text(std::string_view s) : bytes_(checked(s)) {}    // NOLINT: implicit on purpose
  Text(const char* s) : Text(std::string_view(s)) {}  // NOLINT

  std::size_t length() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  std::string_view view() const { return bytes_; }
  const std::string& str() const { return bytes_; }

  // The text of at most `count` characters starting at `column` (1-based);
  // empty when the text is shorter.
  std::string_view mid(std::size_t column, std::size_t count = std::string_view::npos) const {
    return sub(view(), column, count);
  }
  std::string_view left(std::size_t count) const { return view().substr(0, count); }

  // The same rules for any run of bytes, such as a line still in a read buffer.
  static std::string_view sub(std::string_view s, std::size_t column,
                              std::size_t count = std::string_view::npos) {
    if (column < 1 || column > s.size()) return {};
    return s.substr(column - 1, count);
  }

  // Joining raises 15 when the result would be too long.
  Text& operator+=(std::string_view more);
  friend Text operator+(Text a, std::string_view b) { return a += b; }

  operator std::string_view() const { return bytes_; }  // NOLINT: implicit on purpose
  friend bool operator==(const Text& a, std::string_view b) { return a.view() == b; }

 private:
  static std::string checked(std::string_view s) {
    if (s.size() > kMaxLength) throw RunError(err::kStringTooLong);
    return std::string(s);
  }

  std::string bytes_;
};

inline Text& Text::operator+=(std::string_view more) {
  if (bytes_.size() + more.size() > kMaxLength) throw RunError(err::kStringTooLong);
  bytes_.append(more);
  return *this;
}

}  // namespace quarveld
