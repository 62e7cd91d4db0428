#include "failure/error_trap.h"

#include <new>

namespace quarveld {

void error_trap(RunState& run, int error_number) {
  Services& s = run.services;
  try {
    s.console.print_line();
    if (error_number == err::kFileNotFound || error_number == err::kPathNotFound) {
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
  s.end_run(exit_status::kAborted);
}

}  // namespace quarveld
