// OutputSink: standard output as the displays hand their bytes to it.
//
// Each platform provides one.  A display builds each repaint, each
// transcript line and each closing sequence in full and writes it with one
// call, so that no escape sequence reaches the console in pieces (a console
// that is given part of a sequence may show its bytes as text).
#pragma once

#include <string_view>

namespace quarveld {

class OutputSink {
 public:
  virtual ~OutputSink() = default;
  // Hands `bytes` to the console whole, in one write where the system takes
  // it so.  Failures (a reader that went away, a closed descriptor) never
  // fail a run, but the sink remembers them for report_end.
  virtual void write(std::string_view bytes) = 0;
  // The run's report of its end (an abort or a halt): one line of UTF-8 text
  // with the system's line end.  Written to standard error, unless that is
  // the terminal (or console) that shows the console's lines and no write to
  // it has failed: a log file, a pipe or a socket that standard output
  // shares gets it after the console's lines, once.
  virtual void report_end(std::string_view line) = 0;
  // The run is over: the console is left as the run found it (a terminal's
  // settings, for one).  A sink does this when it goes, too.
  virtual void give_back() {}
  // For a console that colours text itself and takes no escape sequences
  // (a Windows console that refuses virtual-terminal mode): the bytes
  // written from here on show in PC colour `colour` (0 to 15) on the
  // console's own background; -1, in the console's own colours again.  A
  // sink that cannot colour text ignores it.
  virtual void set_text_colour(int /*colour*/) {}
};

// The size of a terminal window; 0 rows or columns when it is not known.
struct WindowSize {
  int rows = 0;
  int columns = 0;
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// Standard output on a terminal: a sink with a window.
class TerminalSink : public OutputSink {
 public:
  // The window's size as it stands.
  virtual WindowSize window_size() = 0;
  // True, once, when what the window shows can no longer be trusted (its
  // size changed, or the run was stopped and went on): the display then
  // paints the whole screen again.
  virtual bool take_repaint_request() = 0;
};

}  // namespace quarveld
