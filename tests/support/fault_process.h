// Test support: the real program, or a shell, run as a child process.
//
// The child runs in a folder of its own choosing with its standard output
// sent to a file (so a run leaves its plain transcript, one line per console
// line), to /dev/null, or closed.  A run that does not end within its time
// is killed with its whole process group and reported as hung, so a test
// never waits forever on a program that should have stopped.
#pragma once

#include <string>
#include <vector>

namespace quarveld::testing {

enum class ChildOutput { kTranscript, kNull, kClosed };

struct ChildOptions {
  std::string directory;  // the child's current directory
  ChildOutput output = ChildOutput::kTranscript;
  double timeout_seconds = 120.0;
};

struct ChildRun {
  int status = -1;       // exit status; 128 + the signal when a signal ended it
  bool hung = false;     // killed after the timeout
  double seconds = 0.0;  // wall time from start to end
  std::string output;    // standard output as written (kTranscript only)
  std::string errors;    // standard error as written

  // The transcript's lines, without their line ends.
  std::vector<std::string> lines() const;
};

// Runs `program` with no arguments.
ChildRun run_child(const std::string& program, const ChildOptions& options);

// Runs `script` with /bin/bash -c; its standard output is captured as for
// kTranscript, whatever options.output says.
ChildRun run_child_shell(const std::string& script, const ChildOptions& options);

// Quotes `text` for a bash command line.
std::string bash_quoted(const std::string& text);

}  // namespace quarveld::testing
