// Picking the listing of a pass: which numbers can come up, and the four
// lines each pass shows.
#include "listing/pick_listing.h"
#include "services/run_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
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

// A display that keeps every console line the run writes, and its report
// of the run's end.
class RecordingDisplay : public Display {
 public:
  void line_written(std::string_view line, LineKind) override { lines.emplace_back(line); }
  void refresh(const Screen&) override {}
  void finish(const Screen&) override {}
  void report_end(std::string_view line) override { reports.emplace_back(line); }
  std::vector<std::string> lines;
  std::vector<std::string> reports;
};

// The run state of one run, with nothing shown and a disk that is not used.
struct Harness {
  std::unique_ptr<FileSystem> disk = make_system_file_system();
  FixedClock clock{{1995, 2, 1}, 0.0};
  RecordingDisplay display;
  ScriptedBreakKey break_key;
  Services services{Platform{*disk, clock, display, break_key}};
  RunState run{services};

  Harness(int highest, std::array<int, 5> excluded, int passes = 3) {
    RunConfig& c = run.config;
    c.highest_dir_number = Whole(highest);
    c.excluded_dir_1 = Whole(excluded[0]);
    c.excluded_dir_2 = Whole(excluded[1]);
    c.excluded_dir_3 = Whole(excluded[2]);
    c.excluded_dir_4 = Whole(excluded[3]);
    c.excluded_dir_5 = Whole(excluded[4]);
    c.entries_per_run = Whole(passes);
    c.dir_folder = Text("D/");
    run.pass_number = Whole(1);
  }

  // Seeds the run's generator as a run started `seconds` past midnight does.
  void seed_at(double seconds) {
    clock.set_seconds_since_midnight(seconds);
    services.seed_random();
  }

  // How many draws the run's generator has given since seed_at(seconds): its
  // next draws are found in the sequence of a generator seeded the same way.
  int draws_since_seeded_at(double seconds) {
    FixedClock replay_clock({1995, 2, 1}, seconds);
    Services replay{Platform{*disk, replay_clock, display, break_key}};
    replay.seed_random();
    std::vector<double> sequence;
    for (int i = 0; i < 10004; ++i) sequence.push_back(replay.random_unit());
    std::vector<double> next;
    for (int i = 0; i < 4; ++i) next.push_back(services.random_unit());
    auto at = std::search(sequence.begin(), sequence.end(), next.begin(), next.end());
    return at == sequence.end() ? -1 : static_cast<int>(at - sequence.begin());
  }
};

// The listing number at the end of "D/DIRnnn".
int picked_number(const RunState& run) {
  std::string path = run.listing_path.str();
  EXPECT_EQ(path.rfind("D/DIR", 0), 0u) << path;
  return std::stoi(path.substr(5));
}

TEST(AnyListingAcceptable, Table) {
  const struct {
    const char* name;
    int highest;
    std::array<int, 5> excluded;
    bool acceptable;
  } cases[] = {
      {"highest 0", 0, {0, 0, 0, 0, 0}, false},
      {"highest negative", -5, {0, 0, 0, 0, 0}, false},
      {"highest -32768", -32768, {1, 2, 3, 4, 5}, false},
      {"highest 1, nothing excluded", 1, {0, 0, 0, 0, 0}, true},
      {"highest 1, 1 excluded", 1, {0, 1, 0, 0, 0}, false},
      {"highest 1, exclusions out of range", 1, {0, -1, 2, 32767, -32768}, true},
      {"highest 3, all excluded", 3, {3, 1, 2, 0, 0}, false},
      {"highest 3, 1 and 2 given repeatedly", 3, {1, 1, 2, 2, 2}, true},
      {"highest 2, 1 given five times", 2, {1, 1, 1, 1, 1}, true},
      {"highest 5, all excluded", 5, {5, 4, 3, 2, 1}, false},
      {"highest 5, four excluded, one twice", 5, {1, 2, 3, 4, 4}, true},
      {"highest 6, five excluded", 6, {1, 2, 3, 4, 5}, true},
      {"highest 3, exclusions 0, negative and above", 3, {0, -3, 4, 32767, -32768}, true},
      {"highest 32767", 32767, {1, 2, 3, 4, 32767}, true},
  };
  for (const auto& c : cases) {
    Harness h(c.highest, c.excluded);
    EXPECT_EQ(any_listing_acceptable(h.run.config), c.acceptable) << c.name;
  }
}

TEST(PickListing, EveryAcceptableNumberComesUpAndNoExcludedOne) {
  const std::set<int> acceptable = {1, 3, 4, 6, 7};
  std::set<int> seen;
  for (std::uint64_t seed = 0; seed < 300; ++seed) {
    Harness h(7, {2, 5, 5, -3, 9});
    h.seed_at(static_cast<double>(seed));
    ASSERT_TRUE(pick_listing(h.run));
    int n = picked_number(h.run);
    EXPECT_TRUE(acceptable.count(n) == 1) << "seed " << seed << " picked " << n;
    seen.insert(n);
  }
  EXPECT_EQ(seen, acceptable);
}

// Throwing excluded draws away leaves the others equally likely: each
// acceptable listing comes up about as often as the rest, the first and the
// highest included.
TEST(PickListing, AcceptableListingsComeUpEquallyOften) {
  Harness h(7, {2, 5, 5, -3, 9});
  h.seed_at(1995.0);
  const int picks = 5000;
  std::map<int, int> counts;
  for (int i = 0; i < picks; ++i) {
    ASSERT_TRUE(pick_listing(h.run));
    ++counts[picked_number(h.run)];
  }
  test::expect_even_draws(counts, {1, 3, 4, 6, 7}, picks);
}

TEST(PickListing, TheOnlyAcceptableListingIsAlwaysPicked) {
  const struct {
    int highest;
    std::array<int, 5> excluded;
    const char* path;
  } cases[] = {
      {1, {0, 0, 0, 0, 0}, "D/DIR001"},
      {3, {1, 3, 0, 0, 0}, "D/DIR002"},
      {3, {3, 0, 1, 3, 1}, "D/DIR002"},
  };
  for (const auto& c : cases) {
    for (std::uint64_t seed = 0; seed < 200; ++seed) {
      Harness h(c.highest, c.excluded);
      h.seed_at(static_cast<double>(seed));
      ASSERT_TRUE(pick_listing(h.run));
      ASSERT_EQ(h.run.listing_path.str(), c.path) << "highest " << c.highest << " seed " << seed;
    }
  }
}

TEST(PickListing, FourLinesOncePerPassHoweverManyDrawsAreRejected) {
  int most_draws = 0;
  for (std::uint64_t seed = 0; seed < 200; ++seed) {
    Harness h(3, {1, 3, 0, 0, 0}, 5);
    h.run.pass_number = Whole(2);
    h.seed_at(static_cast<double>(seed));
    ASSERT_TRUE(pick_listing(h.run));
    int draws = h.draws_since_seeded_at(static_cast<double>(seed));
    ASSERT_GE(draws, 1) << "seed " << seed;
    most_draws = std::max(most_draws, draws);
    const std::vector<std::string> expected = {"", "Files to go: 3", "Picking a DIR directory.",
                                               "Directory D/DIR002 selected!"};
    ASSERT_EQ(h.display.lines, expected) << "seed " << seed << ", " << draws << " draws";
  }
  // Some of these passes must have thrown several draws away, or the lines
  // above say nothing about rejected draws.
  EXPECT_GE(most_draws, 4);
}

TEST(PickListing, ColoursOfItsLines) {
  Harness h(1, {0, 0, 0, 0, 0}, 1);
  h.services.console.set_colour(Whole(15));
  ASSERT_TRUE(pick_listing(h.run));
  const Screen& screen = h.services.console.screen();
  EXPECT_EQ(screen.row_trimmed(2), "Files to go: 0");
  EXPECT_EQ(screen.at(2, 1).colour, 14);
  EXPECT_EQ(screen.row_trimmed(3), "Picking a DIR directory.");
  EXPECT_EQ(screen.at(3, 1).colour, 7);
  EXPECT_EQ(screen.row_trimmed(4), "Directory D/DIR001 selected!");
  EXPECT_EQ(screen.at(4, 1).colour, 7);
  EXPECT_EQ(screen.colour(), 7);  // left set for the rest of the pass
}

TEST(PickListing, HaltsWhenNoListingCanBePicked) {
  const struct {
    int highest;
    std::array<int, 5> excluded;
  } cases[] = {
      {0, {0, 0, 0, 0, 0}},
      {-1, {0, 0, 0, 0, 0}},
      {2, {2, 1, 0, 0, 0}},
      {5, {1, 2, 3, 4, 5}},
  };
  for (const auto& c : cases) {
    Harness h(c.highest, c.excluded, 1);
    EXPECT_FALSE(pick_listing(h.run)) << "highest " << c.highest;
    const std::vector<std::string> expected = {"", "Files to go: 0", "Picking a DIR directory.",
                                               "No DIR directory can be picked--Program Halted!"};
    EXPECT_EQ(h.display.lines, expected) << "highest " << c.highest;
    EXPECT_EQ(
        h.display.reports,
        std::vector<std::string>{"quarveld: No DIR directory can be picked--Program Halted! -- "
                                 "highest_dir_number is below 1, or every listing up to "
                                 "it is excluded; see quarveld --check"})
        << "highest " << c.highest;
  }
}

}  // namespace
}  // namespace quarveld
