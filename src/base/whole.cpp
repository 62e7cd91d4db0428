#include "base/whole.h"

namespace quarveld {

Whole Whole::from_floating(double v) {
  if (!(v > kMin - 1.0 && v < kMax + 1.0)) throw RunError(err::kOverflow);
  // Rounded to the nearest whole number, half to even, as the processor
  // rounds a sum in the default rounding mode: adding and taking away 2^52
  // leaves no fraction for a number of this size.  (Done here rather than by
  // the maths library's nearbyint, so that the program does not load that
  // library at all.)
  constexpr double kNoFraction = 4503599627370496.0;  // 2^52
  double r = v >= 0 ? (v + kNoFraction) - kNoFraction : (v - kNoFraction) + kNoFraction;
  return Whole(static_cast<int>(r));
}

}  // namespace quarveld
