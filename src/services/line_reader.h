// LineReader: the lines of an MS-DOS text file, read through one buffer.
//
// A line ends at a CR (an LF right after it belongs to the line end) or at
// the end of the file; a Ctrl-Z ends the text, and nothing after it is ever
// read.  Each stretch of the buffer is swept once for its CR and Ctrl-Z
// bytes (see line_sweep.h); the line ends found go to a short list that the
// line loop walks, so that finding the lines costs no branch per byte and
// none on how many lines a block of bytes holds.  A line is never cut at the
// buffer's edge, and memory stays one buffer however long the file is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "base/run_error.h"
#include "base/text.h"
#include "platform/file_system.h"
#include "services/line_sweep.h"

namespace quarveld {

class LineReader {
 public:
  static constexpr std::size_t kDefaultBufferSize = 64 * 1024;
  // The smallest buffer that holds the longest line with its CR LF.
  static constexpr std::size_t kMinimumBufferSize = 1008;
  static constexpr std::size_t kMaximumBufferSize = std::size_t{1} << 30;

  // `buffer_size` is held to the range above.  The reader sweeps with the
  // sweep that is current when it is made.
  explicit LineReader(File& file, std::size_t buffer_size = kDefaultBufferSize);

  // True when nothing is left before the end of the file or a Ctrl-Z.
  bool at_end();
  // The next line without its line end, valid until the next next_line or
  // at_end (either may refill the buffer).  Raises 62
  // at the end, 15 for a line of more than 1006 characters.
  std::string_view next_line();

  // Hands the following lines to `take`, one by one, until `take` gives false
  // or the text ends: the lines next_line would give, with the same errors.
  // A line is valid until the next read.
  template <class Take>
  void for_each_line(Take&& take);

 private:
  // Bytes swept at a time: the line ends of one stretch fit the list.
  static constexpr std::uint32_t kStretch = 2048;

  // The end of what may be swept: the text's end once the file or a Ctrl-Z
  // ended it, else one byte short, since a CR that is the last byte read
  // may have its LF in the next read.
  std::size_t sweep_limit() const {
    return stopped_ || at_file_end_ || end_ == 0 ? end_ : end_ - 1;
  }
  // Sweeps the next stretch up to sweep_limit() into the list of line ends.
  void sweep();
  // Moves the unread bytes to the front and reads more behind them; sets
  // at_file_end_ when the file had nothing more.
  void fill();

  File& file_;
  SweepFunction sweep_function_;
  std::size_t capacity_;
  std::unique_ptr<char[]> buffer_;  // capacity_ bytes and the sweep's overrun
  std::size_t begin_ = 0;           // first byte of the next line
  std::size_t swept_ = 0;           // bytes before this are swept
  std::size_t end_ = 0;             // end of the text in the buffer
  bool stopped_ = false;            // a Ctrl-Z was found: end_ stands on it
  bool at_file_end_ = false;        // the file's last read gave nothing
  std::size_t next_end_ = 0;        // the list's next line end
  std::size_t end_count_ = 0;       // line ends in the list
  std::uint32_t ends_[kStretch + kSweepSlack];
};

template <class Take>
void LineReader::for_each_line(Take&& take) {
  const char* b = buffer_.get();
  // As a file may grow while it is read, the end of the file found by an
  // earlier call is looked at again.
  if (at_file_end_ && begin_ >= end_) at_file_end_ = false;
  for (;;) {
    // The list's line ends, walked in locals so that nothing `take` stores
    // can make the loop reload them.
    std::size_t begin = begin_;
    std::size_t next = next_end_;
    const std::size_t count = end_count_;
    while (next < count) {
      std::size_t cr = ends_[next++];
      std::size_t length = cr - begin;
      if (length > Text::kMaxLength) [[unlikely]]
        throw RunError(err::kStringTooLong);
      std::string_view line(b + begin, length);
      // The byte after a CR is always in the buffer: the last byte read is
      // swept only at the end of the text, and then a Ctrl-Z or a NUL
      // follows it.
      begin = cr + 1 + (b[cr + 1] == '\n');
      if (!take(line)) {
        begin_ = begin;
        next_end_ = next;
        return;
      }
    }
    begin_ = begin;
    next_end_ = next;
    if (swept_ < sweep_limit()) {
      sweep();
      continue;
    }
    // No CR is left from begin_ on, but perhaps the last byte read.
    if (swept_ > begin_ + Text::kMaxLength) throw RunError(err::kStringTooLong);
    if (stopped_ || at_file_end_) {
      if (begin_ >= end_) return;
      std::string_view line(b + begin_, end_ - begin_);
      begin_ = end_;
      take(line);
      return;
    }
    fill();
  }
}

}  // namespace quarveld
