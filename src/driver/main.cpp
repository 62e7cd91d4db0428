// quarveld: pads a PCBoard upload listing with entries copied at random from
// the board's DIR listings.  Without arguments it makes a run, reading
// QUARVELD.CFG from the current directory; --check looks the board over
// without changing it; --help and --version answer and touch nothing.

#include <string>
#include <string_view>
#include <vector>

#include "base/run_error.h"
#include "driver/options.h"
#include "driver/preflight.h"
#include "driver/run.h"
#include "platform/break_key.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/file_system.h"
#include "platform/process_setup.h"
#include "platform/standard_streams.h"
#include "services/services.h"

namespace {

// Writes `text` to standard output; status 1 when it could not be written.
int answer(const std::string& text) {
  return quarveld::write_standard_output(text) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  quarveld::Options options = quarveld::parse_options(arguments);
  switch (options.command) {
    case quarveld::Command::kHelp:
      return answer(quarveld::usage_text());
    case quarveld::Command::kVersion:
      return answer(quarveld::version_text() + "\n");
    case quarveld::Command::kRefused:
      quarveld::write_standard_error(quarveld::refusal_text(options.refused) + "\n");
      return quarveld::exit_status::kUnknownArgument;
    case quarveld::Command::kRun:
    case quarveld::Command::kCheck:
      break;
  }

  quarveld::prepare_process();

  auto disk = quarveld::make_system_file_system();
  auto clock = quarveld::make_system_clock();
  bool check = options.command == quarveld::Command::kCheck;
  auto display = check ? quarveld::make_report_display() : quarveld::make_standard_output_display();
  auto break_key = quarveld::make_interrupt_break_key();
  quarveld::Services services({*disk, *clock, *display, *break_key});

  std::string early_error;
  int status = check ? quarveld::check_quarveld(services, &early_error)
                     : quarveld::run_quarveld(services, &early_error);
  if (!early_error.empty()) quarveld::write_standard_error(early_error + "\n");
  return status;
}
