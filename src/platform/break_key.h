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

// A break key that tests press on purpose: the request comes before the
// `item`-th console item counted from 1 (0: never).
class ScriptedBreakKey : public BreakKey {
 public:
  explicit ScriptedBreakKey(long item = 0) : press_at_(item) {}
  bool take_request() override { return press_at_ > 0 && ++items_seen_ == press_at_; }
  void discard_typeahead() override { ++discards_; }
  int discards() const { return discards_; }

 private:
  long press_at_;
  long items_seen_ = 0;
  int discards_ = 0;
};

// The interrupt key (SIGINT) of the controlling terminal.  Installs its
// handler when made; only one may exist.
std::unique_ptr<BreakKey> make_interrupt_break_key();

}  // namespace quarveld
