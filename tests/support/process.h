// Test support: running a program as a child process.
//
// End-to-end tests start the real binary (or a shell or tmux) in a chosen
// folder, with standard output captured, sent to a file (so that a run
// leaves its plain transcript), sent to /dev/null, given a pipe that nobody
// reads, or closed, and get back its exit status, what it wrote and how long
// it took.  The child runs in a process group of its own; when it overruns
// its time limit, that group is killed, so a test never waits forever on a
// program that should have stopped.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quarveld::test {

enum class StandardOutput {
  kCaptured,  // read by the caller into ProcessResult::output
  kToFile,    // written to a file, and given back in ProcessResult::output:
              // ProcessOptions::output_file (created or emptied), or a
              // scratch file of the run's own when that is empty
  kNull,      // /dev/null
  kNoReader,  // a pipe whose reading end is closed before the child starts
  kClosed,    // no descriptor 1 at all, as `>&-` in a shell
};

struct ProcessOptions {
  std::string working_directory;  // empty: the caller's own
  StandardOutput standard_output = StandardOutput::kCaptured;
  std::string output_file;
  std::chrono::milliseconds time_limit{10000};
};

struct ProcessResult {
  bool exited = false;     // ended through exit (not by a signal, not killed)
  int status = -1;         // its exit status, when exited
  int signal = 0;          // the signal that ended it, if one did
  bool timed_out = false;  // killed because it overran the time limit
  double seconds = 0.0;    // wall time from start to end
  std::string output;      // standard output, when captured or sent to a file
  std::string errors;      // standard error, always captured

  // The lines of `output`, without their line ends.
  std::vector<std::string> lines() const;

  // "exit 0", "signal 13", "timed out": for failure messages.
  std::string describe() const;
};

// Runs argv[0] (looked up in PATH when it has no "/") with the arguments
// that follow; standard input is /dev/null.  A program that cannot be
// started gives exit status 127.
ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// Runs `script` with /bin/bash, reading no start-up files.
ProcessResult run_bash(const std::string& script, const ProcessOptions& options = {});

// Runs `command` with bash in options.working_directory, bash giving way to
// it with exec, so that the process id bash writes to program.pid there is
// the command's own.  Once `grown` holds at least `bytes` bytes (or 10 s
// after the start, whichever comes first), calls `act` with that process id
// (0 when none was written in time), then waits for the run's end.
ProcessResult run_bash_acting_when_grown(const std::string& command, const ProcessOptions& options,
                                         const std::filesystem::path& grown, std::uintmax_t bytes,
                                         const std::function<void(pid_t)>& act);

// `text` in single quotes for /bin/sh or bash, quotes inside escaped.
std::string shell_quote(std::string_view text);

// Whether a program of this name can be found in PATH.
bool program_available(std::string_view name);

// `command` for bash, run as the user nobody (uid 65534) through setpriv.
std::string as_nobody(const std::string& command);

// Why commands cannot be run as_nobody here, or "" when they can: the tests
// must run as root and find setpriv, and nobody must reach each path of
// `needed` (the program, a board's folder).  A checkout or a temporary
// folder that only its owner may enter (mode 0700 above it) keeps them out.
std::string cannot_run_as_nobody(const std::vector<std::string>& needed);

}  // namespace quarveld::test
