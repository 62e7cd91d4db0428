// The usage text's words on POSIX systems: the signals that end a job, and
// the manual page.

#include "platform/platform.h"
#include "platform/usage_words.h"

namespace quarveld {

std::string_view usage_outside_end_statuses() {
  return "ended by a signal, 128 + its number (130 Ctrl+C, 129 SIGHUP, 131 SIGQUIT,\n"
         "143 SIGTERM)";
}

std::string_view usage_manual_pointer() {
  return "See quarveld(1).\n";
}

CommandShell system_command_shell() {
  return CommandShell::kPosixShell;
}

}  // namespace quarveld
