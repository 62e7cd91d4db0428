#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include "platform/break_key.h"

namespace quarveld {

namespace {

volatile sig_atomic_t g_break_requested = 0;

extern "C" void on_interrupt(int) {
  g_break_requested = 1;
}

class InterruptBreakKey : public BreakKey {
 public:
  InterruptBreakKey() {
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
  }

  bool take_request() override {
    if (!g_break_requested) return false;
    g_break_requested = 0;
    return true;
  }

  void discard_typeahead() override {
    if (::isatty(STDIN_FILENO)) ::tcflush(STDIN_FILENO, TCIFLUSH);
  }
};

}  // namespace

std::unique_ptr<BreakKey> make_interrupt_break_key() {
  return std::make_unique<InterruptBreakKey>();
}

}  // namespace quarveld
