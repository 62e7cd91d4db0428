// The run: start screen, configuration, the passes and the completion
// message, with the error trap armed around all of it.
#pragma once

#include <string>

#include "services/run_state.h"
#include "services/services.h"

namespace quarveld {

// The attribution line of the start screen, row 3.
inline constexpr const char* kAttributionLine =
    "Written by the QUARVELD developers; free to use on any PCBoard system.";

// One whole run on `services`; gives the exit status: 0 completed, 1 aborted
// by the error trap, 2 halted (empty listing, no listing can be picked), 130
// ended by the break key.  When the configuration file's path cannot be
// formed, before the trap is armed (the current directory cannot be read, or
// the path would be over 1006 characters), writes one line that says which
// to `early_error` and gives 1.
int run_quarveld(Services& services, std::string* early_error = nullptr);

// What a run and a check share: forms the configuration path from the
// current directory, arms the error trap and hands the run state to `armed`,
// which gives the status it ends with.  Gives that status, 1 when the error
// trap reported a failure, the break's status when the console found one;
// the files are closed and the console given back first.  The early failure
// as run_quarveld describes.
int run_with_trap(Services& services, std::string* early_error, int (*armed)(RunState&));

// Makes dir_folder end in the system's separator (unless it ends in one
// already), so that a listing's path is the folder followed directly by its
// name.
void prepare_listing_folder(Services& services, RunConfig& config);

}  // namespace quarveld
