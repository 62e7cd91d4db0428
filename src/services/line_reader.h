// LineReader: the lines of an MS-DOS text file, read through one buffer.
//
// A line ends at a CR (an LF right after it belongs to the line end) or at
// the end of the file; a Ctrl-Z ends the text, and nothing after it is ever
// read.  Line ends are found 64 bytes at a time over the buffer, never byte
// by byte, and a line is never cut at the buffer's edge.  Memory stays one
// buffer however long the file is.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "failure/run_error.h"
#include "platform/file_system.h"
#include "services/text.h"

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

  // Hands the following lines to `take`, one by one, until `take` gives false
  // or the text ends: the lines next_line would give, with the same errors,
  // in one sweep over the buffer.  A line is valid until the next read.
  template <class Take>
  void for_each_line(Take&& take);

 private:
  // One bit for each CR among the 64 bytes from `from`, none at or after `to`.
  static std::uint64_t carriage_returns(const char* buffer, std::size_t from, std::size_t to);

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

inline std::uint64_t LineReader::carriage_returns(const char* buffer, std::size_t from,
                                                  std::size_t to) {
  const char* p = buffer + from;
#if defined(__SSE2__)
  if (to - from >= 64) {
    const __m128i cr = _mm_set1_epi8('\r');
    std::uint64_t bits = 0;
    for (int i = 0; i < 4; ++i) {
      __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
      auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, cr)));
      bits |= static_cast<std::uint64_t>(mask) << (16 * i);
    }
    return bits;
  }
#endif
  std::size_t n = std::min<std::size_t>(to - from, 64);
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < n; ++i) bits |= static_cast<std::uint64_t>(p[i] == '\r') << i;
  return bits;
}

template <class Take>
void LineReader::for_each_line(Take&& take) {
  for (;;) {
    const char* b = buffer_.get();
    bool cr_at_edge = false;  // a CR is the buffer's last byte: an LF may follow it
    for (std::size_t scan = begin_; scan < end_ && !cr_at_edge;) {
      std::size_t chunk = scan;
      std::uint64_t bits = carriage_returns(b, scan, end_);
      scan = std::min(scan + 64, end_);
      while (bits != 0) {
        std::size_t cr = chunk + static_cast<std::size_t>(std::countr_zero(bits));
        bits &= bits - 1;
        std::size_t length = cr - begin_;
        if (length > Text::kMaxLength) throw RunError(err::kStringTooLong);
        if (cr + 1 == end_ && !stopped_) {
          cr_at_edge = true;
          break;
        }
        std::size_t next = cr + 1;
        if (next < end_ && b[next] == '\n') ++next;
        std::string_view line(b + begin_, length);
        begin_ = next;
        if (!take(line)) return;
      }
    }
    // What is left holds no CR, or ends in the one at the buffer's edge.
    if (!cr_at_edge && end_ - begin_ > Text::kMaxLength) throw RunError(err::kStringTooLong);
    if (begin_ == end_ && stopped_) return;
    std::size_t kept = end_ - begin_;
    if (!fill()) {
      // Nothing more to read: what is left is the last line, ended by the
      // end of the file, a Ctrl-Z, or a CR that is the last byte.
      if (kept == 0) return;
      std::string_view line(buffer_.get() + begin_, cr_at_edge ? kept - 1 : kept);
      begin_ = end_;
      take(line);
      return;
    }
  }
}

}  // namespace quarveld
