// ReportDisplay: the console as a report of lines, for the preflight check.
//
// Portable.  Each console line becomes one line of output, its bytes as
// their PC glyphs in UTF-8 so that no byte of a path acts on the terminal.
// In colour, each line is shown in the PC colour in force when it was
// written, on the terminal's own background, and the terminal's look is
// restored after it: by escape sequences (SGR), or where the console takes
// none, by the sink itself (OutputSink::set_text_colour).  Without colour
// it is the plain transcript.  Nothing is painted: a report scrolls like
// any command's output.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "screen/display.h"
#include "screen/output_sink.h"

namespace quarveld {

// How a report's lines get their colours.
enum class ReportColours {
  kNone,             // the plain transcript
  kEscapeSequences,  // SGR sequences in the bytes
  kBySink,           // the sink colours them; no escape byte is written
};

class ReportDisplay : public Display {
 public:
  // `line_end`: how the system ends a line of text; it outlives the display.
  ReportDisplay(std::unique_ptr<OutputSink> sink, ReportColours colours, std::string_view line_end)
      : sink_(std::move(sink)), colours_(colours), line_end_(line_end) {}

  void line_written(std::string_view line, LineKind kind) override;
  void colour_changed(int colour) override { colour_ = colour; }
  void refresh(const Screen&) override {}
  void finish(const Screen&) override {}
  void report_end(std::string_view line) override;

 private:
  std::unique_ptr<OutputSink> sink_;
  ReportColours colours_;
  std::string_view line_end_;
  int colour_ = 7;
  std::string out_;
};

}  // namespace quarveld
