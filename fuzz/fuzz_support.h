// Shared pieces of the fuzz targets: taking values from the fuzzer's bytes,
// a failed check that stops the target, and the plain byte-by-byte reader of
// MS-DOS text lines (shared with the tests) to hold the buffered reader
// against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "support/reference_lines.h"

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

// The byte-by-byte reader that the buffered one is held against.
using ReferenceLines = ::quarveld::test::ReferenceLines;

}  // namespace quarveld::fuzz
