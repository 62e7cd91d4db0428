// BreakKey: the user's request to stop the run.
//
// On a PC this is Ctrl+Break; here it is the terminal's interrupt key.  The
// request is recorded whenever it comes; the console tests and clears it
// before each item it prints, and then the run ends there without a message.
#pragma once

#include <memory>

namespace quarveld {

class BreakKey {
 public:
  virtual ~BreakKey() = default;
  // True when a request was recorded since the last call; clears it.
  virtual bool take_request() = 0;
  // Throws away keystrokes typed ahead, so they do not reach the shell.
  virtual void discard_typeahead() = 0;
};

// The interrupt key (SIGINT) of the controlling terminal.  Installs its
// handler when made; only one may exist.
std::unique_ptr<BreakKey> make_interrupt_break_key();

}  // namespace quarveld
