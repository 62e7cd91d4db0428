// Ctrl+C and Ctrl+Break in a Windows console.  The system calls the handler
// on a thread of its own, so the request is an atomic flag.

#include <atomic>

#include "base/run_error.h"
#include "platform/break_key.h"
#include "platform/system-win32.h"

namespace quarveld {

namespace {

std::atomic<bool> g_break_requested{false};

BOOL WINAPI on_control(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  g_break_requested.store(true);
  return TRUE;  // handled: the run ends at its next console item
}

class ConsoleBreakKey : public BreakKey {
 public:
  ConsoleBreakKey() { ::SetConsoleCtrlHandler(on_control, TRUE); }
  ~ConsoleBreakKey() override { ::SetConsoleCtrlHandler(on_control, FALSE); }

  int take_request() override {
    return g_break_requested.exchange(false) ? exit_status::kBreak : 0;
  }

  void discard_typeahead() override {
    HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (input != nullptr && input != INVALID_HANDLE_VALUE && ::GetConsoleMode(input, &mode)) {
      ::FlushConsoleInputBuffer(input);
    }
  }
};

}  // namespace

std::unique_ptr<BreakKey> make_interrupt_break_key() {
  return std::make_unique<ConsoleBreakKey>();
}

}  // namespace quarveld
