// Text on POSIX systems: lines end with LF alone, as written.

#include <cstdio>

#include "platform/standard_streams.h"

namespace quarveld {

std::string_view text_line_end() {
  return "\n";
}

namespace {

bool write_all(std::FILE* stream, std::string_view text) {
  bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  return std::fflush(stream) == 0 && written && !std::ferror(stream);
}

}  // namespace

bool write_standard_output(std::string_view text) {
  return write_all(stdout, text);
}

void write_standard_error(std::string_view text) {
  write_all(stderr, text);
}

}  // namespace quarveld
