// Platform: the machine as QUARVELD sees it, apart from the file system
// (file_system.h).
//
// The services reach the file system, the clock, the console and the break
// key only through the four parts of Platform, so a whole run can be made
// in-process against a test folder, a fixed clock and a display that shows
// nothing.  Each system's code behind this header is in one file:
// terminal-posix.cpp or console-win32.cpp.
//
//   - the break key: the user's, or another process's, request to end a run;
//   - the clock: the time of day and today's date;
//   - the displays of standard output (src/screen over the system's sink);
//   - standard output and standard error as text, with the system's line end;
//   - the process's set-up before a run;
//   - the words of --help and of the remedies that are the system's own.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "screen/display.h"

namespace quarveld {

// ---------------------------------------------------------------------------
// The break key
//
// On a PC this is Ctrl+Break.  In a Windows console it is Ctrl+C and
// Ctrl+Break; on a POSIX system the terminal's interrupt key, and also a
// request to end that comes from outside: the job being stopped, the
// terminal going away, the quit key.  The request is recorded whenever it
// comes; the console tests and clears it before each item it prints, and
// then the run ends there without a message, so a block being written is
// always written whole.
// ---------------------------------------------------------------------------

class BreakKey {
 public:
  virtual ~BreakKey() = default;
  // The exit status that the request recorded since the last call ends the
  // run with, and clears it; 0 when there is none.
  virtual int take_request() = 0;
  // Throws away keystrokes typed ahead, so they do not reach the shell; only
  // while the run owns the terminal.
  virtual void discard_typeahead() = 0;
};

// The system's break key.  On POSIX: the interrupt key (SIGINT) of the
// controlling terminal, the signals that ask a job to end (SIGTERM, SIGHUP
// and SIGQUIT), and every other signal whose default action would end the
// process (SIGALRM, SIGUSR1, ...).  Each ends the run with status 128 + its
// number.  A signal that the program was started with ignored (nohup, a
// background job) stays ignored.  In a Windows console: Ctrl+C and
// Ctrl+Break, which end the run with 130.  Installs the handlers when made;
// only one may exist.
std::unique_ptr<BreakKey> make_interrupt_break_key();

// ---------------------------------------------------------------------------
// The clock: the time of day and today's date from the system calendar.
// The random generator is seeded from the time of day, and the date stamp
// reads today's date anew for every pass.
// ---------------------------------------------------------------------------

struct CalendarDate {
  int year;   // four digits
  int month;  // 1 to 12
  int day;    // 1 to 31
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Local time of day in seconds since midnight, with the system's resolution.
  virtual double seconds_since_midnight() = 0;
  // Today's local date.
  virtual CalendarDate today() = 0;
};

// The system's local clock.
std::unique_ptr<Clock> make_system_clock();

// ---------------------------------------------------------------------------
// The parts together
// ---------------------------------------------------------------------------

struct Platform {
  FileSystem& disk;
  Clock& clock;
  Display& display;
  BreakKey& break_key;
};

// ---------------------------------------------------------------------------
// The displays of standard output
// ---------------------------------------------------------------------------

// The display for standard output: painted screen on a terminal, transcript
// otherwise.  Write failures on it (a closed pipe) never fail a run; they
// are remembered, so that the report of the run's end goes to standard error.
std::unique_ptr<Display> make_standard_output_display();

// The display for a report (the preflight check) on standard output: one
// line per console line, in its colour on a terminal and as plain UTF-8 text
// otherwise.  The screen is never cleared or painted, so a report longer
// than the screen can be scrolled back or piped to a pager.
std::unique_ptr<Display> make_report_display();

// ---------------------------------------------------------------------------
// Standard output and standard error as text: the answers to --help and
// --version, the line that refuses an argument, the transcript, the check's
// report and the line on standard error that tells why a run ended.
//
// Their lines end as the system's text does: CR LF on Windows, LF on POSIX.
// The program forms each text with "\n" and the system's line end takes its
// place here, below the seam.  The console's painted screen is not text and
// has no line ends.
// ---------------------------------------------------------------------------

// The end of a line of text on this system: "\r\n" or "\n".
std::string_view text_line_end();

// `text` with each "\n" made this system's line end.
inline std::string with_text_line_ends(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') {
      out.append(text_line_end());
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Writes `text`, its lines ended with "\n", to standard output with this
// system's line ends; false when it could not all be written.
bool write_standard_output(std::string_view text);
// The same on standard error, where a failure has nowhere to be told.
void write_standard_error(std::string_view text);

// ---------------------------------------------------------------------------
// Preparing the process before a run.
//
// A batch job may start the program with standard output closed or piped to
// a reader that goes away.  Neither may end the run or reach the listings:
// the standard descriptors are kept open (on the null device if need be), so
// that no listing or target opened later can take their number and receive
// console lines, and a closed pipe is ignored instead of killing the process.
// Likewise a file-size limit: the write that passes it fails as a full disk.
// ---------------------------------------------------------------------------

void prepare_process();

// ---------------------------------------------------------------------------
// The system's own words
// ---------------------------------------------------------------------------

// The exit statuses of a run ended from outside, for the usage text's list
// of statuses, which goes on "; for --check, ...".  Lines end with "\n".
std::string_view usage_outside_end_statuses();

// The usage text's last line, with its "\n": where the manual is.
std::string_view usage_manual_pointer();

// The shell a sysop types commands into on this system: the remedies for a
// text file's bytes are given in its words (failure/remedies.h).
enum class CommandShell {
  kPosixShell,     // sh, bash: sed is at hand
  kCommandPrompt,  // the Windows command prompt (cmd.exe) and Notepad
};
CommandShell system_command_shell();

// What stands where a file should be on this system, for the check's and
// standard error's words ("a pipe, a socket, a terminal or a device"), and
// the characters that make a name no file can have (error 64).
std::string_view special_file_kinds();
std::string_view unusable_name_characters();

// Whether a path on this system may start with a drive letter ("C:\"); on
// a system without drives "C:" is a folder's name like any other.
bool paths_have_drive_letters();

}  // namespace quarveld
