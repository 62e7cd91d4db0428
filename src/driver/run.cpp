#include "driver/run.h"

#include <new>

#include "config/configuration.h"
#include "failure/error_trap.h"
#include "listing/load_description.h"
#include "listing/pick_listing.h"
#include "listing/stamp_date.h"
#include "output/journal.h"
#include "output/write_description.h"
#include "services/run_state.h"

namespace quarveld {

namespace {

// Makes `folder` end in the system's separator, unless it ends in one
// already (a root, or a configured folder written so).
void end_with_separator(Services& s, Text& folder) {
  std::string_view name = folder.view();
  if (name.empty() || !s.is_path_separator(name.back())) {
    char separator = s.path_separator();
    folder += std::string_view(&separator, 1);
  }
}

// The configuration file's path as the messages show it: the current
// directory's name, a separator and QUARVELD.CFG.
Text form_config_path(Services& s) {
  Text d = s.current_directory();
  end_with_separator(s, d);
  return d + kConfigFileName;
}

// The line for standard error when the configuration file's path cannot be
// formed, before the error trap is armed.
std::string early_message(int number) {
  std::string what =
      number == err::kStringTooLong
          ? "the current directory's path is too long: QUARVELD.CFG's path in it would be over "
            "1006 characters"
          : "the current directory cannot be read";
  return "quarveld: " + what + " (error " + std::to_string(number) + ")";
}

void show_start_screen(Console& console) {
  console.set_colour(15);
  console.clear_screen();
  console.print_line();
  console.set_colour(14);
  console.print_line({"QUARVELD.EXE v1.1, uploads DIR padder, for PCBoard BBS systems."});
  console.set_colour(7);
  console.print_line({kAttributionLine});
  console.set_colour(15);
}

// One line of the status area: columns 1 to 64; 65 to 80 are never blanked.
constexpr char kStatusBlank[] = "                                                                ";
static_assert(sizeof kStatusBlank - 1 == 64, "the status area is 64 columns wide");

// Blanks rows 7 to 18, where each pass shows its messages, and goes back to row 7.
void clear_status_area(Console& console) {
  console.move_cursor(7, 1);
  for (int i = 0; i < 12; ++i) console.print_blanking(kStatusBlank);
  console.move_cursor(7, 1);
}

// False when the run halted in it.
bool one_pass(RunState& run) {
  clear_status_area(run.services.console);
  if (!pick_listing(run) || !load_description(run)) return false;
  if (run.config.stamp_today == Whole(1)) stamp_date(run);
  write_description(run);
  return true;
}

// A run whose entries_per_run is below 1 completes without copying: said
// on standard error too, where a batch job's log or mail shows it.
void report_no_passes(Services& s, const RunState& run) {
  try {
    s.console.report_end("quarveld: entries_per_run (line 9 of " + run.config_path.str() + ") is " +
                         std::to_string(run.config.entries_per_run.value()) +
                         ": the run copied nothing; see quarveld --check");
  } catch (const std::bad_alloc&) {
  }
}

int run_armed(RunState& run) {
  Services& s = run.services;
  show_start_screen(s.console);
  load_configuration(run);
  // Before anything else touches the target: a block a killed run left cut.
  take_back_cut_block(run);

  prepare_listing_folder(s, run.config);
  s.seed_random();

  Whole passes = run.config.entries_per_run;
  if (passes >= Whole(1)) {
    // Counted so that the pass number never steps past the limit: a limit
    // of 32767 must not overflow.
    for (run.pass_number = Whole(1);; ++run.pass_number) {
      if (!one_pass(run)) return exit_status::kHalted;
      if (run.pass_number == passes) break;
    }
  }

  s.console.set_colour(11);
  s.console.print_line();
  s.console.print_line({"QUARVELD.EXE Completed Successfully!"});
  s.console.set_colour(14);
  if (passes < Whole(1)) report_no_passes(s, run);
  return exit_status::kCompleted;
}

}  // namespace

void prepare_listing_folder(Services& s, RunConfig& config) {
  end_with_separator(s, config.dir_folder);
}

int run_quarveld(Services& services, std::string* early_error) {
  return run_with_trap(services, early_error, run_armed);
}

int run_with_trap(Services& services, std::string* early_error, int (*armed)(RunState&)) {
  RunState run(services);
  int status = exit_status::kAborted;
  try {
    try {
      int early_number = 0;
      try {
        run.config_path = form_config_path(services);
      } catch (const RunError& e) {
        early_number = e.number();
      }
      if (early_number != 0) {
        if (early_error != nullptr) *early_error = early_message(early_number);
        services.files.close_all();
        return exit_status::kAborted;
      }
      // From here on every failure goes to the error trap; so does memory
      // running out at any moment of the run, the forming of that path too:
      // this is the one place where running out of memory becomes error 7.
      status = armed(run);
    } catch (const RunError& e) {
      status = error_trap(run, e.number());
    } catch (const std::bad_alloc&) {
      status = error_trap(run, err::kOutOfMemory);
    }
  } catch (const BreakRequested& request) {
    // Also while the trap, a halt or the completion wrote their lines.
    status = request.status;
  }
  return services.finish_run(status);
}

}  // namespace quarveld
