// RandomGenerator: the run's source of random numbers.
//
// Values lie in [0, 1) in steps of 2 to the power -31.  The same seed always
// gives the same sequence, so tests seed it themselves; a run seeds it from
// the seconds since midnight.
#pragma once

#include <cstdint>

namespace quarveld {

class RandomGenerator {
 public:
  explicit RandomGenerator(std::uint64_t seed = 0) { seed_with(seed); }

  void seed_with(std::uint64_t seed) {
    // Mixing the seed keeps runs started a moment apart far apart.
    state_ = seed ^ 0x9E3779B97F4A7C15ULL;
    next();
  }

  // The next value of the sequence, 0 <= r < 1.
  double unit() { return static_cast<double>(next() >> 33) / 2147483648.0; }

 private:
  // A 64-bit linear congruential step; its high bits are well mixed.
  std::uint64_t next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return state_;
  }

  std::uint64_t state_ = 0;
};

}  // namespace quarveld
