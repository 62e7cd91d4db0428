// The break key on a POSIX system: the terminal's interrupt key, and every
// other signal that would end the process, recorded by a signal handler
// (end_signals-posix.h).

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include "platform/break_key.h"
#include "platform/end_signals-posix.h"

namespace quarveld {

namespace {

class InterruptBreakKey : public BreakKey {
 public:
  InterruptBreakKey() { posix::catch_end_signals(); }

  int take_request() override {
    int signal_number = posix::take_end_request();
    return signal_number == 0 ? 0 : 128 + signal_number;
  }

  void discard_typeahead() override {
    // Only the terminal's foreground job may flush its input; a job in the
    // background that tried would be stopped by the terminal for good.
    // SIGTTOU is held back meanwhile, so that a job sent to the background
    // between the look and the flush is not stopped either.
    sigset_t stop_signal;
    sigset_t before;
    sigemptyset(&stop_signal);
    sigaddset(&stop_signal, SIGTTOU);
    ::pthread_sigmask(SIG_BLOCK, &stop_signal, &before);
    if (::isatty(STDIN_FILENO) && ::tcgetpgrp(STDIN_FILENO) == ::getpgrp()) {
      ::tcflush(STDIN_FILENO, TCIFLUSH);
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
};

}  // namespace

std::unique_ptr<BreakKey> make_interrupt_break_key() {
  return std::make_unique<InterruptBreakKey>();
}

}  // namespace quarveld
