// Test doubles for the platform: a clock that stands still, a break key
// pressed on purpose, a display that shows nothing, a console that records
// what it is given, and bytes in memory seen as a file.
//
// Header-only, so that the benchmarks and the fuzz targets use the same ones
// as the tests without GoogleTest.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/run_error.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "screen/display.h"
#include "screen/output_sink.h"

namespace quarveld::test {

// A clock that always gives the same moment.
class FixedClock : public Clock {
 public:
  FixedClock(CalendarDate date, double seconds) : date_(date), seconds_(seconds) {}
  double seconds_since_midnight() override { return seconds_; }
  CalendarDate today() override { return date_; }
  void set_today(CalendarDate date) { date_ = date; }
  void set_seconds_since_midnight(double seconds) { seconds_ = seconds; }

 private:
  CalendarDate date_;
  double seconds_;
};

// A break key that tests press on purpose: the request comes before the
// `item`-th console item counted from 1 (0: never).
class ScriptedBreakKey : public BreakKey {
 public:
  explicit ScriptedBreakKey(long item = 0) : press_at_(item) {}
  int take_request() override {
    return press_at_ > 0 && ++items_seen_ == press_at_ ? exit_status::kBreak : 0;
  }
  void discard_typeahead() override { ++discards_; }
  int discards() const { return discards_; }

 private:
  long press_at_;
  long items_seen_ = 0;
  int discards_ = 0;
};

// A display that shows nothing, for in-process runs: tests read the Screen.
class NullDisplay : public Display {
 public:
  void line_written(std::string_view, LineKind) override {}
  void refresh(const Screen&) override {}
  void finish(const Screen&) override {}
  void report_end(std::string_view) override {}
};

// A console that keeps each write apart, and the reports of the run's end
// among them, marked "report: ", and the colours it was told to show text
// in, marked "colour ".
class RecordingSink : public OutputSink {
 public:
  explicit RecordingSink(std::vector<std::string>& writes) : writes_(writes) {}
  void write(std::string_view bytes) override { writes_.emplace_back(bytes); }
  void report_end(std::string_view line) override {
    writes_.push_back("report: " + std::string(line));
  }
  void set_text_colour(int colour) override {
    writes_.push_back("colour " + std::to_string(colour));
  }

 private:
  std::vector<std::string>& writes_;
};

// Bytes held in memory, seen as a file being read, for timing and fuzzing
// the line reader without the system under it.  Reads may be cut to a cycle
// of sizes, as a disk or a pipe may hand over fewer bytes than were asked
// for.  The bytes are not copied: they must outlive the file.  It is only
// read; it takes no writes, as a full disk.
class MemoryFile : public File {
 public:
  // `read_sizes`, when given, caps each read at the next size of the cycle.
  explicit MemoryFile(std::string_view bytes, std::vector<std::size_t> read_sizes = {})
      : bytes_(bytes), read_sizes_(std::move(read_sizes)) {}

  std::size_t read(char* buffer, std::size_t size) override {
    std::size_t n = std::min(size, bytes_.size() - position_);
    if (!read_sizes_.empty()) n = std::min(n, read_sizes_[next_size_ % read_sizes_.size()]);
    ++next_size_;
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
  }
  std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t size) override {
    if (offset >= bytes_.size()) return 0;
    std::size_t n = std::min<std::size_t>(size, bytes_.size() - offset);
    std::memcpy(buffer, bytes_.data() + offset, n);
    return n;
  }
  std::size_t append(const char*, std::size_t) override { return 0; }
  std::uint64_t size() override { return bytes_.size(); }
  void truncate(std::uint64_t) override {}

  // How many reads were made, and how far they went.
  std::size_t reads() const { return next_size_; }
  std::size_t position() const { return position_; }

 private:
  std::string_view bytes_;
  std::vector<std::size_t> read_sizes_;
  std::size_t position_ = 0;
  std::size_t next_size_ = 0;
};

}  // namespace quarveld::test
