// TerminalDisplay: the screen model painted on a terminal.
//
// Portable.  The screen is painted by a ScreenPainter (only what changed),
// and each repaint is handed to the terminal in one write.  When the
// terminal says that what it shows can no longer be trusted, the next
// repaint paints every cell, at once.
//
// With a frame time, a refresh paints only when a frame has passed since the
// last paint, so that a burst of console lines costs the terminal one
// repaint; the screen it did not paint is painted at the moments a reader
// needs it: before a block is written (show_now), before the report of the
// run's end, and at the end.  finish() paints the last screen in full, so
// what the terminal shows at the end is exactly the screen as the run left
// it.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "screen/display.h"
#include "screen/output_sink.h"
#include "screen/screen_painter.h"

namespace quarveld {

class TerminalDisplay : public Display {
 public:
  using Clock = std::chrono::steady_clock;

  struct Options {
    bool colour = true;  // false: the terminal's own colours (NO_COLOR)
    // The shortest time between two repaints; zero paints at every refresh.
    std::chrono::milliseconds frame{0};
    // The time the frames are counted in; the steady clock when null.
    Clock::time_point (*now)() = nullptr;
  };

  // `line_end`: how the system ends a line of text, for the report of the
  // run's end; it outlives the display.
  TerminalDisplay(std::unique_ptr<TerminalSink> terminal, std::string_view line_end,
                  Options options);
  TerminalDisplay(std::unique_ptr<TerminalSink> terminal, std::string_view line_end)
      : TerminalDisplay(std::move(terminal), line_end, Options{}) {}
  // Gives the terminal back, when finish() was not called.
  ~TerminalDisplay() override;
  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;

  void line_written(std::string_view, LineKind) override {}
  void refresh(const Screen& screen) override;
  void show_now(const Screen& screen) override;
  // Paints the last screen again in full and leaves the terminal usable.
  void finish(const Screen& screen) override;
  // Paints what a refresh left for later, then hands the report to the
  // terminal's sink as a transcript line.
  void report_end(std::string_view line) override;

 private:
  void paint(const Screen& screen);
  Clock::time_point now() const { return options_.now ? options_.now() : Clock::now(); }

  std::unique_ptr<TerminalSink> terminal_;
  std::string_view line_end_;
  Options options_;
  ScreenPainter painter_;
  std::string out_;
  bool finished_ = false;
  bool painted_ = false;  // last_paint_ holds the time of a paint
  Clock::time_point last_paint_;
  // The screen of the last refresh when it was not painted: the console's
  // own, which outlives every call that may paint it.
  const Screen* unpainted_ = nullptr;
};

}  // namespace quarveld
