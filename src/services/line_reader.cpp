#include "services/line_reader.h"

#include <algorithm>
#include <cstring>

#include "failure/run_error.h"
#include "services/text.h"

namespace quarveld {

LineReader::LineReader(File& file, std::size_t buffer_size)
    : file_(file),
      capacity_(std::max(buffer_size, kMinimumBufferSize)),
      buffer_(new char[capacity_]) {}

bool LineReader::fill() {
  if (stopped_) return false;
  if (begin_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == capacity_) return false;
  std::size_t got = file_.read(buffer_.get() + end_, capacity_ - end_);
  if (got == 0) return false;
  // The text ends at a Ctrl-Z: keep the bytes before it, never read on.
  const void* z = std::memchr(buffer_.get() + end_, kCtrlZ, got);
  if (z != nullptr) {
    std::size_t before = end_;
    end_ = static_cast<std::size_t>(static_cast<const char*>(z) - buffer_.get());
    stopped_ = true;
    return end_ > before;
  }
  end_ += got;
  return true;
}

bool LineReader::at_end() {
  return begin_ == end_ && !fill();
}

std::string_view LineReader::next_line() {
  if (at_end()) throw RunError(err::kInputPastEnd);
  std::size_t searched = 0;  // bytes after begin_ known to hold no CR
  for (;;) {
    const char* start = buffer_.get() + begin_;
    std::size_t available = end_ - begin_;
    const void* cr = std::memchr(start + searched, '\r', available - searched);
    if (cr != nullptr) {
      std::size_t length = static_cast<std::size_t>(static_cast<const char*>(cr) - start);
      if (length > Text::kMaxLength) throw RunError(err::kStringTooLong);
      if (length + 1 == available) {
        // The CR is the last byte in the buffer: look at the next byte for an LF.
        fill();
        start = buffer_.get() + begin_;
        available = end_ - begin_;
      }
      std::size_t consumed = length + 1;
      if (consumed < available && start[consumed] == '\n') ++consumed;
      begin_ += consumed;
      return std::string_view(start, length);
    }
    searched = available;
    if (available > Text::kMaxLength) throw RunError(err::kStringTooLong);
    if (!fill()) {
      // The line runs to the end of the file or to a Ctrl-Z.
      std::string_view line(buffer_.get() + begin_, end_ - begin_);
      begin_ = end_;
      return line;
    }
  }
}

}  // namespace quarveld
