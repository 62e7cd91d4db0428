// The entry-line test and the date stamp on any line of up to 1006 bytes.
//
// is_entry_line must answer for every line and agree with the three column
// tests written out here, a line of only "-" and blanks never being one.  The stamped line keeps
// columns 1 to 23, puts the date behind them and then keeps columns 32 to 78: its length follows
// from the source's, and it is never longer than 78.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/text.h"
#include "fuzz_support.h"
#include "listing/listing_format.h"
#include "listing/stamp_date.h"

namespace {

constexpr std::string_view kDate = "12-22-26";

bool entry_by_columns(std::string_view s) {
  bool rule = std::all_of(s.begin(), s.end(), [](char c) { return c == '-' || c == ' '; });
  return !rule && s.size() >= 29 && s[28] == '-' && s[25] == '-' &&
         !(s.size() >= 32 && s[31] == '|');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Any run of bytes is a fair question, even one longer than a text can be.
  FUZZ_CHECK(quarveld::is_entry_line(bytes) == entry_by_columns(bytes));

  std::string_view source = bytes.substr(0, quarveld::Text::kMaxLength);
  quarveld::Text line(source);

  quarveld::Text stamped = quarveld::stamped_entry_line(line, kDate);
  std::string_view out = stamped.view();
  std::size_t n = source.size();
  std::size_t head = std::min<std::size_t>(n, 23);
  std::size_t tail = n >= 32 ? std::min<std::size_t>(n - 31, 47) : 0;
  FUZZ_CHECK(out.size() == head + kDate.size() + tail);
  FUZZ_CHECK(out.substr(0, head) == source.substr(0, head));
  FUZZ_CHECK(out.substr(head, kDate.size()) == kDate);
  FUZZ_CHECK(out.substr(head + kDate.size()) == source.substr(std::min<std::size_t>(n, 31), tail));
  // A line that reaches the date columns keeps its shape when it is stamped
  // once more.
  if (n >= 23) FUZZ_CHECK(quarveld::stamped_entry_line(stamped, kDate).view() == out);
  return 0;
}
