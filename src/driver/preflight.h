// The preflight check (quarveld --check): what a run would meet on this
// board, found without changing anything.
//
// It reads QUARVELD.CFG as a run does, with the same messages and the same
// error trap for a bad file, then looks at the listing folder, every listing
// number from 1 to highest_dir_number and the target.  Each listing that is
// not excluded is read once, with the run's own counting reading, in constant
// memory; the target is looked up, and read when it is there, but never
// opened for writing, so nothing is written, created, cut or locked.  The
// target's verdict is the plan that a run makes before it opens the target
// (output/target_plan.h), and the lock's files are kept as a run keeps them,
// so that the check and the run cannot disagree about either.  A
// listing whose file is the target's (by any name or link) is found by the
// file, as the disk tells it, not by the name.  One line per listing, one
// for the folder and one for the target, then a line that sums it all up.
#pragma once

#include <string>

#include "services/services.h"

namespace quarveld {

// Gives the status a run would end with: 0 when nothing found could halt or
// abort a run, 1 when something could abort it (this wins), 2 when something
// could halt it; 1 also when the configuration itself fails, as for a run,
// and 130 after the break key.
int check_quarveld(Services& services, std::string* early_error = nullptr);

}  // namespace quarveld
