// The break key on a POSIX system: the terminal's interrupt key, and the
// signals that end a job, recorded by a signal handler.

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include "platform/break_key.h"

namespace quarveld {

namespace {

// The signal that asked for the end first; 0 while none has.
volatile sig_atomic_t g_requested_by = 0;

extern "C" void on_request(int signal_number) {
  if (g_requested_by == 0) g_requested_by = signal_number;
}

class InterruptBreakKey : public BreakKey {
 public:
  InterruptBreakKey() {
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
      struct sigaction before {};
      if (::sigaction(signal_number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) {
        continue;  // whoever started the run wants it to live through this one
      }
      struct sigaction action {};
      action.sa_handler = on_request;
      sigemptyset(&action.sa_mask);
      // Reads and writes carry on: the run ends at its next console item.
      action.sa_flags = SA_RESTART;
      ::sigaction(signal_number, &action, nullptr);
    }
  }

  int take_request() override {
    int signal_number = g_requested_by;
    if (signal_number == 0) return 0;
    g_requested_by = 0;
    return 128 + signal_number;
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
    ::sigprocmask(SIG_BLOCK, &stop_signal, &before);
    if (::isatty(STDIN_FILENO) && ::tcgetpgrp(STDIN_FILENO) == ::getpgrp()) {
      ::tcflush(STDIN_FILENO, TCIFLUSH);
    }
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
  }
};

}  // namespace

std::unique_ptr<BreakKey> make_interrupt_break_key() {
  return std::make_unique<InterruptBreakKey>();
}

}  // namespace quarveld
