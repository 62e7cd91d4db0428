// Whole: the program's 16-bit signed whole number.
//
// Every counter, configuration number, file number and colour is a Whole.
// Additions, subtractions and increments that leave -32768..32767 raise error
// number 6 instead of wrapping, so a listing of more than 32767 entries or a
// pass loop at its limit fails loudly rather than miscounting.
#pragma once

#include <compare>
#include <cstdint>

#include "base/run_error.h"

namespace quarveld {

class Whole {
 public:
  static constexpr int kMin = -32768;
  static constexpr int kMax = 32767;

  constexpr Whole() = default;
  // Raises 6 when v is outside the 16-bit range.
  constexpr Whole(int v) : value_(checked(v)) {}  // NOLINT: implicit on purpose

  constexpr int value() const { return value_; }

  // Rounds to the nearest whole number, halfway going to the even one;
  // raises 6 when the rounded value is out of range (NaN included).
  static Whole from_floating(double v);

  friend constexpr Whole operator+(Whole a, Whole b) { return Whole(a.value_ + b.value_); }
  friend constexpr Whole operator-(Whole a, Whole b) { return Whole(a.value_ - b.value_); }
  constexpr Whole& operator++() { return *this = *this + Whole(1); }
  constexpr Whole& operator+=(Whole b) { return *this = *this + b; }

  friend constexpr bool operator==(Whole a, Whole b) = default;
  friend constexpr auto operator<=>(Whole a, Whole b) = default;

 private:
  static constexpr std::int16_t checked(int v) {
    if (v < kMin || v > kMax) throw RunError(err::kOverflow);
    return static_cast<std::int16_t>(v);
  }

  std::int16_t value_ = 0;
};

}  // namespace quarveld
