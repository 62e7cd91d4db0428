// ReferenceLines: the lines of an MS-DOS text file read one byte at a time,
// the obvious way, for tests and fuzz targets to hold the buffered reader
// against.  It depends on nothing of the program.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quarveld::test {

// Lines of an MS-DOS text file read one byte at a time, the obvious way: a
// CR ends a line and an LF right after it goes with it, a Ctrl-Z ends the
// text (and stays the next byte), the end of the file ends the last line.
class ReferenceLines {
 public:
  static constexpr std::size_t kLongestLine = 1006;
  static constexpr int kInputPastEnd = 62;
  static constexpr int kStringTooLong = 15;

  explicit ReferenceLines(std::string_view bytes) : bytes_(bytes) {}

  bool at_end() const { return position_ == bytes_.size() || bytes_[position_] == kCtrlZ; }

  // One read: the line, or the error number the read raises.
  struct Read {
    int error = 0;
    std::string line;
  };

  Read next() {
    if (at_end()) return {kInputPastEnd, {}};
    std::string line;
    while (position_ < bytes_.size()) {
      char c = bytes_[position_];
      if (c == kCtrlZ) break;
      ++position_;
      if (c == '\r') {
        if (position_ < bytes_.size() && bytes_[position_] == '\n') ++position_;
        break;
      }
      line.push_back(c);
    }
    if (line.size() > kLongestLine) return {kStringTooLong, {}};
    return {0, line};
  }

 private:
  static constexpr char kCtrlZ = 0x1A;

  std::string_view bytes_;
  std::size_t position_ = 0;
};

}  // namespace quarveld::test
