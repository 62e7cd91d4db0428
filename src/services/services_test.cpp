// The services' random draws: seeded from the time of day, and whole numbers
// from 1 to n drawn equally often.
#include "services/services.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/file_system.h"
#include "platform/platform.h"
#include "screen/display.h"
#include "support/frequencies.h"

#include "support/doubles.h"

namespace quarveld {
namespace {

using test::FixedClock;
using test::NullDisplay;
using test::ScriptedBreakKey;

// The first draws of a generator that Services seeded at `seconds` past midnight.
std::vector<double> draws_seeded_at(double seconds, int count = 8) {
  std::unique_ptr<FileSystem> disk = make_system_file_system();
  FixedClock clock({1995, 2, 1}, seconds);
  NullDisplay display;
  ScriptedBreakKey break_key;
  Services services(Platform{*disk, clock, display, break_key});
  // Draws taken before seeding must not matter: seeding starts the sequence anew.
  services.random_unit();
  services.seed_random();
  std::vector<double> draws;
  for (int i = 0; i < count; ++i) draws.push_back(services.random_unit());
  return draws;
}

TEST(SeedRandom, SameTimeOfDayGivesTheSameDraws) {
  for (double seconds : {0.0, 1.0, 3600.0, 86399.0}) {
    SCOPED_TRACE(seconds);
    EXPECT_EQ(draws_seeded_at(seconds), draws_seeded_at(seconds));
  }
}

TEST(SeedRandom, TimesOfDayASecondApartGiveDifferentDraws) {
  const double moments[] = {0.0, 1.0, 2.0, 3600.0, 3601.0, 86398.0, 86399.0};
  std::vector<std::vector<double>> sequences;
  for (double seconds : moments) sequences.push_back(draws_seeded_at(seconds));
  for (std::size_t i = 0; i < sequences.size(); ++i) {
    for (std::size_t j = i + 1; j < sequences.size(); ++j) {
      EXPECT_NE(sequences[i], sequences[j])
          << "seeded at " << moments[i] << " and " << moments[j] << " s";
    }
  }
}

TEST(SeedRandom, EveryDrawLiesInTheUnitInterval) {
  for (double seconds : {0.0, 3600.0, 86399.0}) {
    for (double r : draws_seeded_at(seconds, 1000)) {
      ASSERT_GE(r, 0.0) << "seeded at " << seconds;
      ASSERT_LT(r, 1.0) << "seeded at " << seconds;
    }
  }
}

// Every whole number from 1 to n is drawn about equally often, and no other:
// 1 and n get their full share of the unit interval.
TEST(RandomWhole, EachOfOneToNComesUpEquallyOften) {
  for (int n : {1, 2, 4, 7}) {
    SCOPED_TRACE(::testing::Message() << "1 to " << n);
    std::unique_ptr<FileSystem> disk = make_system_file_system();
    FixedClock clock({1995, 2, 1}, 3600.0 + n);
    NullDisplay display;
    ScriptedBreakKey break_key;
    Services services(Platform{*disk, clock, display, break_key});
    services.seed_random();
    const int draws = 2000 * n;
    std::map<int, int> counts;
    for (int i = 0; i < draws; ++i) ++counts[services.random_whole(Whole(n)).value()];
    std::set<int> values;
    for (int v = 1; v <= n; ++v) values.insert(v);
    test::expect_even_draws(counts, values, draws);
  }
}

}  // namespace
}  // namespace quarveld
