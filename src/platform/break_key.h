// BreakKey: the user's request to stop the run.
//
// On a PC this is Ctrl+Break.  In a Windows console it is Ctrl+C and
// Ctrl+Break; on a POSIX system the terminal's interrupt key, and also a
// request to end that comes from outside: the job being stopped, the
// terminal going away, the quit key.  The request is recorded whenever it
// comes; the console tests and clears it before each item it prints, and
// then the run ends there without a message, so a block being written is
// always written whole.
#pragma once

#include <memory>

namespace quarveld {

class BreakKey {
 public:
  virtual ~BreakKey() = default;
  // The exit status that the request recorded since the last call ends the
  // run with, and clears it; 0 when there is none.
  virtual int take_request() = 0;
  // Throws away keystrokes typed ahead, so they do not reach the shell; only
  // while the run owns the terminal.
  virtual void discard_typeahead() = 0;
};

// The system's break key.  On POSIX: the interrupt key (SIGINT) of the
// controlling terminal, the signals that ask a job to end (SIGTERM, SIGHUP
// and SIGQUIT), and every other signal whose default action would end the
// process (SIGALRM, SIGUSR1, ...).  Each ends the run with status 128 + its
// number.  A
// signal that the program was started with ignored (nohup, a background
// job) stays ignored.  In a Windows console: Ctrl+C and Ctrl+Break, which end
// the run with 130.  Installs the handlers when made; only one may exist.
std::unique_ptr<BreakKey> make_interrupt_break_key();

}  // namespace quarveld
