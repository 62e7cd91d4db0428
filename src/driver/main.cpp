// quarveld: pads a PCBoard upload listing with entries copied at random from
// the board's DIR listings.  Without arguments it makes a run, reading
// QUARVELD.CFG from the current directory; --check looks the board over
// without changing it; --help and --version answer and touch nothing.

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "base/run_error.h"
#include "driver/options.h"
#include "driver/preflight.h"
#include "driver/run.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "screen/display.h"
#include "services/services.h"

namespace {

// Writes `text` to standard output; status 1 when it could not be written.
int answer(const std::string& text) {
  return quarveld::write_standard_output(text) ? 0 : 1;
}

// Memory kept back from the start, for a run that runs out of it: given
// back when an allocation first fails, so that the failure can still be
// raised, reported by the error trap and the terminal given back.
void* g_kept_back = nullptr;
constexpr std::size_t kKeptBack = 16 * 1024;

void give_memory_back() {
  std::free(g_kept_back);
  g_kept_back = nullptr;
  std::set_new_handler(nullptr);
  throw std::bad_alloc();
}

// The error trap's line on standard error, for a failure before there is a
// console to report it on.
// Made in place, as there may be no memory left to make it in.
int abort_before_the_console(int error_number) {
  std::array<char, 64> line{};
  std::string_view start = "quarveld: Zorvatex Runtime error # ";
  char* end = std::copy(start.begin(), start.end(), line.data());
  end = std::to_chars(end, line.data() + 48, error_number).ptr;
  std::string_view line_end = quarveld::text_line_end();
  end = std::copy(line_end.begin(), line_end.end(), end);
  quarveld::write_standard_error(
      std::string_view(line.data(), static_cast<std::size_t>(end - line.data())));
  return quarveld::exit_status::kAborted;
}

}  // namespace

int main(int argc, char** argv) {
  // First of all, so that even the reading of the arguments can run out of
  // memory and still be reported.
  g_kept_back = std::malloc(kKeptBack);
  if (g_kept_back == nullptr) return abort_before_the_console(quarveld::err::kOutOfMemory);
  std::set_new_handler(give_memory_back);

  std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  quarveld::Options options = quarveld::parse_options(arguments);
  if (options.command != quarveld::Command::kRefused) {
    for (const std::string& ignored : options.ignored) {
      quarveld::write_standard_error(quarveld::ignored_text(ignored) + "\n");
    }
  }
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

  // The platform's parts, each given back (the terminal's settings, for
  // one) by its owner however the run ends.
  std::unique_ptr<quarveld::FileSystem> disk;
  std::unique_ptr<quarveld::Clock> clock;
  std::unique_ptr<quarveld::Display> display;
  std::unique_ptr<quarveld::BreakKey> break_key;
  std::unique_ptr<quarveld::Services> services;
  bool check = options.command == quarveld::Command::kCheck;
  try {
    // The break key first, so that a signal that comes once the display
    // has taken the terminal ends the run like any other.
    break_key = quarveld::make_interrupt_break_key();
    disk = quarveld::make_system_file_system();
    clock = quarveld::make_system_clock();
    display = check ? quarveld::make_report_display() : quarveld::make_standard_output_display();
    services = std::make_unique<quarveld::Services>(
        quarveld::Platform{*disk, *clock, *display, *break_key});
  } catch (const quarveld::RunError& e) {
    return abort_before_the_console(e.number());
  } catch (const std::bad_alloc&) {
    return abort_before_the_console(quarveld::err::kOutOfMemory);
  }

  std::string early_error;
  int status = check ? quarveld::check_quarveld(*services, &early_error)
                     : quarveld::run_quarveld(*services, &early_error);
  if (!early_error.empty()) {
    quarveld::write_standard_error(early_error + std::string(quarveld::text_line_end()));
  }
  return status;
}
