// Checking that random draws come up about equally often.
//
// For tests that draw many times from a seeded generator: every value that
// may come up must come up, each within a tolerance that a fair generator
// meets, and no other value may come up at all.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace quarveld::test {

// `counts` tells how often each value came up in `draws` draws.  Each of
// `values` must lie within five standard deviations of draws / values.size():
// a fair generator strays that far about once in two million checks, so for
// a fixed seed the check holds; with 1,000 or more draws to expect of each
// value, a draw that favours or starves a value by a sixth fails it.
inline void expect_even_draws(const std::map<int, int>& counts, const std::set<int>& values,
                              int draws) {
  int total = 0;
  for (const auto& [value, count] : counts) {
    EXPECT_TRUE(values.count(value) == 1) << value << " came up " << count << " times";
    total += count;
  }
  EXPECT_EQ(total, draws);
  double p = 1.0 / static_cast<double>(values.size());
  double expected = draws * p;
  double tolerance = 5.0 * std::sqrt(draws * p * (1.0 - p));
  for (int value : values) {
    auto found = counts.find(value);
    int count = found == counts.end() ? 0 : found->second;
    EXPECT_NEAR(count, expected, tolerance) << value << " of " << draws << " draws";
  }
}

}  // namespace quarveld::test
