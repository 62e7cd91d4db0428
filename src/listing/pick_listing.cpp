#include "listing/pick_listing.h"

#include <algorithm>
#include <array>

#include "failure/error_trap.h"
#include "listing/listing_format.h"
#include "services/numbers.h"
#include "services/run_state.h"

namespace quarveld {

namespace {

std::array<Whole, 5> exclusions(const RunConfig& c) {
  return {c.excluded_dir_1, c.excluded_dir_2, c.excluded_dir_3, c.excluded_dir_4, c.excluded_dir_5};
}

}  // namespace

bool listing_excluded(const RunConfig& c, Whole d) {
  std::array<Whole, 5> all = exclusions(c);
  return std::find(all.begin(), all.end(), d) != all.end();
}

bool any_listing_acceptable(const RunConfig& c) {
  int highest = c.highest_dir_number.value();
  if (highest < 1) return false;
  // Count the distinct exclusions that fall in 1..highest.
  std::array<Whole, 5> all = exclusions(c);
  int in_range = 0;
  for (auto e = all.begin(); e != all.end(); ++e) {
    if (e->value() >= 1 && e->value() <= highest && std::find(all.begin(), e, *e) == e) ++in_range;
  }
  return in_range < highest;
}

bool pick_listing(RunState& run) {
  Services& s = run.services;
  const RunConfig& c = run.config;
  s.console.print_line();
  s.console.set_colour(14);
  s.console.print_line({"Files to go:", number_text(c.entries_per_run - run.pass_number)});
  s.console.set_colour(7);
  s.console.print_line({"Picking a DIR directory."});

  if (!any_listing_acceptable(c)) {
    halt_run(run, "No DIR directory can be picked--Program Halted!",
             "highest_dir_number is below 1, or every listing up to it is excluded");
    return false;
  }
  Whole d;
  do {
    d = s.random_whole(c.highest_dir_number);
  } while (listing_excluded(c, d));

  // A folder name that leaves no room for the listing's (error 15) is what
  // the trap's report then names, not the file the run opened last.
  run.current_path = c.dir_folder;
  run.listing_path = c.dir_folder + listing_file_name(d);
  s.console.print_line({"Directory ", run.listing_path, " selected!"});
  return true;
}

}  // namespace quarveld
