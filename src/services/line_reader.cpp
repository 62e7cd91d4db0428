#include "services/line_reader.h"

#include <algorithm>
#include <cstring>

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
  std::string_view line;
  bool found = false;
  for_each_line([&](std::string_view l) {
    line = l;
    found = true;
    return false;
  });
  if (!found) throw RunError(err::kInputPastEnd);
  return line;
}

}  // namespace quarveld
