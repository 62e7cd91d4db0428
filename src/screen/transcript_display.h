// TranscriptDisplay: the console as a plain transcript, for logs.
//
// Portable.  When standard output is a file or a pipe (a batch job's log),
// each console line becomes one line of UTF-8 text, ended with the line end
// the system hands in ("\r\n" on Windows, "\n" on POSIX): its bytes as their PC
// glyphs, so no byte of a listing acts on whatever shows the log, and no
// escape sequence.  The status area's blanking lines are left out.
//
// The lines are held and handed to the sink together, in one write, at the
// moments a reader of the log needs them: when the status area is blanked
// for the next pass, when the run is about to write its target (show_now),
// before the report of the run's end, and when the run is over.  A write
// never grows past kPieceLimit bytes (but for a single longer line), so
// that on a pipe it stays whole among other programs' writes.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "screen/display.h"
#include "screen/output_sink.h"

namespace quarveld {

// Appends the transcript of one console line to `out`: nothing for a
// blanking line, else its glyphs and `line_end`.
void append_transcript_line(std::string_view line, LineKind kind, std::string_view line_end,
                            std::string& out);

class TranscriptDisplay : public Display {
 public:
  // The most bytes one write hands over when it holds several lines: what
  // a pipe takes whole on every system the program runs on.
  static constexpr std::size_t kPieceLimit = 4096;

  // `line_end`: how the system ends a line of text; it outlives the display.
  TranscriptDisplay(std::unique_ptr<OutputSink> sink, std::string_view line_end)
      : sink_(std::move(sink)), line_end_(line_end) {}
  // Hands over what is still held, however the run left.
  ~TranscriptDisplay() override { hand_over(); }
  TranscriptDisplay(const TranscriptDisplay&) = delete;
  TranscriptDisplay& operator=(const TranscriptDisplay&) = delete;

  void line_written(std::string_view line, LineKind kind) override;
  void refresh(const Screen&) override {}
  void show_now(const Screen&) override { hand_over(); }
  void finish(const Screen&) override;
  void report_end(std::string_view line) override;

 private:
  // Writes the held lines, if any, in one piece.
  void hand_over();

  std::unique_ptr<OutputSink> sink_;
  std::string_view line_end_;
  std::string held_;  // transcript lines not yet handed to the sink
  std::string line_;  // the line being formed
};

}  // namespace quarveld
