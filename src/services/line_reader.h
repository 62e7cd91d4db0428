// LineReader: the lines of an MS-DOS text file, read through one buffer.
//
// A line ends at a CR (an LF right after it belongs to the line end) or at
// the end of the file; a Ctrl-Z ends the text, and nothing after it is ever
// read.  Each stretch of the buffer is swept once for its CR and Ctrl-Z
// bytes (see line_ends.h); the line ends found go to a short list that the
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
#include "services/line_ends.h"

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
  // Whether a Ctrl-Z ended the text: the reading has met it, and nothing
  // after it is read.
  bool met_ctrl_z() const { return stopped_; }
  // The next line without its line end, valid until the next next_line or
  // at_end (either may refill the buffer).  Raises 62
  // at the end, 15 for a line of more than 1006 characters.
  std::string_view next_line();

  // Hands the following lines to `take`, one by one, until `take` gives false
  // or the text ends: the lines next_line would give, with the same errors.
  // A line is valid until the next read.
  template <class Take>
  void for_each_line(Take&& take);

  // The text from the next line on, handed out in stretches of whole lines
  // for a reading that looks at the bytes itself instead of at every line
  // (the dash sweep of listing/scan.h over them).
  struct Stretch {
    const char* text;     // the buffer; readable kSweepOverrun bytes past `to`
    std::size_t from;     // the start of the stretch's first line
    std::size_t to;       // just past the line end (CR, or CR LF) of its last line
    SweepKind kind;       // the kind of sweep the reader uses
    SweepFunction lines;  // its line-end sweep
  };
  // Hands `scan` the following stretches of whole lines, refilling the
  // buffer between them as for_each_line does; `scan` gives the start of
  // the line it stopped at, or the stretch's `to` when it went through.
  // Returns when `scan` stopped early, or when the buffer holds no whole line
  // before the text's end (the last line without its end, a Ctrl-Z the
  // sweep found, a line too long): next_line and for_each_line go on from
  // there, with their errors.  Gives false when the text has ended there,
  // found without a read more than for_each_line would make.
  template <class Scan>
  bool for_each_stretch(Scan&& scan);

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
  SweepKind sweep_kind_;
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

template <class Scan>
bool LineReader::for_each_stretch(Scan&& scan) {
  // Unlike for_each_line, the end of the file found before is taken for the
  // end: the line loops that follow a stretch look again.
  // The line ends swept for for_each_line are given up: the stretch starts
  // at the next line, and sweeping starts there again afterwards.
  next_end_ = end_count_ = 0;
  swept_ = begin_;
  for (;;) {
    const char* b = buffer_.get();
    // The stretch ends with the last CR before the limit (see sweep_limit:
    // a CR that is the last byte read may have its LF in the next read).
    std::size_t cr = sweep_limit();
    while (cr > begin_ && b[cr - 1] != '\r') --cr;
    if (cr > begin_) {
      // The byte after that CR is in the buffer, as for for_each_line.
      std::size_t to = cr + (b[cr] == '\n');
      std::size_t stop = scan(Stretch{b, begin_, to, sweep_kind_, sweep_function_});
      begin_ = swept_ = stop;
      if (stop < to) return true;
    }
    // What follows the stretch holds no CR; the line-end sweep finds a
    // Ctrl-Z there before anything more is read, as for_each_line does.
    swept_ = begin_;
    next_end_ = end_count_ = 0;
    while (!stopped_ && swept_ < sweep_limit()) sweep();
    if (stopped_ || at_file_end_) return begin_ < end_;
    // A line already too long is raised by the line loop before a refill.
    if (swept_ > begin_ + Text::kMaxLength) return true;
    fill();
  }
}

}  // namespace quarveld
