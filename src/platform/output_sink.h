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
  // it so.  Failures (a reader that went away, a closed descriptor) are
  // ignored: console output never fails a run.
  virtual void write(std::string_view bytes) = 0;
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
