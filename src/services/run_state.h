// RunState: what the steps of a run share; the driver owns the one instance.
//
// The steps talk to each other only through it: the settings, the listing
// picked for the pass, the entry's lines and the path about to be opened
// (or the listing folder, while a listing's path is formed from it), which
// the error trap names when that fails.
#pragma once

#include <optional>

#include "base/description_block.h"
#include "base/run_config.h"
#include "base/text.h"
#include "base/whole.h"
#include "services/services.h"

namespace quarveld {

struct RunState {
  explicit RunState(Services& s) : services(s) {}

  Services& services;
  RunConfig config;
  Text config_path;
  Whole pass_number;
  Text listing_path;
  DescriptionBlock block;
  Text current_path;
  // The preflight check, not a run: its reports need not point to itself.
  bool checking = false;
  // QUARVELD.CFG's identity, looked up once a run (output/target_plan.h).
  std::optional<FileId> configuration_id;
  // The journal of block writes (output/journal.h): whether the run writes
  // it, whether it has written a record already, and whether its record is
  // of a block not known to be whole yet.
  struct Journal {
    bool kept = false;
    bool written = false;
    bool pending = false;
  } journal;
};

}  // namespace quarveld
