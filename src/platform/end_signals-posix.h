// The signals that end a run on a POSIX system, and the one wait that the
// run's writes to a terminal may make.
//
// Every signal that would end the process by its default action and can be
// caught (but SIGPIPE and SIGXFSZ, which prepare_process ignores) is caught
// instead and recorded; the run then ends at its next console item, with
// status 128 + the signal's number, so a block being written is always
// written whole.  A signal the process was started with ignored stays
// ignored.  A fault of the program's own (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGTRAP, SIGSYS that no other process sent) is handed back to whatever
// handled it before: it cannot be carried on from.
#pragma once

namespace quarveld::posix {

// Installs the handlers; once, before the run's first console item.
void catch_end_signals();

// The number of the signal that asked for the end first and was not taken
// yet, and clears it; 0 when none did.
int take_end_request();

// Waits until `fd` can take bytes without blocking, or a signal that ends
// the run comes.  Once a run has been asked to end, each wait lasts only as
// long as what is left of a short grace (half a second from the first such
// wait), so that the last screen still reaches a terminal that is merely
// slow, and a stopped one (Ctrl+S) never holds the end up.  Gives false
// when `fd` cannot take bytes within that.
bool wait_until_writable(int fd);

}  // namespace quarveld::posix
