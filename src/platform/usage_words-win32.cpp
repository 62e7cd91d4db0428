// The usage text's words on Windows: Ctrl+C and Ctrl+Break are the keys that
// end a run from outside (Windows has no SIGHUP, SIGQUIT or SIGTERM), and
// the manual is a text file in the zip, beside the program.

#include "platform/platform.h"
#include "platform/usage_words.h"

namespace quarveld {

std::string_view usage_outside_end_statuses() {
  return "130 ended by Ctrl+C or Ctrl+Break";
}

std::string_view usage_manual_pointer() {
  return "The manual is quarveld.txt, beside quarveld.exe in its zip.\n";
}

CommandShell system_command_shell() {
  return CommandShell::kCommandPrompt;
}

}  // namespace quarveld
