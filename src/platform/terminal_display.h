// TerminalDisplay: the screen model painted on a terminal.
//
// Portable.  After every change of the screen it paints what changed
// (ScreenPainter) and hands the whole repaint to the terminal in one write.
// When the terminal says that what it shows can no longer be trusted, the
// next repaint paints every cell.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/display.h"
#include "platform/output_sink.h"
#include "platform/screen_painter.h"

namespace quarveld {

class TerminalDisplay : public Display {
 public:
  explicit TerminalDisplay(std::unique_ptr<TerminalSink> terminal)
      : terminal_(std::move(terminal)) {}

  void line_written(std::string_view, LineKind) override {}
  void refresh(const Screen& screen) override;
  // Paints the last screen again in full and leaves the terminal usable.
  void finish(const Screen& screen) override;
  // Hands the report to the terminal's sink as a transcript line.
  void report_end(std::string_view line) override;

 private:
  std::unique_ptr<TerminalSink> terminal_;
  ScreenPainter painter_;
  std::string out_;
};

}  // namespace quarveld
