// Standard output on a POSIX system, as the displays' sink.
//
// A failed write ends nothing, but it is remembered: the console may then
// have shown nothing at all, and the report of the run's end goes to
// standard error as well.  On a terminal the sink looks after the terminal
// while the run uses it (terminal_modes-posix.h, job_control-posix.h), and
// its writes never wait for ever: they go through a descriptor of the
// sink's own that does not block, and wait for room only until a signal
// asks the run to end (end_signals-posix.h), so that a terminal stopped with
// Ctrl+S cannot hold the run.
#pragma once

#include <string_view>

#include "screen/output_sink.h"

namespace quarveld::posix {

class StandardOutput : public TerminalSink {
 public:
  // `terminal`: standard output is a terminal, which the sink looks after
  // (the echo, job control); its writes to a terminal never wait for ever
  // either way.
  explicit StandardOutput(bool terminal);
  ~StandardOutput() override;
  StandardOutput(const StandardOutput&) = delete;
  StandardOutput& operator=(const StandardOutput&) = delete;

  void write(std::string_view bytes) override;
  void report_end(std::string_view line) override;
  WindowSize window_size() override;
  bool take_repaint_request() override;
  void give_back() override;

 private:
  bool terminal_;
  bool looking_after_ = false;
  int terminal_fd_ = -1;  // the terminal opened again, not blocking; -1: standard output itself
  bool failed_ = false;
  bool size_known_ = false;
  WindowSize size_;
};

}  // namespace quarveld::posix
