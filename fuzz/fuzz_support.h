// Shared pieces of the fuzz targets: taking values from the fuzzer's bytes,
// a failed check that stops the target, and a plain byte-by-byte reader of
// MS-DOS text lines to hold the buffered reader against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace quarveld::fuzz {

// A check that failed: say which and where, then abort so that libFuzzer
// keeps the input that led here.
[[noreturn]] inline void check_failed(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
  std::abort();
}

#define FUZZ_CHECK(condition)                                                         \
  do {                                                                                \
    if (!(condition)) ::quarveld::fuzz::check_failed(#condition, __FILE__, __LINE__); \
  } while (false)

// The fuzzer's bytes, taken from the front.  Once they run out every value
// is 0 and every run of bytes is empty, so decoding never fails.
class ByteSource {
 public:
  ByteSource(const std::uint8_t* data, std::size_t size)
      : bytes_(reinterpret_cast<const char*>(data), size) {}

  bool empty() const { return bytes_.empty(); }
  std::size_t left() const { return bytes_.size(); }

  std::uint8_t byte() {
    if (bytes_.empty()) return 0;
    auto b = static_cast<std::uint8_t>(bytes_.front());
    bytes_.remove_prefix(1);
    return b;
  }
  std::uint16_t u16() {
    std::uint16_t high = byte();
    return static_cast<std::uint16_t>(high << 8 | byte());
  }
  std::int16_t i16() { return static_cast<std::int16_t>(u16()); }

  // Up to `count` bytes; fewer when fewer are left.
  std::string_view take(std::size_t count) {
    std::string_view part = bytes_.substr(0, count);
    bytes_.remove_prefix(part.size());
    return part;
  }
  std::string_view rest() { return take(bytes_.size()); }

 private:
  std::string_view bytes_;
};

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

}  // namespace quarveld::fuzz
