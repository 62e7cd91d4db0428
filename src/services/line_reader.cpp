#include "services/line_reader.h"

#include <algorithm>
#include <cstring>

namespace quarveld {

LineReader::LineReader(File& file, std::size_t buffer_size)
    : file_(file),
      sweep_kind_(current_sweep().kind),
      sweep_function_(current_sweep().run),
      capacity_(std::clamp(buffer_size, kMinimumBufferSize, kMaximumBufferSize)),
      buffer_(new char[capacity_ + kSweepOverrun]) {
  // What the sweep reads past the text is never used; it is set once so
  // that it is never read unset.  The rest is filled by the reads.
  std::memset(buffer_.get() + capacity_, 0, kSweepOverrun);
}

void LineReader::sweep() {
  auto from = static_cast<std::uint32_t>(swept_);
  auto to = static_cast<std::uint32_t>(std::min(sweep_limit(), swept_ + kStretch));
  std::uint32_t ctrl_z = to;
  end_count_ = sweep_function_(buffer_.get(), from, to, ends_, ctrl_z);
  next_end_ = 0;
  swept_ = to;
  if (ctrl_z < to) {
    // The text ends at the Ctrl-Z: nothing after it is ever read.
    swept_ = end_ = ctrl_z;
    stopped_ = true;
  }
}

void LineReader::fill() {
  if (begin_ > 0) {
    std::size_t kept = end_ - std::min(begin_, end_);
    std::memmove(buffer_.get(), buffer_.get() + begin_, kept);
    swept_ = std::max(swept_, begin_) - begin_;
    end_ = kept;
    begin_ = 0;
  }
  std::size_t got = end_ < capacity_ ? file_.read(buffer_.get() + end_, capacity_ - end_) : 0;
  at_file_end_ = got == 0;
  end_ += got;
  // The byte after the text is never taken for an LF.
  buffer_[end_] = '\0';
}

bool LineReader::at_end() {
  // As a file may grow while it is read, the end of the file found by an
  // earlier call is looked at again.
  bool looked = false;
  for (;;) {
    if (next_end_ < end_count_ || begin_ < swept_) return false;
    if (begin_ < end_) {
      // The next byte is not swept yet: the text ends here if it is a Ctrl-Z.
      if (buffer_[begin_] != kCtrlZ) return false;
      swept_ = end_ = begin_;
      stopped_ = true;
      return true;
    }
    if (stopped_ || (at_file_end_ && looked)) return true;
    fill();
    looked = true;
  }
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
