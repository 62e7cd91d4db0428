// LineReader: the lines of an MS-DOS text file, read through one buffer.
//
// A line ends at a CR (an LF right after it belongs to the line end) or at
// the end of the file; a Ctrl-Z ends the text, and nothing after it is ever
// read.  Lines are found with memchr over the buffer, never byte by byte, and
// a line is never cut at the buffer's edge.  Memory stays one buffer however
// long the file is.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/file_system.h"

namespace quarveld {

// The byte that ends the text of an MS-DOS text file.
inline constexpr char kCtrlZ = 0x1A;

class LineReader {
 public:
  static constexpr std::size_t kDefaultBufferSize = 64 * 1024;
  // The smallest buffer that holds the longest line with its CR LF.
  static constexpr std::size_t kMinimumBufferSize = 1008;

  // `buffer_size` below the minimum is raised to it.
  explicit LineReader(File& file, std::size_t buffer_size = kDefaultBufferSize);

  // True when nothing is left before the end of the file or a Ctrl-Z.
  bool at_end();
  // The next line without its line end, valid until the next next_line or
  // at_end (either may refill the buffer).  Raises 62
  // at the end, 15 for a line of more than 1006 characters.
  std::string_view next_line();

 private:
  // Moves the unread bytes to the front and reads more behind them; gives
  // false when the file had nothing more.
  bool fill();

  File& file_;
  std::size_t capacity_;
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;  // first unread byte
  std::size_t end_ = 0;    // end of the bytes in the buffer
  bool stopped_ = false;   // a Ctrl-Z was found: end_ stands on it
};

}  // namespace quarveld
