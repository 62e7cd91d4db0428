#include "failure/error_trap.h"

#include <initializer_list>
#include <new>
#include <string>

#include "services/numbers.h"
#include "services/run_state.h"

namespace quarveld {

namespace {

constexpr std::string_view kProgramName = "quarveld";

// The one line on standard error: the program's name and the message's
// pieces.  Without memory for it the console's lines are all there is.
void report_end(Services& s, std::initializer_list<std::string_view> message) {
  try {
    std::string line(kProgramName);
    line.append(": ");
    for (std::string_view piece : message) line.append(piece);
    s.console.report_end(line);
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace

void error_trap(RunState& run, int error_number) {
  Services& s = run.services;
  bool not_found = error_number == err::kFileNotFound || error_number == err::kPathNotFound;
  try {
    s.console.print_line();
    if (not_found) {
      s.console.print_line({"File ", run.current_path, " not found!"});
      s.console.print_line({"Program Aborted!"});
    } else {
      s.console.print_line({"Zorvatex Runtime error #", Whole(error_number)});
      s.console.print_line({"Program Aborted! -->QUARVELD.EXE."});
    }
  } catch (const RunError&) {
    // A failure while reporting one ends the run at once.
  } catch (const std::bad_alloc&) {
    // So does memory running out while the report is made.
  }
  // Told after the console's lines, so that a console that failed while
  // they were written counts too.  A numbered error names the file the run
  // was at.
  if (not_found) {
    report_end(s, {"File ", run.current_path, " not found!"});
  } else {
    Text number = number_text(Whole(error_number));
    bool path = !run.current_path.empty();
    report_end(s, {"Zorvatex Runtime error #", number, path ? " on " : "", run.current_path});
  }
  s.end_run(exit_status::kAborted);
}

void halt_run(RunState& run, std::string_view message) {
  Services& s = run.services;
  s.console.print_line({message});
  report_end(s, {message});
  s.end_run(exit_status::kHalted);
}

}  // namespace quarveld
