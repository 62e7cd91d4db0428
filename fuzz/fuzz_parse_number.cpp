// parse_number on any text of up to 1006 bytes, as a configuration line can be.
//
// The result is a whole number or error 6 and nothing else; leading blanks,
// TABs and LFs do not change it, nor does a comma after the text, since a
// comma ends every form of number.  A plain decimal number without exponent,
// short enough that a double holds it exactly, is also worked out digit by
// digit here, rounding half to even, and must come out the same; and the
// number's console text reads back as the same number.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/run_error.h"
#include "base/text.h"
#include "fuzz_support.h"
#include "services/numbers.h"

namespace {

// A parsed number, or 6 when it leaves the whole-number range.
struct Outcome {
  bool overflow = false;
  int value = 0;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

Outcome parse(std::string_view t) {
  try {
    return {false, quarveld::parse_number(t).value()};
  } catch (const quarveld::RunError& e) {
    FUZZ_CHECK(e.number() == quarveld::err::kOverflow);
    return {true, 0};
  }
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The value of a decimal number without exponent, rounded half to even,
// from its digits alone; nothing when the text has another form or more
// significant digits than a double keeps.
std::optional<Outcome> decimal_by_digits(std::string_view t) {
  std::size_t i = t.find_first_not_of(" \t\n");
  if (i == std::string_view::npos) return Outcome{};
  bool negative = false;
  if (t[i] == '&') return std::nullopt;
  if (t[i] == '+' || t[i] == '-') negative = t[i++] == '-';
  std::string whole;
  std::string fraction;
  bool point = false;
  for (; i < t.size(); ++i) {
    if (is_digit(t[i])) {
      (point ? fraction : whole).push_back(t[i]);
    } else if (t[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (whole.empty() && fraction.empty()) return Outcome{};
  if (i < t.size() && std::string_view("EeDd").find(t[i]) != std::string_view::npos) {
    std::size_t j = i + 1;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
    if (j < t.size() && is_digit(t[j])) return std::nullopt;  // an exponent
  }
  whole.erase(0, whole.find_first_not_of('0'));
  if (whole.size() > 5) return Outcome{true, 0};  // 100000 or more
  std::string significant = fraction.substr(0, fraction.find_last_not_of('0') + 1);
  if (whole.size() + significant.size() > 15) return std::nullopt;

  long magnitude = whole.empty() ? 0 : std::stol(whole);
  if (!significant.empty()) {
    char first = significant[0];
    bool beyond_half = significant.size() > 1;
    if (first > '5' || (first == '5' && beyond_half) || (first == '5' && magnitude % 2 == 1)) {
      ++magnitude;
    }
  }
  long value = negative ? -magnitude : magnitude;
  if (value < -32768 || value > 32767) return Outcome{true, 0};
  return Outcome{false, static_cast<int>(value)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view t(reinterpret_cast<const char*>(data),
                     std::min(size, quarveld::Text::kMaxLength));
  Outcome outcome = parse(t);

  std::size_t first = t.find_first_not_of(" \t\n");
  std::string_view trimmed = first == std::string_view::npos ? std::string_view() : t.substr(first);
  FUZZ_CHECK(parse(trimmed) == outcome);
  FUZZ_CHECK(parse(" \t\n  " + std::string(t)) == outcome);
  FUZZ_CHECK(parse(std::string(t) + ",") == outcome);

  if (std::optional<Outcome> expected = decimal_by_digits(t)) FUZZ_CHECK(*expected == outcome);
  // A number as the console writes it reads back as the same number.
  if (!outcome.overflow) {
    FUZZ_CHECK(parse(quarveld::number_text(quarveld::Whole(outcome.value)).view()) == outcome);
  }
  return 0;
}
