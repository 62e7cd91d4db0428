#include "base/whole.h"

#include <cmath>

namespace quarveld {

Whole Whole::from_floating(double v) {
  if (!(v > kMin - 1.0 && v < kMax + 1.0)) throw RunError(err::kOverflow);
  // nearbyint in the default rounding mode rounds half to even.
  return Whole(static_cast<int>(std::nearbyint(v)));
}

}  // namespace quarveld
