// TranscriptDisplay: the console as a plain transcript, for logs.
//
// Portable.  When standard output is a file or a pipe (a batch job's log),
// each console line becomes one line of UTF-8 text: its bytes as their PC
// glyphs, so no byte of a listing acts on whatever shows the log, and no
// escape sequence.  The status area's blanking lines are left out.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/display.h"
#include "platform/output_sink.h"

namespace quarveld {

// Appends the transcript of one console line to `out`: nothing for a
// blanking line, else its glyphs and a line feed.
void append_transcript_line(std::string_view line, LineKind kind, std::string& out);

class TranscriptDisplay : public Display {
 public:
  explicit TranscriptDisplay(std::unique_ptr<OutputSink> sink) : sink_(std::move(sink)) {}

  void line_written(std::string_view line, LineKind kind) override;
  void refresh(const Screen&) override {}
  void finish(const Screen&) override { sink_->give_back(); }
  void report_end(std::string_view line) override;

 private:
  std::unique_ptr<OutputSink> sink_;
  std::string out_;
};

}  // namespace quarveld
