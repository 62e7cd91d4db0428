#include "services/numbers.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace quarveld {

Text number_text(Whole n) {
  int v = n.value();
  std::string digits = std::to_string(v < 0 ? -v : v);
  return Text((v < 0 ? "-" : " ") + digits);
}

Text trim_left(std::string_view t) {
  std::size_t first = t.find_first_not_of(' ');
  return Text(first == std::string_view::npos ? std::string_view() : t.substr(first));
}

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The value of one digit in `base`, or -1 when c is no digit of it.
int digit_value(char c, int base) {
  int v = -1;
  if (is_digit(c)) {
    v = c - '0';
  } else if (c >= 'A' && c <= 'F') {
    v = c - 'A' + 10;
  } else if (c >= 'a' && c <= 'f') {
    v = c - 'a' + 10;
  }
  return v < base ? v : -1;
}

// The base that the letter after an "&" names (H 16, O or Q 8, B 2), the
// letter taken off `t`; 8 when no such letter follows.
int take_base(std::string_view& t) {
  if (t.empty()) return 8;
  int base = 0;
  switch (t[0]) {
    case 'H':
    case 'h':
      base = 16;
      break;
    case 'O':
    case 'o':
    case 'Q':
    case 'q':
      base = 8;
      break;
    case 'B':
    case 'b':
      base = 2;
      break;
    default:
      return 8;
  }
  t.remove_prefix(1);
  return base;
}

// "&H1F", "&O17", "&17", "&B101": at most 16 bits, taken as signed.
Whole parse_based(std::string_view t) {
  int base = take_base(t);
  std::uint32_t value = 0;
  bool any = false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    int d = digit_value(t[i], base);
    if (d < 0) break;
    value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(d);
    if (value > 0xFFFF) return Whole(0);
    any = true;
  }
  if (!any) return Whole(0);
  return Whole(static_cast<std::int16_t>(static_cast<std::uint16_t>(value)));
}

}  // namespace

bool starts_with_number(std::string_view t) {
  std::size_t i = t.find_first_not_of(" \t\n");
  if (i == std::string_view::npos) return false;
  if (t[i] == '&') {
    std::string_view rest = t.substr(i + 1);
    int base = take_base(rest);
    return !rest.empty() && digit_value(rest[0], base) >= 0;
  }
  if (t[i] == '+' || t[i] == '-') ++i;
  if (i < t.size() && t[i] == '.') ++i;
  return i < t.size() && is_digit(t[i]);
}

std::size_t number_end(std::string_view t) {
  if (!starts_with_number(t)) return 0;
  std::size_t i = t.find_first_not_of(" \t\n");
  if (t[i] == '&') {
    std::string_view rest = t.substr(i + 1);
    int base = take_base(rest);
    std::size_t at = t.size() - rest.size();
    while (at < t.size() && digit_value(t[at], base) >= 0) ++at;
    return at;
  }
  if (t[i] == '+' || t[i] == '-') ++i;
  bool point = false;
  for (; i < t.size(); ++i) {
    if (t[i] == '.' && !point) {
      point = true;
    } else if (!is_digit(t[i])) {
      break;
    }
  }
  if (i < t.size() && (t[i] == 'E' || t[i] == 'e' || t[i] == 'D' || t[i] == 'd')) {
    std::size_t j = i + 1;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
    std::size_t digits = j;
    while (j < t.size() && is_digit(t[j])) ++j;
    if (j > digits) i = j;
  }
  return i;
}

Whole parse_number(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n')) ++i;
  if (i < t.size() && t[i] == '&') return parse_based(t.substr(i + 1));

  // Copy the longest prefix of the decimal form, the exponent letter written
  // as "e", and let strtod give its value.
  std::string form;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) form.push_back(t[i++]);
  bool any_digit = false;
  bool point = false;
  for (; i < t.size(); ++i) {
    char c = t[i];
    if (is_digit(c)) {
      any_digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
    form.push_back(c);
  }
  if (!any_digit) return Whole(0);
  if (i < t.size() && (t[i] == 'E' || t[i] == 'e' || t[i] == 'D' || t[i] == 'd')) {
    std::string exponent = "e";
    std::size_t j = i + 1;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) exponent.push_back(t[j++]);
    bool exponent_digit = false;
    while (j < t.size() && is_digit(t[j])) {
      exponent.push_back(t[j++]);
      exponent_digit = true;
    }
    if (exponent_digit) form += exponent;
  }
  return Whole::from_floating(std::strtod(form.c_str(), nullptr));
}

}  // namespace quarveld
