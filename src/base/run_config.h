// RunConfig: the eleven settings of QUARVELD.CFG, by line.
#pragma once

#include "base/text.h"
#include "base/whole.h"

namespace quarveld {

struct RunConfig {
  Whole excluded_dir_1;      // line 1: a listing number never picked (0: none)
  Whole excluded_dir_2;      // line 2
  Whole excluded_dir_3;      // line 3
  Whole excluded_dir_4;      // line 4
  Whole excluded_dir_5;      // line 5
  Text target_listing;       // line 6: the listing that receives the entries
  Whole always_append;       // line 7: 1 = every pass appends
  Whole highest_dir_number;  // line 8: listings are DIR001 up to this number
  Whole entries_per_run;     // line 9: passes of a run, one entry each
  Whole stamp_today;         // line 10: 1 = copied entries get today's date
  Text dir_folder;           // line 11: the folder holding the listings
};

}  // namespace quarveld
