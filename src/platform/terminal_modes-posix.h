// The terminal's settings while a run paints on it, on a POSIX system.
//
// While the run looks after the terminal, typed keys are not echoed: they
// would land in the status area.  The echo comes back when the run lets go
// of the terminal, and while the run is stopped (job_control-posix.h).  The
// functions that take and give back the echo are async-signal-safe, for the
// job-control handlers.
#pragma once

#include "screen/output_sink.h"

namespace quarveld::posix {

// From here on the run looks after standard output's terminal: the echo is
// taken now, and again by take_echo.
void look_after_echo();
// The run no longer looks after the terminal: the echo is given back, and
// take_echo does nothing any more.
void stop_looking_after_echo();

// Turns the echo off, when the run looks after the terminal, is its
// foreground job and has not turned it off already.
void take_echo();
// Gives the echo back as the run found it; also from the background, where
// the terminal would otherwise stop the process for changing its settings.
void give_echo_back();

// Standard output's window as the terminal tells it; 0x0 when it does not.
WindowSize read_window_size();

}  // namespace quarveld::posix
