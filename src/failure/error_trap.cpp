#include "failure/error_trap.h"

#include <initializer_list>
#include <new>
#include <string>

#include "failure/error_words.h"
#include "failure/remedies.h"
#include "services/numbers.h"
#include "services/report_lines.h"
#include "services/run_state.h"

namespace quarveld {

namespace {

constexpr std::string_view kProgramName = "quarveld";
constexpr std::string_view kPointer = "see quarveld --check";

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

// Whether the file at `path` has LF-only line ends, which a run reads as
// one line; false when it cannot be opened or read.
bool has_lf_line_ends(Services& s, const Text& path) {
  if (path.empty()) return false;
  Whole f;
  try {
    f = s.files.free_file_number();
    s.files.open_input_shared(path, f);
    bool lf = s.files.lf_line_ends(f);
    s.files.close_file(f);
    return lf;
  } catch (const RunError&) {
  } catch (const std::bad_alloc&) {
  }
  try {
    if (f.value() >= 1) s.files.close_file(f);
  } catch (const RunError&) {
  }
  return false;
}

// What goes after the message on standard error for the file at `path`,
// when its line ends are the cause: they, the pointer and the remedy, whose
// command names the file as the disk holds it.
std::string lf_words(RunState& run, const Text& path) {
  std::string pointer = run.checking ? "" : " (" + std::string(kPointer) + ")";
  return "LF-only line ends, which a run reads as one line" + pointer + "; " +
         remedy_for(TextFault::kLfLineEnds, run.services.files.found_path(path)).said();
}

// The pointer to the check after the words, unless this is the check.
std::string pointed(const RunState& run, std::string words) {
  if (!run.checking) words += "; " + std::string(kPointer);
  return words;
}

}  // namespace

int error_trap(RunState& run, int error_number) {
  Services& s = run.services;
  bool not_found = error_number == err::kFileNotFound || error_number == err::kPathNotFound;
  try {
    s.console.print_line();
    if (not_found && run.checking) {
      // The check's lines fit the screen, a long path's too.
      for (const std::string& part :
           wrap_report_line("File " + run.current_path.str() + " not found!")) {
        s.console.print_line({std::string_view(part)});
      }
      s.console.print_line({"Program Aborted!"});
    } else if (not_found) {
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
  // was at; each line says what the number means and where to look next.
  std::string why;
  try {
    bool line_ends = error_number == err::kStringTooLong || error_number == err::kInputPastEnd;
    if (line_ends && has_lf_line_ends(s, run.current_path)) {
      why = lf_words(run, run.current_path);
    } else {
      why = pointed(run, run_words(error_number));
    }
  } catch (const std::bad_alloc&) {
  }
  if (not_found) {
    report_end(s, {"File ", run.current_path, " not found! -- ", why});
  } else {
    Text number = number_text(Whole(error_number));
    bool path = !run.current_path.empty();
    report_end(
        s, {"Zorvatex Runtime error #", number, path ? " on " : "", run.current_path, " -- ", why});
  }
  return exit_status::kAborted;
}

void halt_run(RunState& run, std::string_view message, std::string_view why) {
  Services& s = run.services;
  s.console.print_line({message});
  report_end(s, {message, " -- ", pointed(run, std::string(why))});
}

void halt_on_empty_listing(RunState& run, std::string_view message, bool lf_line_ends) {
  Services& s = run.services;
  s.console.print_line({message});
  std::string why;
  try {
    why = std::string(run.listing_path.view()) + " has ";
    if (lf_line_ends) {
      why += lf_words(run, run.listing_path);
    } else {
      why += pointed(run, "no entry line");
    }
  } catch (const std::bad_alloc&) {
  }
  report_end(s, {message, " -- ", why});
}

}  // namespace quarveld
