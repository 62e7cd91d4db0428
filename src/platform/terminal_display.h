// TerminalDisplay: the screen model painted on a terminal.
//
// Portable.  The screen is painted by a ScreenPainter (only what changed),
// and each repaint is handed to the terminal in one write.  When the
// terminal says that what it shows can no longer be trusted, the next
// repaint paints every cell.
//
// With a frame time, the run never waits for the terminal: refresh() only
// notes the screen as it stands (copying the rows that changed), and a
// thread of the display's own paints the latest screen, at most once a
// frame.  That thread is started by the constructor and takes the signal
// mask of the thread that makes the display.  finish() stops it and paints
// the last screen in full, so what the terminal shows at the end is exactly
// the screen as the run left it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/display.h"
#include "platform/output_sink.h"
#include "platform/screen_painter.h"

namespace quarveld {

class TerminalDisplay : public Display {
 public:
  struct Options {
    bool colour = true;  // false: the terminal's own colours (NO_COLOR)
    // The shortest time between two repaints; zero paints at every refresh,
    // in the caller's thread.
    std::chrono::milliseconds frame{0};
  };

  TerminalDisplay(std::unique_ptr<TerminalSink> terminal, Options options);
  explicit TerminalDisplay(std::unique_ptr<TerminalSink> terminal)
      : TerminalDisplay(std::move(terminal), Options{}) {}
  // Shows what is still pending and gives the terminal back, when finish()
  // was not called.
  ~TerminalDisplay() override;
  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;

  void line_written(std::string_view, LineKind) override {}
  void refresh(const Screen& screen) override;
  // Paints the last screen again in full and leaves the terminal usable.
  void finish(const Screen& screen) override;
  // Hands the report to the terminal's sink as a transcript line.
  void report_end(std::string_view line) override;

 private:
  void paint(const Screen& screen);
  void paint_frames();
  void stop_painting();

  std::unique_ptr<TerminalSink> terminal_;
  Options options_;
  ScreenPainter painter_;
  std::string out_;
  bool finished_ = false;

  // Shared with the painting thread.
  std::mutex mutex_;
  std::condition_variable wake_;
  Screen latest_;         // the screen as the last refresh found it
  bool pending_ = false;  // latest_ is not painted yet
  bool idle_ = false;     // the thread waits for a refresh
  bool stopping_ = false;
  std::thread painter_thread_;
};

}  // namespace quarveld
