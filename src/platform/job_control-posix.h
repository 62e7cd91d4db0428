// Job control while a run paints on a terminal, on a POSIX system.
//
// Ctrl+Z gives the terminal's echo back for the shell and stops the run as
// the key asks; when the run goes on (SIGCONT) it takes the echo again.  The
// window's size is read again after SIGWINCH, and after SIGWINCH and SIGCONT
// what the window shows can no longer be trusted: the display paints it
// again in full, at once.
#pragma once

#include "screen/output_sink.h"

namespace quarveld::posix {

// Installs the handlers for SIGTSTP, SIGCONT and SIGWINCH, but for a signal
// the run was started with ignored.
void watch_job_control();
// Puts back what handled those signals before.
void stop_watching_job_control();

// True, once, after the window's size changed.
bool take_window_change();
// True, once, after the window's size changed or the run went on after a
// stop: what the window shows can no longer be trusted.
bool take_repaint_request();

}  // namespace quarveld::posix
